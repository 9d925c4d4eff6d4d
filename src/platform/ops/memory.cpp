/*
 * Asks the C library's allocator to return unused heap memory.
 */
#include "platform/ops/memory.hpp"

#include <malloc.h>

namespace platform {

void release_free_memory() {
  ::malloc_trim(0);
}

}  // namespace platform
