#include <gtest/gtest.h>

#include "lib/password.hpp"

namespace password = app::password;

TEST(Password, BlankValuesAreStoredAsGivenAndOthersAsSaltedHashes) {
  for (const char* blank : {"", " ", " \t\r\n", "\u00a0", "\u3000 \u2009\u0085"}) {
    auto stored = password::for_storage(blank);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(*stored, blank);
    EXPECT_TRUE(password::is_blank(*stored));
  }
  for (const char* text : {"\u200b", "\u00a0x", "\xe2\x80", "\xc2"}) {  // zero-width space, broken UTF-8
    EXPECT_FALSE(password::is_blank(text)) << text;
  }
  auto a = password::for_storage("Secret1");
  auto b = password::for_storage("Secret1");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_TRUE(password::is_hash(*a));
  EXPECT_NE(*a, *b);  // salted
  EXPECT_EQ(a->find("Secret1"), std::string::npos);
  EXPECT_FALSE(password::needs_rehash(*a));
}

TEST(Password, HashesAndLegacyValuesMatchOnlyTheExactPassword) {
  auto hashed = password::for_storage("Pa ss");
  ASSERT_TRUE(hashed.ok());
  struct Case {
    std::string stored;
    std::string given;
    bool matches;
  } cases[] = {
      {*hashed, "Pa ss", true},
      {*hashed, "pa ss", false},
      {*hashed, "Pa ss ", false},
      {*hashed, *hashed, false},
      {"Secret1", "Secret1", true},
      {"Secret1 ", "Secret1", false},
      {"Secret1", "secret1", false},
      {"Secret1", "Secret", false},
      {std::string("a\0b", 3), std::string("a\0c", 3), false},
      {"$argon2id$broken", "$argon2id$broken", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(password::matches(c.stored, c.given), c.matches) << c.stored << " / " << c.given;
  }
  EXPECT_TRUE(password::needs_rehash("Secret1"));
  EXPECT_FALSE(password::is_hash("Secret1"));
}
