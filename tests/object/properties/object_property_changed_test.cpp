/*
 * Checks that a write to a property raises an event at the object that holds it, and that the
 * event names the property written. Two recorders are added to one object's emitter, one under the
 * event's own type id and one under an id 1000 higher, so the vectors they fill show both delivery
 * and filtering by type. Events come only while the object's created flag is set, which the test
 * clears near its end.
 */
#include "object/properties/object_property_changed.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/memory/memory_hooks.h"
#include "property_test_support.h"

namespace rezida::testing {
namespace {

// Keeps the properties of the events of one type it receives.
class ChangeRecorder : public FbxEventHandler {
public:
    ChangeRecorder(int type, std::vector<FbxPropertyRef>& log) : type_(type), log_(log) {}
    int TypeId() const override { return type_; }
    void Handle(const FbxEventRecord& event) override {
        // The cast is valid only for the type id of FbxObjectPropertyChanged.
        log_.push_back(static_cast<const FbxObjectPropertyChanged&>(event).Property());
    }

private:
    int type_;
    // Refers to a vector of the test, which must outlive the handler.
    std::vector<FbxPropertyRef>& log_;
};

using PropertyChangedEvent = ManagerTest;

TEST_F(PropertyChangedEvent, EverySetValueReachesTheObjectsHandlers) {
    EXPECT_STREQ(FbxObjectPropertyChanged(FbxPropertyRef()).TypeName(), "FbxObjectPropertyChanged");
    EXPECT_EQ(FbxObjectPropertyChanged::StaticTypeId(),
              FbxEventRecord::TypeIdForName("FbxObjectPropertyChanged"));

    FbxObject* object = FbxObject::Create(manager, "watched");
    ASSERT_NE(object, nullptr);
    const FbxPropertyRef weight =
        object->RootProperty().CreateChild("Weight", Type("Number"), nullptr);
    const FbxPropertyRef name = object->RootProperty().CreateChild("Tag", Type("KString"), nullptr);
    ASSERT_TRUE(weight.IsUsable());
    std::vector<FbxPropertyRef> changed;
    std::vector<FbxPropertyRef> otherType;
    ASSERT_TRUE(object->Emitter().AddHandler(
        FbxNew<ChangeRecorder>(FbxObjectPropertyChanged::StaticTypeId(), changed)));
    ASSERT_TRUE(object->Emitter().AddHandler(
        FbxNew<ChangeRecorder>(FbxObjectPropertyChanged::StaticTypeId() + 1000, otherType)));

    ASSERT_TRUE(weight.SetDouble(2.5));
    ASSERT_TRUE(name.SetString(FbxCharString("x")));
    EXPECT_EQ(changed, (std::vector<FbxPropertyRef>{weight, name}));

    // Reads raise no event, nor writes the object is not told of.
    EXPECT_EQ(weight.GetDouble(), 2.5);
    object->ModifyObjectFlag(FbxObject::kFlagCreated, false);
    ASSERT_TRUE(weight.SetDouble(4.0));
    // Still 2: the write of 4.0 succeeded but added no third entry.
    EXPECT_EQ(changed.size(), 2u);
    EXPECT_TRUE(otherType.empty());
    object->Dispose();
    // The event names are kept for the process; the test gives back their
    // memory.
    FbxEventTypeRegistry::Global().Clear();
}

}  // namespace
}  // namespace rezida::testing
