// The attribute that lets the compiler check a printf-style format against its
// arguments. The formatting of this library follows the C99 (GNU) rules on
// every system, so on Windows, where the default checks follow the system C
// runtime's older rules (no %zu, no %lld), the GNU rules are named.
#pragma once

#if defined(__MINGW32__)
#define REZIDA_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#else
#define REZIDA_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))
#endif
