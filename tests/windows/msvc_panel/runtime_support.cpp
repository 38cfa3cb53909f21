// What the player's compiler expects of its static run-time library, which does not exist here:
// the global delete that deleting destructors call, and the table that type descriptors name.
#include "system.h"

void operator delete(void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }

// type_info's table: every type descriptor of a thrown or caught class points at it. Matching a
// catch clause compares the descriptors' names and never calls through it.
extern "C" const void* const type_info_table[1] __asm__("??_7type_info@@6B@") = {nullptr};
