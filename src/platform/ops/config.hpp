#pragma once
// Configuration comes from the environment; ".env" only fills variables that are missing.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::config {

// Loads KEY=value lines from `path` into the environment without overriding anything already
// set. Blank lines and '#' comments are skipped, "export " is accepted, one pair of matching
// quotes is stripped; a key given twice takes its last value. A missing or unreadable file is ignored.
void load_env_file(const std::string& path);

// The variable's value, or `fallback` when it is unset or empty.
std::string env_or(const char* name, std::string_view fallback);

// A positive integer setting, or `fallback` when it is unset, empty or not a positive number.
int64_t env_int(const char* name, int64_t fallback);

// An on/off setting: "1", "true", "on" or "yes" (any letter case) is on, any other value off,
// `fallback` when it is unset or empty.
bool env_flag(const char* name, bool fallback);

}  // namespace platform::config
