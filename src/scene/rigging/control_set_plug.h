// The control set plug: a character's control set in the form of a scene
// object, so that it can be stored, read and connected like any other. Each
// control link and each effector is an object-typed property of the plug
// whose sources are the nodes; its user tag (id + 1000), not its position,
// says which link or effector it carries. A plug connected to a character is
// read into the character's control set.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxControlSetPlug : public FbxObject {
public:
    enum Property : int { kUseAxis, kControlSetType, kCharacter, kPropertyCount };
    // The link and effector properties carry their id plus this.
    static constexpr int kTagBase = 1000;

    FbxControlSetPlug(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}
    ~FbxControlSetPlug() override;

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxControlSetPlug* Create(FbxObjectManager* manager, const char* name);
    static FbxControlSetPlug* CreateIn(FbxObject* container, const char* name);

    // The class properties, then the tagged link and effector properties of
    // this instance (as many as memory allows).
    bool InitStorage(FbxObject* cloneSource) override;
    void BuildProperties(bool forceSet) override;
    FbxCharStringList TypeFlagList() const override;

    const FbxPropertyRef& Property(Property which) const noexcept { return properties_[which]; }

    // The properties of the character node ids that a control set can link
    // (181 of the 201: not the hips translation, the props, the game-mode
    // parents nor the hand floor contacts), in id order.
    int LinkPropertyCount() const noexcept { return linkProperties_.Count(); }
    const FbxPropertyRef& LinkPropertyAt(int index) const { return linkProperties_[index]; }
    // One per effector, in effector order.
    int EffectorPropertyCount() const noexcept { return effectorProperties_.Count(); }
    const FbxPropertyRef& EffectorPropertyAt(int index) const {
        return effectorProperties_[index];
    }

private:
    // Declares an object-typed property tagged id + 1000 and keeps it.
    bool AddTaggedProperty(const char* name, int id, FbxDynArray<FbxPropertyRef>& list);

    FbxPropertyRef properties_[kPropertyCount];
    FbxDynArray<FbxPropertyRef> linkProperties_;
    FbxDynArray<FbxPropertyRef> effectorProperties_;
};

}  // namespace rezida
