#include "quenmar/decimal_separator.h"

#include <atomic>
#include <locale>

#include "read/decimal_separator_choice.h"

namespace quenmar {

char ReadSystemDecimalSeparator() noexcept {
    try {
        // The environment's locale, read without changing the process's global locale.
        const std::locale user("");
        // The wide facet gives the separator as one character: the narrow one would give only
        // the first byte of a separator that takes several bytes in the locale's encoding.
        const wchar_t point = std::use_facet<std::numpunct<wchar_t>>(user).decimal_point();
        return detail::SeparatorForPoint(static_cast<char32_t>(point));
    } catch (const std::exception&) {
        return '.';  // a locale the system does not know names no separator
    }
}

namespace {

std::atomic<char>& SeparatorSetting() noexcept {
    static std::atomic<char> separator{ReadSystemDecimalSeparator()};
    return separator;
}

}  // namespace

char DecimalSeparator() noexcept { return SeparatorSetting().load(std::memory_order_relaxed); }

void SetDecimalSeparator(char Separator) noexcept {
    SeparatorSetting().store(Separator, std::memory_order_relaxed);
}

}  // namespace quenmar
