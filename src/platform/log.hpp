#pragma once
// The service's only diagnostics. Every line is flushed at once: output that is piped to a
// file must not arrive late or get lost at exit.
#include <string_view>

namespace platform::log {

// A plain line on standard output.
void console(std::string_view line);

// A line on standard error, prefixed with the local date and time ("2024/05/01 10:15:00 ").
void line(std::string_view text);

// Text on standard error exactly as given (no prefix, no line break): statement traces.
void trace(std::string_view text);

// A log line, then exit status 1.
[[noreturn]] void fatal(std::string_view text);

}  // namespace platform::log
