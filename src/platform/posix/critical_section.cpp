/*
 * Builds a recursive lock from a pthread mutex reached through the section's state, so
 * initialisation must succeed first and deletion comes last, with no thread holding the lock.
 */
#include "platform/critical_section.h"

#include <pthread.h>

namespace rezida::platform {
namespace {

struct SectionState {
    pthread_mutex_t mutex;
};

pthread_mutex_t* MutexOf(CriticalSection* section) {
    return &detail::StateOf<SectionState>(section->state)->mutex;
}

}  // namespace

bool InitializeCriticalSection(CriticalSection* section) {
    SectionState* state = detail::PlaceState<SectionState>(section->state);
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return false;
    // Recursive, so the owning thread may enter again; two enters need two leaves before another
    // thread gets in.
    const bool made = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                      pthread_mutex_init(&state->mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return made;
}

void DeleteCriticalSection(CriticalSection* section) { pthread_mutex_destroy(MutexOf(section)); }

void EnterCriticalSection(CriticalSection* section) { pthread_mutex_lock(MutexOf(section)); }

// Does not block: true means the lock was taken, even if the caller already held it, and needs its
// own leave.
bool TryEnterCriticalSection(CriticalSection* section) {
    return pthread_mutex_trylock(MutexOf(section)) == 0;
}

void LeaveCriticalSection(CriticalSection* section) { pthread_mutex_unlock(MutexOf(section)); }

}  // namespace rezida::platform
