#include "support/memory_shortage.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace quenmar::test {

rlim_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

TMemoryShortage::TMemoryShortage() {
    for (const std::size_t size : {std::size_t{1} << 20, std::size_t{1} << 16, std::size_t{1} << 12,
                                   std::size_t{256}, std::size_t{16}}) {
        while (void* memory = std::malloc(size)) {
            auto* block = static_cast<TBlock*>(memory);
            block->Next = FBlocks;
            FBlocks = block;
        }
    }
}

TMemoryShortage::~TMemoryShortage() {
    while (Release()) {
    }
}

bool TMemoryShortage::Release() {
    if (!FBlocks) return false;
    TBlock* const block = FBlocks;
    FBlocks = block->Next;
    std::free(block);
    return true;
}

}  // namespace quenmar::test
