// Shared pieces of the property tests: the text pool the stores intern their
// names in, and an object whose owner events are recorded and can be
// refused.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/strings/text_pool.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/link_point.h"
#include "object/properties/property_ref.h"
#include "object/properties/property_store.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"

namespace rezida::testing {

// Keeps the text pool alive for a test.
class TextPoolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FbxTextPool::Create()); }
    void TearDown() override { FbxTextPool::Destroy(); }
};

// Keeps an object manager alive for a test: the registered classes, the text
// pool and the data types.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = FbxObjectManager::MakeManager();
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(FbxTextPool::Exists());
        ASSERT_EQ(manager->ValueTypeCount(), 112);
    }
    void TearDown() override { manager->Dispose(); }

    static FbxValueType Type(const char* name) { return FbxValueTypeRegistry::ByName(name); }

    FbxObjectManager* manager = nullptr;
};

// An object with a root store derived from a template store it does not
// own; it records the events it is asked and told, and refuses the ones it
// is set to refuse.
class ProbeObject : public FbxObject {
public:
    ProbeObject(const char* name, FbxPropertyStore* templateStore) : FbxObject(nullptr, name) {
        FbxPropertyStore* store = FbxPropertyStore::MakeDerived(templateStore);
        if (store != nullptr) store->SetOwner(this);
        SetRootStore(store);
        // As an allocator does once the properties exist.
        ModifyObjectFlag(kFlagCreated, true);
    }
    ~ProbeObject() override { FbxPropertyStore::Destroy(RootStore()); }

    FbxPropertyRef Root() const { return FbxPropertyRef::RootOf(this); }

    bool OnPropertyEvent(int eventType, const FbxPropertyRef& property) override {
        propertyEvents.push_back(eventType);
        lastProperty = property;
        return eventType != refusedPropertyEvent;
    }
    bool OnConnectionEvent(const FbxConnectionEvent& event) override {
        connectionCodes.push_back(event.code);
        return event.code != refusedConnectionCode;
    }

    std::vector<int> propertyEvents;
    FbxPropertyRef lastProperty;
    int refusedPropertyEvent = -1;
    std::vector<int> connectionCodes;
    int refusedConnectionCode = -1;
};

// Objects of three classes (a base class, one derived from it, and a class
// of its own), each with a property "Slot" of its own besides its root.
class ConnectionTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        baseClass = FbxClassInfo::Create("FbxProbeBase", FbxObject::StaticClassId(), nullptr, "",
                                         "");
        derivedClass = FbxClassInfo::Create("FbxProbeDerived", baseClass, nullptr, "", "");
        otherClass = FbxClassInfo::Create("FbxProbeOther", FbxObject::StaticClassId(), nullptr,
                                          "", "");
        templateStore = FbxPropertyStore::MakeRoot("FbxProbe", 0);
        ASSERT_NE(templateStore, nullptr);
        FbxClassInfo* classes[] = {baseClass, derivedClass, otherClass};
        const char* names[] = {"a", "b", "c", "d", "e", "f"};
        for (int i = 0; i < 6; ++i) {
            auto object = std::make_unique<ProbeObject>(names[i], templateStore);
            object->StoreClassId(classes[i % 3]);
            const std::int32_t slot =
                object->RootStore()->CreatePropertyOfKind(0, "Slot", FbxValueKind::kNumber);
            ASSERT_NE(slot, -1);
            ends.push_back(object->Root());
            ends.push_back(FbxPropertyRef(object->RootStore(), slot));
            objects.push_back(std::move(object));
        }
    }
    void TearDown() override {
        objects.clear();
        FbxPropertyStore::Destroy(templateStore);
        FbxClassInfo::Delete(otherClass);
        FbxClassInfo::Delete(derivedClass);
        FbxClassInfo::Delete(baseClass);
        ManagerTest::TearDown();
    }

    ProbeObject& Object(int i) { return *objects[static_cast<std::size_t>(i)]; }

    FbxClassInfo* baseClass = nullptr;
    FbxClassInfo* derivedClass = nullptr;
    FbxClassInfo* otherClass = nullptr;
    FbxPropertyStore* templateStore = nullptr;
    std::vector<std::unique_ptr<ProbeObject>> objects;
    // Root and "Slot" of each object, in turn.
    std::vector<FbxPropertyRef> ends;
};

}  // namespace rezida::testing
