// Statement text: "?" placeholders numbered as "$n" (lists expanded), and the statement as the
// log shows it, with password and PIN values masked.
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/db.hpp"
#include "platform/db/internal.hpp"
#include "platform/json/text.hpp"
#include "platform/ops/log.hpp"

namespace platform::db {
namespace {

// A dot counts as part of the word, so "u.password" is read whole and secret_column drops the
// qualifier. The cast is needed because std::isalnum is undefined for a negative char.
bool is_ident(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// Positions of the "?" placeholders outside quotes and comments.
std::vector<size_t> placeholders(std::string_view t) {
  std::vector<size_t> out;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '\'' || c == '"') {
      size_t j = i + 1;
      while (j < t.size()) {
        if (t[j] == c) {
          // A doubled quote is an escaped one and does not end the literal: in 'it''s ?' the mark
          // stays inside the text and is not counted.
          if (j + 1 < t.size() && t[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      i = j;
    } else if (c == '-' && i + 1 < t.size() && t[i + 1] == '-') {
      // Stops on the newline, which the outer loop then steps over; a mark in the comment is not
      // counted.
      while (i < t.size() && t[i] != '\n') {
        ++i;
      }
    } else if (c == '?') {
      out.push_back(i);
    }
  }
  return out;
}

// Which placeholders carry a password or PIN: "password = ?" and INSERT column lists.
std::vector<bool> secret_placeholders(std::string_view t, const std::vector<size_t>& marks) {
  std::vector<bool> secret(marks.size(), false);
  for (size_t k = 0; k < marks.size(); ++k) {
    // Walks back from the mark over blanks, comparison signs and blanks again to the word before
    // them. For "u.password <> ?" that word is "u.password", and the mark is secret. This pass
    // runs for every kind of statement, so it also covers "SET password = ?" after an ON CONFLICT.
    size_t i = marks[k];
    while (i > 0 && (t[i - 1] == ' ' || t[i - 1] == '\n' || t[i - 1] == '\t')) {
      --i;
    }
    while (i > 0 && (t[i - 1] == '=' || t[i - 1] == '<' || t[i - 1] == '>' || t[i - 1] == '!')) {
      --i;
    }
    while (i > 0 && (t[i - 1] == ' ' || t[i - 1] == '\n' || t[i - 1] == '\t')) {
      --i;
    }
    size_t end = i;
    while (i > 0 && is_ident(t[i - 1])) {
      --i;
    }
    if (end > i && secret_column(t.substr(i, end - i))) {
      secret[k] = true;
    }
  }
  // INSERT INTO t (a, b, ...) VALUES (x, y, ...): a placeholder inside the n-th value of a row
  // belongs to the n-th column, whatever else the values hold ("NOW()", "LOWER(?)"). Without a
  // VALUES list (INSERT ... SELECT ?, ?) the n-th placeholder is taken as the n-th column.
  size_t lead = t.find_first_not_of(" \t\r\n");
  if (lead != std::string_view::npos && iequals(t.substr(lead, 6), "insert")) {
    auto open = t.find('(');
    auto close = t.find(')', open == std::string_view::npos ? 0 : open);
    if (open != std::string_view::npos && close != std::string_view::npos) {
      std::vector<std::string_view> cols;
      size_t s = open + 1;
      // The loop includes the closing parenthesis itself, since that is what ends the last
      // column's name.
      for (size_t i = open + 1; i <= close; ++i) {
        if (t[i] == ',' || i == close) {
          std::string_view col = t.substr(s, i - s);
          // Trims blanks and quotes around the name, so that a column written as "password" in
          // double quotes still compares equal.
          while (!col.empty() && !is_ident(col.front())) {
            col.remove_prefix(1);
          }
          while (!col.empty() && !is_ident(col.back())) {
            col.remove_suffix(1);
          }
          cols.push_back(col);
          s = i + 1;
        }
      }
      // Looks the mark up by its position, so a "?" that placeholders() left out matches nothing.
      // Values beyond the column list are ignored.
      auto mark_secret = [&](size_t pos, size_t column) {
        for (size_t k = 0; k < marks.size(); ++k) {
          if (marks[k] == pos && column < cols.size() && secret_column(cols[column])) {
            secret[k] = true;
          }
        }
      };
      size_t after = close + 1;
      while (after < t.size() && std::isspace(static_cast<unsigned char>(t[after]))) {
        ++after;
      }
      if (iequals(t.substr(after, 6), "values")) {
        // Walk each row of the VALUES list, counting top-level commas; quotes are skipped.
        int depth = 0;
        // In "(a, password) VALUES (LOWER(?), ?)" the first mark is met at depth 2 with column 0,
        // the second at depth 1 with column 1, so only the second is masked.
        size_t column = 0;
        for (size_t i = after + 6; i < t.size(); ++i) {
          char c = t[i];
          if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < t.size() && !(t[j] == c && (j + 1 >= t.size() || t[j + 1] != c))) {
              j += t[j] == c ? 2 : 1;
            }
            i = j;
          } else if (c == '(') {
            // Each new row starts again at the first column, which keeps inserts of several rows
            // aligned.
            if (depth++ == 0) {
              column = 0;
            }
          } else if (c == ')') {
            if (--depth < 0) {
              break;
            }
          } else if (c == ',' && depth == 1) {
            // Commas deeper than the row's own parentheses separate function arguments, not
            // columns.
            ++column;
          } else if (c == '?' && depth >= 1) {
            mark_secret(i, column);
          } else if (depth == 0 && !std::isspace(static_cast<unsigned char>(c)) && c != ',') {
            break;  // ON CONFLICT, RETURNING ...
          }
        }
      } else {
        size_t n = 0;
        for (size_t k = 0; k < marks.size(); ++k) {
          // Marks up to the end of the column list are not values and must not shift the count.
          if (marks[k] > close) {
            if (n < cols.size() && secret_column(cols[n])) {
              secret[k] = true;
            }
            ++n;
          }
        }
      }
    }
  }
  return secret;
}

// Tests characters, not the shape of a number: "2024-01-02" passes too and is shown without
// quotes. An empty value fails, so render shows it as ''. This affects the log text only.
bool looks_numeric(const std::string& v) {
  if (v.empty()) {
    return false;
  }
  for (char c : v) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '+' && c != 'e') {
      return false;
    }
  }
  return true;
}

// NULL is decided before masking, so a secret without a value shows as NULL. The mask has a fixed
// width and does not give away the value's length.
std::string render(const std::optional<std::string>& v, bool secret) {
  if (!v) {
    return "NULL";
  }
  if (secret) {
    return "'***'";
  }
  if (looks_numeric(*v)) {
    return *v;
  }
  std::string out = "'";
  for (char c : *v) {
    out += c;
    if (c == '\'') {
      out += '\'';
    }
  }
  return out + "'";
}

}  // namespace

// The part after the last dot must match as a whole. Both the scan of statement text here and the
// columns collected for record writes decide by this function, so a new secret column name is
// added in this one place.
bool secret_column(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    name = name.substr(dot + 1);
  }
  return iequals(name, "password") || iequals(name, "pin");
}

// A null `error` means the statement is logged for being slow. The elapsed time is not compared
// with the limit here, so the caller decides when to log, and the 200ms in the text must agree
// with that.
void log_statement(const Statement& st, Clock::duration elapsed, int64_t rows, const std::string* error) {
  double ms = std::chrono::duration<double, std::milli>(elapsed).count();
  char timing[64];
  std::snprintf(timing, sizeof timing, "[%.3fms] [rows:%lld] ", ms, static_cast<long long>(rows));
  std::string line = std::string(st.where.file_name()) + ":" + std::to_string(st.where.line()) + " ";
  if (error != nullptr) {
    line += *error + " ";
  } else {
    line += "SLOW SQL >= 200ms ";
  }
  line += timing;
  line += describe(st);
  log::console(line);
}

// Lists are flattened into the same sequence as single values: 1, the list (2, 3) and a null give
// "[1 2 3 <nil>]".
std::string Query::shown() const {
  std::string out = "[";
  bool first = true;
  for (const Arg& a : args_) {
    for (const auto& v : a.values()) {
      out += first ? "" : " ";
      out += v ? *v : "<nil>";
      first = false;
    }
  }
  return out + "]";
}

// With a list of two as the second argument, "a = ? AND b IN ?" becomes "a = $1 AND b IN ($2,$3)".
// The values must be bound flattened in this same order.
std::string to_dollar(std::string_view text, const std::vector<Arg>& args) {
  std::vector<size_t> marks = placeholders(text);
  std::string out;
  out.reserve(text.size() + marks.size() * 3);
  size_t prev = 0;
  // Counts apart from `k`, because a list uses one number for each of its values and an empty list
  // uses none.
  int next = 1;
  for (size_t k = 0; k < marks.size(); ++k) {
    out.append(text.substr(prev, marks[k] - prev));
    prev = marks[k] + 1;
    if (k < args.size() && args[k].is_list()) {
      out += '(';
      // "IN ()" is a syntax error in PostgreSQL, while "IN (NULL)" is valid and matches no row.
      if (args[k].values().empty()) {
        out += "NULL";
      }
      for (size_t i = 0; i < args[k].values().size(); ++i) {
        if (i) {
          out += ',';
        }
        out += '$' + std::to_string(next++);
      }
      out += ')';
    } else {
      out += '$' + std::to_string(next++);
    }
  }
  out.append(text.substr(prev));
  return out;
}

// Puts values into the text for reading only; what is executed keeps its placeholders.
std::string describe(const Statement& st) {
  std::vector<size_t> marks = placeholders(st.text);
  std::vector<bool> secret = secret_placeholders(st.text, marks);
  std::string out;
  size_t prev = 0;
  for (size_t k = 0; k < marks.size(); ++k) {
    out.append(st.text.substr(prev, marks[k] - prev));
    prev = marks[k] + 1;
    // The flags given with the statement may be shorter than its marks, as in an update, where
    // they cover the SET columns only. The WHERE values then rely on what the text shows.
    bool masked = secret[k] || (k < st.secret.size() && st.secret[k]);
    // A mark without an argument stays a "?", so a wrong argument count can be seen in the log.
    if (k >= st.args.size()) {
      out += '?';
      continue;
    }
    const Arg& a = st.args[k];
    if (a.is_list()) {
      out += '(';
      for (size_t i = 0; i < a.values().size(); ++i) {
        out += (i ? "," : "") + render(a.values()[i], masked);
      }
      out += ')';
    } else {
      out += render(a.values().front(), masked);
    }
  }
  out.append(st.text.substr(prev));
  return out;
}

// Passing a text selects the error form of the log line; the time and the row count are shown as
// zero.
void Executor::log_not_found(const Statement& st) {
  std::string text = "record not found";
  log_statement(st, {}, 0, &text);
}

}  // namespace platform::db
