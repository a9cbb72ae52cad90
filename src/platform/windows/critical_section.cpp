/*
 * Keeps a Windows critical section in the state of the caller's object and forwards each operation
 * to it. Initialization places that state and the other functions only look it up, so it must come
 * first.
 */
#include "platform/critical_section.h"

#include "platform/windows/windows_api.h"

namespace rezida::platform {
namespace {

struct SectionState {
    CRITICAL_SECTION section;
};

CRITICAL_SECTION* SectionOf(CriticalSection* section) {
    return &detail::StateOf<SectionState>(section->state)->section;
}

}  // namespace

bool InitializeCriticalSection(CriticalSection* section) {
    // Since Windows Vista the call cannot fail.
    ::InitializeCriticalSection(&detail::PlaceState<SectionState>(section->state)->section);
    return true;
}

void DeleteCriticalSection(CriticalSection* section) { ::DeleteCriticalSection(SectionOf(section)); }

// The owning thread may enter again without blocking; each entry needs its own leave.
void EnterCriticalSection(CriticalSection* section) { ::EnterCriticalSection(SectionOf(section)); }

// Does not wait; true also when the calling thread already owns the section.
bool TryEnterCriticalSection(CriticalSection* section) {
    return ::TryEnterCriticalSection(SectionOf(section)) != 0;
}

void LeaveCriticalSection(CriticalSection* section) { ::LeaveCriticalSection(SectionOf(section)); }

}  // namespace rezida::platform
