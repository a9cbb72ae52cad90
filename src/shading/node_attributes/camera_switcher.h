// The camera switcher: the attribute of a node that switches between
// cameras. "Camera Index" selects the camera in use; the camera names are a
// list that readers and writers fill and read. It computes nothing.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/strings/char_string.h"
#include "object/properties/property_ref.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {

class FbxCameraSwitcher : public FbxNodeAttribute {
public:
    FbxCameraSwitcher(FbxObjectManager* manager, const char* name)
        : FbxNodeAttribute(manager, name) {}
    ~FbxCameraSwitcher() override;

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxCameraSwitcher* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxCameraSwitcher* CreateIn(FbxObject* container, const char* name);

    // Names and property values of another switcher, and copies of its
    // camera names in place of this one's.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // "Camera Index", animatable, 1.
    void BuildProperties(bool forceSet) override;
    // The names go before the properties.
    void TearDown(bool recursive) override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kCameraSwitcher; }

    const FbxPropertyRef& CameraIndexProperty() const noexcept { return cameraIndex_; }
    int DefaultCameraIndex() const;
    bool StoreDefaultCameraIndex(int index);

    int CameraNameCount() const noexcept { return names_.Count(); }
    // Null outside 0 .. CameraNameCount() - 1.
    const char* CameraNameAt(int index) const noexcept;
    // Appends a copy of the text (null: an empty name); its index, or -1,
    // adding nothing, when memory runs out. Duplicates are kept.
    int AddCameraName(const char* text);
    void ClearCameraNames() noexcept;

private:
    FbxPropertyRef cameraIndex_;
    FbxDynArray<FbxCharString*> names_;
};

}  // namespace rezida
