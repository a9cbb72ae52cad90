/*
 * Forwards each lock operation to the platform's critical section, but only if that section could
 * be created; otherwise Enter and Leave do nothing.
 */
#include "foundation/threads/critical_lock.h"

namespace rezida {

FbxCriticalLock::FbxCriticalLock(bool initiallyHeld)
    : valid_(platform::InitializeCriticalSection(&section_)) {
    if (initiallyHeld) Enter();
}

FbxCriticalLock::~FbxCriticalLock() {
    if (valid_) platform::DeleteCriticalSection(&section_);
}

void FbxCriticalLock::Enter() {
    if (valid_) platform::EnterCriticalSection(&section_);
}

void FbxCriticalLock::Leave() {
    if (valid_) platform::LeaveCriticalSection(&section_);
}

bool FbxCriticalLock::EnterSpinning() {
    if (!valid_) return false;
    // Retries at once without sleeping, so waiting keeps a processor busy.
    while (!platform::TryEnterCriticalSection(&section_)) {
    }
    return true;
}

}  // namespace rezida
