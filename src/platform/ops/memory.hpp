#pragma once
// The process's memory as the system sees it.

namespace platform {

// Gives the free memory of the heap back to the system, after work that grew it far beyond what
// it usually holds (a long order's statements or answer), instead of keeping it for good.
void release_free_memory();

}  // namespace platform
