// FbxCriticalLock: a re-entrant lock over the system's critical section.
#pragma once

#include "platform/critical_section.h"

namespace rezida {

class FbxCriticalLock {
public:
    // With initiallyHeld the constructing thread owns the lock at once.
    explicit FbxCriticalLock(bool initiallyHeld = false);
    ~FbxCriticalLock();
    FbxCriticalLock(const FbxCriticalLock&) = delete;
    FbxCriticalLock& operator=(const FbxCriticalLock&) = delete;

    // The owning thread may enter again; it leaves as often as it entered.
    void Enter();
    void Leave();
    // Polls without blocking in the system until the lock is had; true then.
    // False only for a lock the system could not create.
    bool EnterSpinning();

private:
    platform::CriticalSection section_;
    // A section the system refused is never touched; the lock then guards nothing.
    bool valid_;
};

}  // namespace rezida
