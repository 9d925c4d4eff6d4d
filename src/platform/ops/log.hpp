#pragma once
// The service's only diagnostics. Standard error is written at once, line by line. Standard
// output goes through a bounded buffer: a line is written at once when the output can take it
// without waiting, otherwise a writer thread sends it, so a slow reader of standard output never
// stalls a request. When the buffer is full, lines are dropped and counted, and one line says so
// once the output keeps up again. flush() (and normal exit) writes everything still buffered.
#include <string_view>

namespace platform::log {

// A plain line on standard output.
void console(std::string_view line);

// A whole line on standard output through the buffered path; a line break is added when the text
// has none. For line-oriented logs (the statement traces, an access log).
void write_line(std::string_view line);

// Waits until every buffered line of standard output has been written.
void flush();

// A line on standard error, prefixed with the local date and time ("2024/05/01 10:15:00 ").
void line(std::string_view text);

// Text on standard error exactly as given (no prefix, no line break): statement traces.
void trace(std::string_view text);

// A log line, then exit status 1.
[[noreturn]] void fatal(std::string_view text);

}  // namespace platform::log
