// The statements of Tx::chunks(): a cursor of the transaction, read a chunk at a time.
#include <string>

#include "platform/db/db.hpp"

namespace platform::db {

// The cursor's name is fixed so that each statement text stays the same and is prepared once per
// connection.
Statement Tx::cursor_open(const Statement& st) {
  return Statement{"DECLARE platform_chunks NO SCROLL CURSOR FOR " + st.text, st.args, st.where, st.secret};
}

Statement Tx::cursor_fetch(int rows, std::source_location w) {
  return Statement{"FETCH FORWARD " + std::to_string(rows) + " FROM platform_chunks", {}, w, {}};
}

Statement Tx::cursor_close(std::source_location w) {
  return Statement{"CLOSE platform_chunks", {}, w, {}};
}

}  // namespace platform::db
