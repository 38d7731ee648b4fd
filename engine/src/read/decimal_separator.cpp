#include "quenmar/decimal_separator.h"

#include <atomic>
#include <locale>

namespace quenmar {

char ReadSystemDecimalSeparator() noexcept {
    try {
        // The environment's locale, read without changing the process's global locale.
        const std::locale user("");
        const char separator = std::use_facet<std::numpunct<char>>(user).decimal_point();
        return separator ? separator : '.';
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
