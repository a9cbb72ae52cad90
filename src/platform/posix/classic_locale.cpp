#include "platform/classic_locale.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>

namespace rezida::platform::detail {
namespace {

// The classic locale object, made once per process. glibc hands out its
// static "C" object here, so nothing is allocated; should the call fail the
// formatting falls back to the thread's current locale.
locale_t ClassicLocale() {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

// Selects the classic locale for this thread only and restores whatever the
// thread used before (the process-wide locale, usually).
class ClassicLocaleScope {
public:
    ClassicLocaleScope() {
        const locale_t classic = ClassicLocale();
        if (classic != static_cast<locale_t>(nullptr)) previous_ = uselocale(classic);
    }
    ~ClassicLocaleScope() {
        if (previous_ != static_cast<locale_t>(nullptr)) uselocale(previous_);
    }
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

}  // namespace

int ClassicVsnprintf(char* buffer, std::size_t size, const char* format, std::va_list args) {
    ClassicLocaleScope scope;
    return std::vsnprintf(buffer, size, format, args);
}

double ClassicStrtod(const char* text, char** end) {
    ClassicLocaleScope scope;
    return std::strtod(text, end);
}

float ClassicStrtof(const char* text, char** end) {
    ClassicLocaleScope scope;
    return std::strtof(text, end);
}

}  // namespace rezida::platform::detail
