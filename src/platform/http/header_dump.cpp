/*
 * Turns a request's headers into one line of text, grouping values under their canonical name so
 * that spellings differing only in case share an entry. Masking is decided by name before a value
 * enters the map.
 */
#include "platform/http/header_dump.hpp"

#include <cctype>
#include <map>
#include <vector>

#include "platform/json/text.hpp"

namespace platform::http {

std::string canonical_header(std::string_view name) {
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    c = upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
              : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The letter after each hyphen is raised and the rest lowered: "x-api-KEY" becomes
    // "X-Api-Key".
    upper = c == '-';
  }
  return out;
}

bool carries_credential(std::string_view name) {
  std::string lower = ascii_lower(name);
  if (lower == "cookie") {
    return true;
  }
  // Matches anywhere in the name, so "X-Author" is masked too because it contains "auth".
  for (std::string_view word : {"auth", "key", "token", "secret", "session", "password"}) {
    if (lower.find(word) != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::string masked_headers(const Request& req) {
  std::map<std::string, std::vector<std::string>> headers;
  for (const auto& [name, value] : req.headers) {
    headers[canonical_header(name)].push_back(carries_credential(name) ? "***" : value);
  }
  std::string out = "map[";
  bool first = true;
  for (const auto& [name, values] : headers) {
    out += first ? "" : " ";
    first = false;
    out += name + ":[";
    for (size_t i = 0; i < values.size(); ++i) {
      out += (i ? " " : "") + values[i];
    }
    out += "]";
  }
  return out + "]";
}

}  // namespace platform::http
