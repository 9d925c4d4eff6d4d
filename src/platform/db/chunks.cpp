// The statements of Tx::chunks() (a cursor of the transaction, read a chunk at a time) and of a
// listing's first read.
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

// A subquery with an ORDER BY is planned on its own, so the outer LIMIT keeps its order.
Statement Executor::first_rows(const Statement& st, int rows) {
  return Statement{"SELECT * FROM (" + st.text + ") platform_first LIMIT " + std::to_string(rows), st.args,
                   st.where, st.secret};
}

}  // namespace platform::db
