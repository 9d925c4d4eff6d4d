/*
 * Copies settings from a file into the process environment and reads them back as text, positive
 * numbers or flags. The readers share env_or, which treats an empty variable as unset.
 * load_env_file belongs at startup, before other threads exist, because setenv may not run beside
 * getenv.
 */
#include "platform/ops/config.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/json/numbers.hpp"
#include "platform/json/text.hpp"

namespace platform::config {
namespace {
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  // The carriage return is cut as well, so a file with CRLF line ends gives the same values.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}
}  // namespace

void load_env_file(const std::string& path) {
  std::ifstream in(path);
  std::string raw;
  // A key given twice takes its last value, as when the file is sourced by a shell.
  std::vector<std::pair<std::string, std::string>> settings;
  while (in && std::getline(in, raw)) {
    std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') {
      continue;
    }
    if (line.substr(0, 7) == "export ") {
      line = trim(line.substr(7));
    }
    auto eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) {
      continue;
    }
    std::string key(trim(line.substr(0, eq)));
    std::string_view value = trim(line.substr(eq + 1));
    // Two characters at least, so that a lone quote is not taken as both ends. Blanks inside the
    // quotes survive, since trimming came first.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    auto same =
        std::find_if(settings.begin(), settings.end(), [&](const auto& kv) { return kv.first == key; });
    if (same != settings.end()) {
      same->second = std::string(value);
    } else {
      settings.emplace_back(std::move(key), std::string(value));
    }
  }
  // With overwrite 0 the first setenv of a name wins, which is why repeated keys were merged
  // above.
  for (const auto& [key, value] : settings) {
    ::setenv(key.c_str(), value.c_str(), 0);
  }
}

std::string env_or(const char* name, std::string_view fallback) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') {
    return std::string(fallback);
  }
  return v;
}

int64_t env_int(const char* name, int64_t fallback) {
  // Zero and negative numbers give the fallback too: READY_TIMEOUT_MS=0 with fallback 1000 yields
  // 1000.
  auto parsed = parse_int64(env_or(name, ""));
  return parsed.ok && parsed.value > 0 ? parsed.value : fallback;
}

bool env_flag(const char* name, bool fallback) {
  std::string v = ascii_lower(env_or(name, ""));
  if (v.empty()) {
    return fallback;
  }
  return v == "1" || v == "true" || v == "on" || v == "yes";
}

}  // namespace platform::config
