#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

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

enum class TDuplicates { Ignore, Error };

// A sorted name table: upper-case name to one value, looked up without regard to case.
template <typename TValue>
class TNameTable {
public:
    using TMap = std::map<std::string, TValue, CaseInsensitiveLess>;

    // An empty table that ignores or refuses a second entry of a name.
    explicit TNameTable(TDuplicates duplicates) noexcept : FDuplicates(duplicates) {}

    // Adds Name (upper-cased) with Value. A present name adds nothing, or raises EDuplicateName
    // when the table refuses duplicates.
    void Add(std::string_view Name, TValue Value) {
        auto [it, inserted] = FItems.emplace(UpperCaseAscii(Name), Value);
        if (!inserted && FDuplicates == TDuplicates::Error) throw EDuplicateName(it->first);
    }

    // The value stored under Name, or nullptr.
    const TValue* Find(std::string_view Name) const noexcept {
        auto it = FItems.find(Name);
        return it == FItems.end() ? nullptr : &it->second;
    }

    // Whether Name is in the table.
    bool Contains(std::string_view Name) const noexcept {
        return FItems.find(Name) != FItems.end();
    }
    // The number of names.
    std::size_t Count() const noexcept { return FItems.size(); }
    // Removes every entry without freeing what the values point at.
    void Clear() noexcept { FItems.clear(); }
    // The entries in name order, for walking the table.
    const TMap& Items() const noexcept { return FItems; }

private:
    TMap FItems;
    TDuplicates FDuplicates;
};

// Variable name to its value cell.
using TVariableTable = TNameTable<double*>;
// Function name to its routine.
using TFunctionTable = TNameTable<TStepProc>;

}  // namespace quenmar
