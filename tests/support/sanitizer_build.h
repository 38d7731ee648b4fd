#pragma once

// QUENMAR_UNDER_SANITIZER is defined in AddressSanitizer builds (gcc or clang), where tests run
// several times slower and may check large inputs at a smaller size.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENMAR_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QUENMAR_UNDER_SANITIZER)
#define QUENMAR_UNDER_SANITIZER 1
#endif
