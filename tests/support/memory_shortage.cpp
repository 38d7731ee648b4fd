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
    const auto takeAll = [this](std::size_t Size) {
        while (void* memory = std::malloc(Size)) {
            auto* block = static_cast<TBlock*>(memory);
            block->Next = FBlocks;
            FBlocks = block;
        }
    };
    for (const std::size_t size :
         {std::size_t{1} << 20, std::size_t{1} << 16, std::size_t{1} << 12})
        takeAll(size);
    // Freed small blocks wait in lists of one size each, which a request of another size never
    // takes: every size class the allocator keeps such lists for is emptied on its own.
    for (std::size_t size = 1040; size >= 16; size -= 16) takeAll(size);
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
