// Configuration: ".env" fills only what the environment lacks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/ops/config.hpp"

namespace {

// A missing variable reads as "<unset>", so a test can tell it from one set to the empty string,
// which comes back as "".
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "<unset>";
}

TEST(DotEnv, FillsMissingVariablesOnly) {
  const char* names[] = {"CT_PLAIN",  "CT_SET",   "CT_EXPORTED", "CT_DQ",     "CT_SQ", "CT_EQ",
                         "CT_SPACED", "CT_EMPTY", "CT_CRLF",     "CT_UNEVEN", "CT_DUP"};
  // Names left over from the calling shell would win over the file and hide what the loader does,
  // so all of them are cleared before CT_SET alone is given a value.
  for (const char* n : names) {
    ::unsetenv(n);
  }
  ::setenv("CT_SET", "from environment", 1);
  // A writable array, because mkstemp replaces the XXXXXX in place with the name it picked.
  char path[] = "/tmp/liveapi-envXXXXXX";
  int fd = ::mkstemp(path);
  ::close(fd);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the loader opens it.
  std::ofstream(path) << "# a comment\n"
                         "\n"
                         "CT_PLAIN=plain\n"
                         "CT_SET=from file\n"
                         "export CT_EXPORTED=exported\n"
                         "CT_DQ=\"double quoted\"\n"
                         "CT_SQ='single # quoted'\n"
                         "CT_EQ=a=b=c\n"
                         "  CT_SPACED  =  spaced  \n"
                         "CT_EMPTY=\n"
                         "CT_CRLF=crlf\r\n"
                         "CT_UNEVEN=\"open\n"
                         "CT_DUP=first\n"
                         "CT_DUP=second\n"
                         "not a setting\n"
                         "=nokey\n";
  platform::config::load_env_file(path);
  ::unlink(path);

  EXPECT_EQ(env("CT_PLAIN"), "plain");
  EXPECT_EQ(env("CT_SET"), "from environment");
  EXPECT_EQ(env("CT_EXPORTED"), "exported");
  EXPECT_EQ(env("CT_DQ"), "double quoted");
  EXPECT_EQ(env("CT_SQ"), "single # quoted");
  EXPECT_EQ(env("CT_EQ"), "a=b=c");
  EXPECT_EQ(env("CT_SPACED"), "spaced");
  EXPECT_EQ(env("CT_EMPTY"), "");
  EXPECT_EQ(env("CT_CRLF"), "crlf");
  EXPECT_EQ(env("CT_UNEVEN"), "\"open");
  // A value already in the environment wins over the file, but within the file the later line
  // wins: "first" does not block "second".
  EXPECT_EQ(env("CT_DUP"), "second");

  platform::config::load_env_file("/nonexistent/.env");  // ignored
}

TEST(DotEnv, SettingsTreatEmptyAsUnset) {
  ::setenv("CT_INT", "", 1);
  EXPECT_EQ(platform::config::env_or("CT_INT", "5433"), "5433");
  EXPECT_EQ(platform::config::env_int("CT_INT", 16), 16);
  ::setenv("CT_INT", "abc", 1);
  // Text that is not a number and the negative -3 below both give the fallback 16; only "8" is
  // taken as it stands.
  EXPECT_EQ(platform::config::env_int("CT_INT", 16), 16);
  ::setenv("CT_INT", "-3", 1);
  EXPECT_EQ(platform::config::env_int("CT_INT", 16), 16);
  ::setenv("CT_INT", "8", 1);
  EXPECT_EQ(platform::config::env_int("CT_INT", 16), 8);
  ::unsetenv("CT_INT");
  EXPECT_EQ(platform::config::env_or("CT_INT", "x"), "x");
}

}  // namespace
