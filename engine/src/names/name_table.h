#pragma once

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "quenmar/exceptions.h"
#include "quenmar/calc_step.h"

namespace quenmar {

// Upper-cases the letters a to z only; every other byte stays as it is. Raises only
// std::bad_alloc.
std::string UpperCaseAscii(std::string_view Text);

// Orders names as their upper-cased bytes, compared unsigned, so lookups ignore the case of a to z.
struct CaseInsensitiveLess {
    using is_transparent = void;
    // True when Left sorts before Right with a to z read as A to Z.
    bool operator()(std::string_view Left, std::string_view Right) const noexcept;
};

namespace detail {

// FNV-1a over the bytes of Name, each passed through Byte first, then a final mix: the index
// uses the low bits.
template <typename TByte>
std::size_t HashName(std::string_view Name, TByte Byte) noexcept {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : Name) {
        hash ^= Byte(c);
        hash *= 1099511628211ull;
    }
    hash ^= hash >> 32;
    hash *= 0xd6e8feb86659fd93ull;
    hash ^= hash >> 32;
    return static_cast<std::size_t>(hash);
}

}  // namespace detail

// Hashes the upper-cased bytes of Name, so a name and its lower-case spelling hash alike.
std::size_t NameHash(std::string_view Name) noexcept;
// NameHash of a name that is upper case already, inline for the compiler's look-ups.
inline std::size_t UpperNameHash(std::string_view UpperName) noexcept {
    return detail::HashName(UpperName, [](char c) { return static_cast<unsigned char>(c); });
}
// Whether Left and Right are equal with a to z read as A to Z.
bool SameName(std::string_view Left, std::string_view Right) noexcept;

// What the compiler must know of an upper-case name: whether DIV or MOD occurs in it, and whether
// it is empty or holds a bracket, a comma or an operator character.
struct TNameMarks {
    bool HoldsWord = false;
    bool HoldsOperator = false;
};
// The marks of UpperName, found in one pass over its bytes.
TNameMarks MarksOf(std::string_view UpperName) noexcept;

enum class TDuplicates { Ignore, Error };

// A name table: upper-case name to one value, looked up without regard to case. The entries stay
// where they were added and are found through an open-addressing hash index; beside it the table
// keeps, up to date on every Add, what the compiler asks about names: the lengths and first bytes
// in use and the names that hold an operator word or character. So a compile never walks the table,
// and adding a name costs the same however many there are. The name order is built when first asked
// for.
template <typename TValue>
class TNameTable {
public:
    using TMap = std::map<std::string, TValue, CaseInsensitiveLess>;
    using TEntry = typename TMap::value_type;

    // An empty table that ignores or refuses a second entry of a name. Raises only
    // std::bad_alloc: the entries' deque allocates its first block at once.
    explicit TNameTable(TDuplicates duplicates) : FDuplicates(duplicates) {}
    // The index points into the entries, so a copy indexes its own.
    TNameTable(const TNameTable& Other) : FDuplicates(Other.FDuplicates) { CopyEntries(Other); }
    TNameTable& operator=(const TNameTable& Other) {
        if (this != &Other) {
            Clear();
            FDuplicates = Other.FDuplicates;
            CopyEntries(Other);
        }
        return *this;
    }

    // Adds Name (upper-cased) with Value. A present name adds nothing, or raises EDuplicateName
    // when the table refuses duplicates.
    void Add(std::string_view Name, TValue Value) {
        const std::size_t hash = NameHash(Name);
        if (const TEntry* present = Lookup<false>(Name, hash)) {
            if (FDuplicates == TDuplicates::Error) throw EDuplicateName(present->first);
            return;
        }
        Insert(UpperCaseAscii(Name), hash, Value);
    }
    // Adds UpperName with Value; UpperName must be upper case already and not in the table. Saves
    // Add's second look-up where the caller has just missed the name with FindUpper.
    void AddAbsentUpper(std::string UpperName, TValue Value) {
        const std::size_t hash = UpperNameHash(UpperName);
        Insert(std::move(UpperName), hash, Value);
    }

    // The value stored under Name, or nullptr.
    const TValue* Find(std::string_view Name) const noexcept {
        const TEntry* entry =
            HasNameOfLength(Name.size()) ? Lookup<false>(Name, NameHash(Name)) : nullptr;
        return entry ? &entry->second : nullptr;
    }

    // The value stored under UpperName, which must be upper case already, or nullptr. Refuses a
    // name of a length or a first byte no entry has without hashing it.
    const TValue* FindUpper(std::string_view UpperName) const noexcept {
        if (!HasNameOfLength(UpperName.size())) return nullptr;
        if (!UpperName.empty() && !FFirstBytes[static_cast<unsigned char>(UpperName[0])])
            return nullptr;
        const TEntry* entry = Lookup<true>(UpperName, UpperNameHash(UpperName));
        return entry ? &entry->second : nullptr;
    }
    // Whether some name has Length characters.
    bool HasNameOfLength(std::size_t Length) const noexcept {
        return Length < FLengths.size() && FLengths[Length];
    }
    // The names in which DIV or MOD occurs, in the order they were added.
    const std::vector<std::string_view>& NamesHoldingWords() const noexcept { return FWordNames; }
    // Whether some name is empty or holds a bracket, a comma or an operator character.
    bool HasNamesWithOperators() const noexcept { return FOperatorNames > 0; }
    // The entries in the order they were added.
    const std::deque<TEntry>& AddedEntries() const noexcept { return FEntries; }

    // Whether Name is in the table.
    bool Contains(std::string_view Name) const noexcept { return Find(Name) != nullptr; }
    // The number of names.
    std::size_t Count() const noexcept { return FEntries.size(); }
    // Removes every entry without freeing what the values point at.
    void Clear() noexcept {
        FEntries.clear();
        FSlots.clear();
        FLengths.clear();
        FFirstBytes.reset();
        FWordNames.clear();
        FOperatorNames = 0;
        const std::lock_guard lock(FOrderLock);
        FOrdered.clear();
        FOrderedCount = 0;
    }
    // The entries in name order, for walking the table; the order of the names added since the
    // last call is made now. Raises only std::bad_alloc.
    const TMap& Items() const {
        const std::lock_guard lock(FOrderLock);
        for (; FOrderedCount < FEntries.size(); ++FOrderedCount)
            FOrdered.emplace(FEntries[FOrderedCount].first, FEntries[FOrderedCount].second);
        return FOrdered;
    }

private:
    // A slot of the hash index: the low half of the name's hash, whose low bits are the slot
    // the probe starts from, and the entry's number (its place among the entries plus one);
    // empty while Number is 0. Eight bytes a slot keep the index small, since a worksheet of
    // many names pays for every page of it.
    struct TSlot {
        std::uint32_t Tag = 0;
        std::uint32_t Number = 0;
    };
    // Keeps the index within 2^31 slots, so the tag holds every bit a probe starts from.
    static constexpr std::size_t kMaxEntries = std::size_t{1} << 30;
    static std::uint32_t TagOf(std::size_t Hash) noexcept {
        return static_cast<std::uint32_t>(Hash);
    }

    // The entry named Name (upper case already when Upper), found by probing from its hash.
    template <bool Upper>
    const TEntry* Lookup(std::string_view Name, std::size_t Hash) const noexcept {
        if (FSlots.empty()) return nullptr;
        const std::size_t mask = FSlots.size() - 1;
        const std::uint32_t tag = TagOf(Hash);
        for (std::size_t i = Hash & mask;; i = (i + 1) & mask) {
            const TSlot slot = FSlots[i];
            if (!slot.Number) return nullptr;
            if (slot.Tag != tag) continue;
            const TEntry& entry = FEntries[slot.Number - 1];
            const std::string_view name = entry.first;
            if (Upper ? name == Name : SameName(name, Name)) return &entry;
        }
    }
    void Insert(std::string Upper, std::size_t Hash, TValue Value) {
        // Everything that can fail comes first, so a failed Add leaves the table as it was.
        if (FEntries.size() >= kMaxEntries) throw std::length_error("too many names");
        if ((FEntries.size() + 1) * 4 > FSlots.size() * 3) Grow();
        if (FWordNames.size() == FWordNames.capacity())
            FWordNames.reserve(2 * FWordNames.size() + 4);
        if (FLengths.size() <= Upper.size()) FLengths.resize(Upper.size() + 1, false);
        FEntries.emplace_back(std::move(Upper), Value);
        Index(FEntries.back(), Hash);
    }
    // Puts Slot in the first free slot from the one its tag names.
    void Place(TSlot Slot) noexcept {
        const std::size_t mask = FSlots.size() - 1;
        std::size_t i = Slot.Tag & mask;
        while (FSlots[i].Number) i = (i + 1) & mask;
        FSlots[i] = Slot;
    }
    // Doubles the index, so it stays at most three quarters full.
    void Grow() {
        std::vector<TSlot> old(std::max<std::size_t>(16, FSlots.size() * 2));
        old.swap(FSlots);
        for (const TSlot& slot : old)
            if (slot.Number) Place(slot);
    }
    void Index(const TEntry& Entry, std::size_t Hash) noexcept {
        const std::string_view name = Entry.first;
        Place({TagOf(Hash), static_cast<std::uint32_t>(FEntries.size())});
        FLengths[name.size()] = true;
        if (!name.empty()) FFirstBytes.set(static_cast<unsigned char>(name[0]));
        const TNameMarks marks = MarksOf(name);
        if (marks.HoldsWord) FWordNames.push_back(name);
        if (marks.HoldsOperator) ++FOperatorNames;
    }
    void CopyEntries(const TNameTable& Other) {
        for (const TEntry& entry : Other.FEntries) Add(entry.first, entry.second);
    }

    // The entries in the order they were added; a deque keeps each where it was made.
    std::deque<std::pair<const std::string, TValue>> FEntries;
    TDuplicates FDuplicates;
    std::vector<TSlot> FSlots;
    std::vector<bool> FLengths;
    std::bitset<256> FFirstBytes;
    std::vector<std::string_view> FWordNames;
    std::size_t FOperatorNames = 0;
    // The entries in name order, as far as FOrderedCount of FEntries.
    mutable std::mutex FOrderLock;
    mutable TMap FOrdered;
    mutable std::size_t FOrderedCount = 0;
};

// TVariableTable and TFunctionTable, the two kinds of table, are declared in quenmar/calc_step.h.

}  // namespace quenmar
