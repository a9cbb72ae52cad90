// The object manager's message emitter: hands each message to its listeners
// in the order they were added.
#pragma once

#include "foundation/containers/dyn_array.h"

namespace rezida {

class FbxLogEmitter;
class FbxMessage;

class FbxMessageEmitter {
public:
    FbxMessageEmitter() = default;
    // Frees the list, never the listeners: they belong to whoever added them.
    virtual ~FbxMessageEmitter() = default;
    FbxMessageEmitter(const FbxMessageEmitter&) = delete;
    FbxMessageEmitter& operator=(const FbxMessageEmitter&) = delete;

    // Appends the listener (the same one may be added twice); false for null
    // or when the list cannot grow.
    virtual bool AddListener(FbxLogEmitter* listener);
    // Removes the first occurrence; false when the listener is not in the list.
    virtual bool RemoveListener(FbxLogEmitter* listener);
    virtual int ListenerCount() const;
    // Null outside 0..count-1.
    virtual FbxLogEmitter* ListenerAt(int index) const;
    // Emit, then releases the message: whoever hands a message here gives up
    // its ownership. Null does nothing.
    virtual void EmitAndRelease(FbxMessage* message);
    // Every listener receives the message, in the order they were added.
    virtual void Emit(const FbxMessage* message);

private:
    FbxDynArray<FbxLogEmitter*> listeners_;
};

}  // namespace rezida
