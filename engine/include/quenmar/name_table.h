#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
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

enum class TDuplicates { Ignore, Error };

// A sorted name table: upper-case name to one value, looked up without regard to case. Beside the
// sorted entries it keeps, up to date on every Add, what the compiler asks about names: a hash
// index by exact upper-case name, the lengths in use and the names that hold an operator word or
// character. So a compile never walks the table, whatever its size.
template <typename TValue>
class TNameTable {
public:
    using TMap = std::map<std::string, TValue, CaseInsensitiveLess>;

    // An empty table that ignores or refuses a second entry of a name.
    explicit TNameTable(TDuplicates duplicates) noexcept : FDuplicates(duplicates) {}
    // The index points into the entries, so a copy indexes its own.
    TNameTable(const TNameTable& Other) : FItems(Other.FItems), FDuplicates(Other.FDuplicates) {
        Reindex();
    }
    TNameTable& operator=(const TNameTable& Other) {
        if (this != &Other) {
            FItems = Other.FItems;
            FDuplicates = Other.FDuplicates;
            Reindex();
        }
        return *this;
    }

    // Adds Name (upper-cased) with Value. A present name adds nothing, or raises EDuplicateName
    // when the table refuses duplicates.
    void Add(std::string_view Name, TValue Value) {
        auto [it, inserted] = FItems.emplace(UpperCaseAscii(Name), Value);
        if (!inserted && FDuplicates == TDuplicates::Error) throw EDuplicateName(it->first);
        if (inserted) Index(*it);
    }

    // The value stored under Name, or nullptr.
    const TValue* Find(std::string_view Name) const noexcept {
        auto it = FItems.find(Name);
        return it == FItems.end() ? nullptr : &it->second;
    }

    // The value stored under UpperName, which must be upper case already, or nullptr. Refuses a
    // name of a length no entry has without hashing it.
    const TValue* FindUpper(std::string_view UpperName) const noexcept {
        if (!HasNameOfLength(UpperName.size())) return nullptr;
        const auto found = FByName.find(UpperName);
        return found == FByName.end() ? nullptr : &found->second->second;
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
    const std::vector<const typename TMap::value_type*>& AddedEntries() const noexcept {
        return FAdded;
    }

    // Whether Name is in the table.
    bool Contains(std::string_view Name) const noexcept {
        return FItems.find(Name) != FItems.end();
    }
    // The number of names.
    std::size_t Count() const noexcept { return FItems.size(); }
    // Removes every entry without freeing what the values point at.
    void Clear() noexcept {
        FItems.clear();
        Reindex();
    }
    // The entries in name order, for walking the table.
    const TMap& Items() const noexcept { return FItems; }

private:
    void Index(const typename TMap::value_type& Entry) {
        const std::string_view name = Entry.first;
        FByName.emplace(name, &Entry);
        if (FLengths.size() <= name.size()) FLengths.resize(name.size() + 1, false);
        FLengths[name.size()] = true;
        if (name.find("DIV") != std::string_view::npos ||
            name.find("MOD") != std::string_view::npos)
            FWordNames.push_back(name);
        if (name.empty() || name.find_first_of("()+-*/^,") != std::string_view::npos)
            ++FOperatorNames;
        FAdded.push_back(&Entry);
    }
    void Reindex() {
        FByName.clear();
        FLengths.clear();
        FWordNames.clear();
        FOperatorNames = 0;
        FAdded.clear();
        for (const auto& entry : FItems) Index(entry);
    }

    TMap FItems;
    TDuplicates FDuplicates;
    std::unordered_map<std::string_view, const typename TMap::value_type*> FByName;
    std::vector<bool> FLengths;
    std::vector<std::string_view> FWordNames;
    std::size_t FOperatorNames = 0;
    std::vector<const typename TMap::value_type*> FAdded;
};

// Variable name to its value cell.
using TVariableTable = TNameTable<double*>;
// Function name to its routine.
using TFunctionTable = TNameTable<TStepProc>;

}  // namespace quenmar
