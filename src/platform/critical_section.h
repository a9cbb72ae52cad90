// Re-entrant mutual exclusion in caller-provided storage, standing in for the
// Windows critical section (InitializeCriticalSection, EnterCriticalSection,
// TryEnterCriticalSection, LeaveCriticalSection, DeleteCriticalSection).
#pragma once

#include "platform/opaque_storage.h"

namespace rezida::platform {

// Opaque to callers; lives wherever the caller puts it and must not be copied
// or moved while initialised.
struct CriticalSection {
    detail::OpaqueStorage<64> state;
};

// Prepares the section; false when the system refuses (the section is then
// unusable and must not be deleted).
[[nodiscard]] bool InitializeCriticalSection(CriticalSection* section);
void DeleteCriticalSection(CriticalSection* section);

// The owning thread may enter again; it must leave as often as it entered.
void EnterCriticalSection(CriticalSection* section);
// Enters without blocking; false when another thread owns the section.
[[nodiscard]] bool TryEnterCriticalSection(CriticalSection* section);
void LeaveCriticalSection(CriticalSection* section);

}  // namespace rezida::platform
