#pragma once

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "quenmar/exceptions.h"
#include "quenmar/step_list.h"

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

    // An empty table that ignores or refuses a second entry of a name.
    explicit TNameTable(TDuplicates duplicates) noexcept : FDuplicates(duplicates) {}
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
        std::string upper = UpperCaseAscii(Name);
        // Everything that can fail comes first, so a failed Add leaves the table as it was.
        if ((FAdded.size() + 1) * 2 > FSlots.size()) Grow();
        if (FAdded.size() == FAdded.capacity()) FAdded.reserve(2 * FAdded.size() + 16);
        if (FWordNames.size() == FWordNames.capacity())
            FWordNames.reserve(2 * FWordNames.size() + 4);
        if (FLengths.size() <= upper.size()) FLengths.resize(upper.size() + 1, false);
        FEntries.emplace_back(std::move(upper), Value);
        Index(FEntries.back(), hash);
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
    const std::vector<const TEntry*>& AddedEntries() const noexcept { return FAdded; }

    // Whether Name is in the table.
    bool Contains(std::string_view Name) const noexcept { return Find(Name) != nullptr; }
    // The number of names.
    std::size_t Count() const noexcept { return FAdded.size(); }
    // Removes every entry without freeing what the values point at.
    void Clear() noexcept {
        FEntries.clear();
        FSlots.clear();
        FLengths.clear();
        FFirstBytes.reset();
        FWordNames.clear();
        FOperatorNames = 0;
        FAdded.clear();
        const std::lock_guard lock(FOrderLock);
        FOrdered.clear();
        FOrderedCount = 0;
    }
    // The entries in name order, for walking the table; the order of the names added since the
    // last call is made now. Raises only std::bad_alloc.
    const TMap& Items() const {
        const std::lock_guard lock(FOrderLock);
        for (; FOrderedCount < FAdded.size(); ++FOrderedCount)
            FOrdered.emplace(FAdded[FOrderedCount]->first, FAdded[FOrderedCount]->second);
        return FOrdered;
    }

private:
    // A slot of the hash index: the entry and its name's hash, empty while Entry is nullptr.
    struct TSlot {
        std::size_t Hash = 0;
        const TEntry* Entry = nullptr;
    };

    // The entry named Name (upper case already when Upper), found by probing from its hash.
    template <bool Upper>
    const TEntry* Lookup(std::string_view Name, std::size_t Hash) const noexcept {
        if (FSlots.empty()) return nullptr;
        const std::size_t mask = FSlots.size() - 1;
        for (std::size_t i = Hash & mask;; i = (i + 1) & mask) {
            const TSlot& slot = FSlots[i];
            if (!slot.Entry) return nullptr;
            if (slot.Hash != Hash) continue;
            const std::string_view name = slot.Entry->first;
            if (Upper ? name == Name : SameName(name, Name)) return slot.Entry;
        }
    }
    void Place(const TEntry& Entry, std::size_t Hash) noexcept {
        const std::size_t mask = FSlots.size() - 1;
        std::size_t i = Hash & mask;
        while (FSlots[i].Entry) i = (i + 1) & mask;
        FSlots[i] = {Hash, &Entry};
    }
    // Doubles the index, so it stays at most half full.
    void Grow() {
        std::vector<TSlot> old(std::max<std::size_t>(16, FSlots.size() * 2));
        old.swap(FSlots);
        for (const TSlot& slot : old)
            if (slot.Entry) Place(*slot.Entry, slot.Hash);
    }
    void Index(const TEntry& Entry, std::size_t Hash) noexcept {
        const std::string_view name = Entry.first;
        Place(Entry, Hash);
        FLengths[name.size()] = true;
        if (!name.empty()) FFirstBytes.set(static_cast<unsigned char>(name[0]));
        if (name.find("DIV") != std::string_view::npos ||
            name.find("MOD") != std::string_view::npos)
            FWordNames.push_back(name);
        if (name.empty() || name.find_first_of("()+-*/^,") != std::string_view::npos)
            ++FOperatorNames;
        FAdded.push_back(&Entry);
    }
    void CopyEntries(const TNameTable& Other) {
        for (const TEntry* entry : Other.FAdded) Add(entry->first, entry->second);
    }

    // The entries in the order they were added; a deque keeps each where it was made.
    std::deque<std::pair<const std::string, TValue>> FEntries;
    TDuplicates FDuplicates;
    std::vector<TSlot> FSlots;
    std::vector<bool> FLengths;
    std::bitset<256> FFirstBytes;
    std::vector<std::string_view> FWordNames;
    std::size_t FOperatorNames = 0;
    std::vector<const TEntry*> FAdded;
    // The entries in name order, as far as FOrderedCount of FAdded.
    mutable std::mutex FOrderLock;
    mutable TMap FOrdered;
    mutable std::size_t FOrderedCount = 0;
};

// Variable name to its value cell.
using TVariableTable = TNameTable<double*>;
// Function name to its routine.
using TFunctionTable = TNameTable<TStepProc>;

}  // namespace quenmar
