/*
 * Delivers events to handlers kept in a circular list whose head is allocated on first use.
 * Linking a handler gives the emitter ownership, and destroying one unlinks it through its
 * destructor, which is how removal and the final release shorten the list.
 */
#include "object/messages/event_emitter.h"

#include "foundation/memory/memory_hooks.h"

namespace rezida {
namespace {

void Unlink(FbxEventLink& link) noexcept {
    // A null `next` marks a link that is in no list, so unlinking twice does nothing.
    if (link.next == nullptr) return;
    link.previous->next = link.next;
    link.next->previous = link.previous;
    link.next = nullptr;
    link.previous = nullptr;
    link.owner = nullptr;
}

// Handlers are made with FbxNew as their own class; the block starts at the
// most derived object.
void DestroyHandler(FbxEventHandler* handler) noexcept {
    // The block's address must be found before the destructor runs, since dynamic_cast needs the
    // live object.
    void* block = dynamic_cast<void*>(handler);
    handler->~FbxEventHandler();
    FbxMemoryHooks::Release(block);
}

}  // namespace

FbxEventHandler::~FbxEventHandler() { Unlink(link_); }

bool FbxEventEmitter::AddHandler(FbxEventHandler* handler) {
    if (handler == nullptr) return false;
    if (head_ == nullptr) {
        head_ = FbxNew<FbxEventLink>();
        if (head_ == nullptr) return false;
        head_->next = head_;
        head_->previous = head_;
        head_->owner = this;
    }
    FbxEventLink& link = handler->link_;
    // A handler already in a list is moved, not linked twice. This comes after the head
    // allocation, so a failure leaves it where it was.
    Unlink(link);
    link.owner = this;
    link.previous = head_->previous;
    link.next = head_;
    head_->previous->next = &link;
    head_->previous = &link;
    return true;
}

void FbxEventEmitter::RemoveHandler(FbxEventHandler* handler) noexcept {
    if (handler == nullptr || handler->link_.owner != this) return;
    DestroyHandler(handler);
}

void FbxEventEmitter::Emit(const FbxEventRecord& event) const {
    if (head_ == nullptr) return;
    const int typeId = event.TypeId();
    for (FbxEventLink* link = head_->next; link != head_;) {
        // A handler may remove itself while it handles the event.
        FbxEventLink* next = link->next;
        if (link->handler->TypeId() == typeId) link->handler->Handle(event);
        link = next;
    }
}

void FbxEventEmitter::ReleaseHandlers() noexcept {
    if (head_ == nullptr) return;
    while (head_->next != head_) DestroyHandler(head_->next->handler);
    FbxDelete(head_);
    head_ = nullptr;
}

}  // namespace rezida
