#include "platform/string_block.h"

WideView string_block_text(const WCHAR *block, std::size_t units, UINT index) {
    std::size_t at = 0;
    for (UINT skipped = 0; skipped < index && at < units; ++skipped) {
        at += 1 + std::size_t{block[at]};
    }
    if (at >= units || block[at] > units - at - 1) {
        return {};
    }
    return {block + at + 1, block[at]};
}
