/*
 * Maps each critical-section call onto a recursive pthread mutex held in the caller's storage.
 */
#include "platform/critical_section.h"

namespace rezida::platform {

bool InitializeCriticalSection(CriticalSection* section) {
    pthread_mutexattr_t attributes;
    // The attributes only matter while the mutex is made, so they are destroyed whether or not
    // that succeeded.
    if (pthread_mutexattr_init(&attributes) != 0) return false;
    bool made = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                pthread_mutex_init(&section->mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return made;
}

void DeleteCriticalSection(CriticalSection* section) { pthread_mutex_destroy(&section->mutex); }

void EnterCriticalSection(CriticalSection* section) { pthread_mutex_lock(&section->mutex); }

bool TryEnterCriticalSection(CriticalSection* section) {
    // Any nonzero result counts as not entered, and the caller must then not leave.
    return pthread_mutex_trylock(&section->mutex) == 0;
}

void LeaveCriticalSection(CriticalSection* section) { pthread_mutex_unlock(&section->mutex); }

}  // namespace rezida::platform
