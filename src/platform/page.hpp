#pragma once
// One page of a listing, as the handler read it from the request (http::page) and the
// repository writes it into its statement (Query::add_page).
#include <cstdint>

#include "platform/json/numbers.hpp"

namespace platform {

struct Page {
  int64_t pageno = 0;    // from 1
  int64_t pagesize = 0;  // rows per page
  // Rows before the page: pagesize * (pageno - 1), wrapping as the database's arithmetic would.
  int64_t offset() const { return page_offset(pageno, pagesize); }
};

}  // namespace platform
