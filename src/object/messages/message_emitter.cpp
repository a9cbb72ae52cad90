/*
 * Keeps one ordered list of borrowed listener pointers and passes each message to them in turn,
 * within the caller's own call.
 */
#include "object/messages/message_emitter.h"

#include "object/messages/log_emitter.h"
#include "object/messages/message.h"

namespace rezida {

bool FbxMessageEmitter::AddListener(FbxLogEmitter* listener) {
    return listener != nullptr && listeners_.Append(listener);
}

bool FbxMessageEmitter::RemoveListener(FbxLogEmitter* listener) {
    for (int i = 0; i < listeners_.Count(); ++i) {
        // Stops at the first match, so a listener added twice needs two removals.
        if (listeners_[i] == listener) return listeners_.RemoveAt(i);
    }
    return false;
}

int FbxMessageEmitter::ListenerCount() const { return listeners_.Count(); }

FbxLogEmitter* FbxMessageEmitter::ListenerAt(int index) const {
    return index >= 0 && index < listeners_.Count() ? listeners_[index] : nullptr;
}

void FbxMessageEmitter::EmitAndRelease(FbxMessage* message) {
    Emit(message);
    // Released once Emit has returned, so listeners may use the message only while they receive
    // it.
    if (message != nullptr) message->Release();
}

void FbxMessageEmitter::Emit(const FbxMessage* message) {
    // By index: a listener may add or remove listeners while it receives.
    for (int i = 0; i < listeners_.Count(); ++i) listeners_[i]->Receive(message);
}

}  // namespace rezida
