#pragma once

#include <cstdint>
#include <vector>

#include "steps/step_list.h"

namespace quenmar::detail {

// A piece of the prepared text, [Start, End); Start -1 marks an output never written.
struct TRange {
    std::int32_t Start = -1;
    std::int32_t End = -1;
    bool Written() const { return Start >= 0; }
};

// What one routine answered and what it left in its outputs. For an operand check, Out1 is the
// operand as accepted (the inner text of a bracketed one) and Kind the power an exponent chose.
struct TOutcome {
    bool Yes = false;
    TStepKind Kind = skVariable;
    TRange Out1, Out2;
};

// Answers already found, keyed by routine and piece. An open-addressing table: the recogniser
// asks it about every piece it meets, so it must be cheap.
class TOutcomeMemo {
public:
    static std::uint64_t Key(std::uint8_t Routine, std::int32_t Start, std::int32_t End) {
        return (std::uint64_t{Routine} << 58) | (std::uint64_t(Start) << 29) | std::uint64_t(End);
    }

    const TOutcome* Find(std::uint64_t Key) const {
        if (FSlots.empty()) return nullptr;
        for (std::size_t i = Home(Key);; i = (i + 1) & FMask) {
            if (FSlots[i].Key == Key) return &FSlots[i].Value;
            if (FSlots[i].Key == 0) return nullptr;
        }
    }

    // Forgets every answer and makes room for about Entries before the table grows, in the
    // storage it has when that is large enough.
    void Reset(std::size_t Entries) {
        std::size_t size = 16;
        while (7 * size < 10 * Entries) size *= 2;
        FSlots.assign(size, TSlot{});
        SetSize(size);
    }

    void Insert(std::uint64_t Key, const TOutcome& Value) {
        if (10 * (FCount + 1) > 7 * FSlots.size()) Grow();
        std::size_t i = Home(Key);
        while (FSlots[i].Key != 0 && FSlots[i].Key != Key) i = (i + 1) & FMask;
        if (FSlots[i].Key == 0) ++FCount;
        FSlots[i] = {Key, Value};
    }

private:
    struct TSlot {
        std::uint64_t Key = 0;  // 0 is free: every key carries a routine number from 1
        TOutcome Value;
    };

    std::size_t Home(std::uint64_t Key) const {
        return static_cast<std::size_t>((Key * 0x9E3779B97F4A7C15ull) >> FShift) & FMask;
    }

    void Grow() { Resize(FSlots.empty() ? 256 : FSlots.size() * 2); }

    void Resize(std::size_t size) {
        std::vector<TSlot> old = std::move(FSlots);
        FSlots.assign(size, TSlot{});
        SetSize(size);
        for (const TSlot& slot : old)
            if (slot.Key != 0) Insert(slot.Key, slot.Value);
    }

    void SetSize(std::size_t size) {
        FMask = size - 1;
        FShift = 64 - static_cast<unsigned>(__builtin_ctzll(size));
        FCount = 0;
    }

    std::vector<TSlot> FSlots;
    std::size_t FMask = 0;
    unsigned FShift = 64;
    std::size_t FCount = 0;
};

}  // namespace quenmar::detail
