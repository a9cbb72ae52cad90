/*
 * Exercises an emitter that passes an event to the handlers whose type id equals the event's, in
 * the order they were added. The handlers write a tag to a log, and the log shows who was called
 * and when. A handler is allocated with FbxNew and handed to the emitter, which releases those it
 * still holds when it is destroyed.
 */
#include "object/messages/event_emitter.h"

#include <vector>

#include <gtest/gtest.h>

#include "foundation/memory/memory_hooks.h"

namespace rezida {
namespace {

class TypedEvent : public FbxEventRecord {
public:
    explicit TypedEvent(int type) : type_(type) {}
    int TypeId() const override { return type_; }
    const char* TypeName() const override { return "TypedEvent"; }

private:
    int type_;
};

class Recorder : public FbxEventHandler {
public:
    Recorder(int type, int tag, std::vector<int>& log, FbxEventEmitter* removeOnEvent = nullptr)
        : type_(type), tag_(tag), log_(log), removeOnEvent_(removeOnEvent) {}
    int TypeId() const override { return type_; }
    void Handle(const FbxEventRecord&) override {
        log_.push_back(tag_);
        // Must stay the last statement: the handler may no longer exist once it has been removed,
        // so no member can be touched after this call.
        if (removeOnEvent_ != nullptr) removeOnEvent_->RemoveHandler(this);
    }

private:
    int type_;
    int tag_;
    // Refers to the test's log, which the tests declare before the emitter so that it outlives the
    // handlers.
    std::vector<int>& log_;
    FbxEventEmitter* removeOnEvent_;
};

TEST(EventEmitter, EmitsToHandlersOfTheEventTypeInOrder) {
    std::vector<int> log;
    FbxEventEmitter emitter;
    EXPECT_FALSE(emitter.HasHandlers());
    emitter.Emit(TypedEvent(2));  // no list yet
    ASSERT_TRUE(emitter.AddHandler(FbxNew<Recorder>(2, 1, log)));
    ASSERT_TRUE(emitter.AddHandler(FbxNew<Recorder>(3, 2, log)));
    auto* third = FbxNew<Recorder>(2, 3, log);
    ASSERT_TRUE(emitter.AddHandler(third));
    EXPECT_TRUE(emitter.HasHandlers());

    emitter.Emit(TypedEvent(2));
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
    emitter.RemoveHandler(third);
    emitter.Emit(TypedEvent(2));
    emitter.Emit(TypedEvent(3));
    // The first event gave 1, 3. With the third handler gone, the next event of type 2 adds 1 and
    // the event of type 3 adds 2.
    EXPECT_EQ(log, (std::vector<int>{1, 3, 1, 2}));
    // The emitter's destructor releases the rest.
}

TEST(EventEmitter, HandlerMayRemoveItselfWhileHandling) {
    std::vector<int> log;
    FbxEventEmitter emitter;
    emitter.AddHandler(FbxNew<Recorder>(5, 1, log, &emitter));
    emitter.AddHandler(FbxNew<Recorder>(5, 2, log));
    emitter.Emit(TypedEvent(5));
    emitter.Emit(TypedEvent(5));
    // The first event reaches both handlers: removing the current one must not make the emitter
    // skip its neighbour. The second event finds only tag 2.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 2}));
    emitter.ReleaseHandlers();
    EXPECT_FALSE(emitter.HasHandlers());
    // A second release on an empty emitter must do no harm.
    emitter.ReleaseHandlers();
}

TEST(EventEmitter, HandlerOfAnotherEmitterIsNotRemoved) {
    std::vector<int> log;
    FbxEventEmitter a;
    FbxEventEmitter b;
    auto* handler = FbxNew<Recorder>(1, 1, log);
    a.AddHandler(handler);
    // The handler belongs to the other emitter, so this call must neither unlink nor release it;
    // the event after it still arrives.
    b.RemoveHandler(handler);
    a.Emit(TypedEvent(1));
    EXPECT_EQ(log, (std::vector<int>{1}));
}

}  // namespace
}  // namespace rezida
