// Internal to the platform layer: the "C" conventions of number text for the
// calling thread alone, for the duration of one formatting or parsing call.
#pragma once

#include "platform/opaque_storage.h"

namespace rezida::platform::detail {

// Selects the classic locale for this thread only and restores whatever the
// thread used before (the process-wide locale, usually). The process locale
// is never changed.
class ClassicLocaleScope {
public:
    ClassicLocaleScope();
    ~ClassicLocaleScope();
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

private:
    OpaqueStorage<272> saved_;
};

}  // namespace rezida::platform::detail
