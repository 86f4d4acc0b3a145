// Linux backend, memory: the blocks that long texts take.
#pragma once

#include <cstddef>

// A block for texts that may be long, which std::free frees; null when
// memory runs out. A long one is backed by huge pages where the system has
// them, so that writing it costs a few page faults rather than one a page.
void *long_text_block(std::size_t bytes);
