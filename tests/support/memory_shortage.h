#pragma once

#include <sys/resource.h>

#include <cstddef>

namespace quenmar::test {

// The bytes of address space this process uses now, so that a child's limit can leave it a
// known amount of room whatever the test binary itself takes.
rlim_t AddressSpaceInUse();

// Takes every block the allocator can still hand out, from 1 MB down to 16 bytes, so that the
// next allocation fails; meant for a child under an address-space limit. Release gives the
// blocks back one at a time, the smallest first, so a sweep that retries an action after each
// release makes it fail at one allocation after the other. The blocks are chained through
// themselves: holding them needs no memory of its own.
class TMemoryShortage {
public:
    TMemoryShortage();
    ~TMemoryShortage();
    TMemoryShortage(const TMemoryShortage&) = delete;
    TMemoryShortage& operator=(const TMemoryShortage&) = delete;

    // Frees the smallest block still held; false when none is left.
    bool Release();

private:
    struct TBlock {
        TBlock* Next;
    };
    TBlock* FBlocks = nullptr;
};

}  // namespace quenmar::test
