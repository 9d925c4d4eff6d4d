// docs/reference.html, the API reference page the admin listener serves at /docs, built into the
// binary: the assembler copies the file's bytes into read-only data (REFERENCE_PAGE_FILE, set by
// CMakeLists.txt, which also rebuilds this file when the page changes).
#include <string_view>

#include "wiring/routes.hpp"

#ifndef REFERENCE_PAGE_FILE
#error "REFERENCE_PAGE_FILE names docs/reference.html"
#endif

asm(".pushsection .rodata\n"
    ".global liveapi_reference_page_begin\n"
    "liveapi_reference_page_begin:\n"
    ".incbin \"" REFERENCE_PAGE_FILE
    "\"\n"
    ".global liveapi_reference_page_end\n"
    "liveapi_reference_page_end:\n"
    ".popsection\n");

extern "C" const char liveapi_reference_page_begin[];
extern "C" const char liveapi_reference_page_end[];

namespace app {

std::string_view reference_page() {
  return {liveapi_reference_page_begin,
          static_cast<size_t>(liveapi_reference_page_end - liveapi_reference_page_begin)};
}

}  // namespace app
