// Events and the per-object list of handlers that receive them.
#pragma once

namespace rezida {

// Base of event objects. Each event class answers the id of its type (given
// out once per name by the process-wide event-type registry) and that name.
class FbxEventRecord {
public:
    virtual ~FbxEventRecord() = default;
    virtual int TypeId() const = 0;
    virtual const char* TypeName() const = 0;

    // The id of an event name from the process-wide event-type registry
    // (object/event_type.h): the same name always gets the same id, a new
    // name the next one, from 2 on.
    static int TypeIdForName(const char* name);

protected:
    FbxEventRecord() = default;
    FbxEventRecord(const FbxEventRecord&) = default;
    FbxEventRecord& operator=(const FbxEventRecord&) = default;
};

class FbxEventEmitter;

// A link of an emitter's circular list: the list head and every handler
// carry one.
struct FbxEventLink {
    class FbxEventHandler* handler = nullptr;  // null for the list head
    FbxEventLink* next = nullptr;
    FbxEventLink* previous = nullptr;
    FbxEventEmitter* owner = nullptr;
};

// Receives the events of one type. A handler made with FbxNew is handed to an
// emitter, which owns it from then on and destroys it with FbxDelete; its
// destruction unlinks it.
class FbxEventHandler {
public:
    virtual ~FbxEventHandler();
    virtual int TypeId() const = 0;
    virtual void Handle(const FbxEventRecord& event) = 0;

    FbxEventHandler(const FbxEventHandler&) = delete;
    FbxEventHandler& operator=(const FbxEventHandler&) = delete;

protected:
    FbxEventHandler() noexcept { link_.handler = this; }

private:
    friend class FbxEventEmitter;
    FbxEventLink link_;
};

// One pointer: null while there is no handler, else the head of a circular
// doubly linked list of handlers in the order they were added.
class FbxEventEmitter {
public:
    FbxEventEmitter() noexcept = default;
    ~FbxEventEmitter() { ReleaseHandlers(); }
    FbxEventEmitter(const FbxEventEmitter&) = delete;
    FbxEventEmitter& operator=(const FbxEventEmitter&) = delete;

    // Links the handler at the end, making the list head on first use. False
    // when the head cannot be allocated: the handler then stays the caller's.
    bool AddHandler(FbxEventHandler* handler);
    // Destroys the handler when it is one of this emitter's.
    void RemoveHandler(FbxEventHandler* handler) noexcept;
    // Gives the event to every handler whose type id is the event's, in list
    // order.
    void Emit(const FbxEventRecord& event) const;
    // Destroys every handler, then the list head.
    void ReleaseHandlers() noexcept;

    bool HasHandlers() const noexcept { return head_ != nullptr && head_->next != head_; }

private:
    FbxEventLink* head_ = nullptr;
};

}  // namespace rezida
