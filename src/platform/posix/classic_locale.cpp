#include "platform/classic_locale.h"

#include <locale.h>

namespace rezida::platform::detail {
namespace {

// The classic locale object, made once per process. glibc hands out its
// static "C" object here, so nothing is allocated; should the call fail the
// formatting falls back to the thread's current locale.
locale_t ClassicLocale() {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

struct SavedLocale {
    locale_t previous;
};

}  // namespace

ClassicLocaleScope::ClassicLocaleScope() {
    SavedLocale* saved = PlaceState<SavedLocale>(saved_);
    saved->previous = static_cast<locale_t>(nullptr);
    const locale_t classic = ClassicLocale();
    if (classic != static_cast<locale_t>(nullptr)) saved->previous = uselocale(classic);
}

ClassicLocaleScope::~ClassicLocaleScope() {
    const SavedLocale* saved = StateOf<SavedLocale>(saved_);
    if (saved->previous != static_cast<locale_t>(nullptr)) uselocale(saved->previous);
}

}  // namespace rezida::platform::detail
