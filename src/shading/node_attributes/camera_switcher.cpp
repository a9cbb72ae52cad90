/*
 * Keeps a camera index as an animatable property and, beside it, an owned list of camera names.
 * The names live outside the property system, so copying, teardown and destruction each handle
 * them explicitly. The index and the list are independent: neither is checked against the other
 * here.
 */
#include "shading/node_attributes/camera_switcher.h"

#include "foundation/memory/memory_hooks.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

// The only property of the class itself, with a default of 1.
constexpr FbxPropertyRow kCameraIndexRow = {
    0, "Camera Index", "Integer", FbxValueKind::kInteger, {1}, FbxPropertyFlags::kAnimatable};

}  // namespace

// The array holds plain pointers to strings allocated by AddCameraName, so they have to be
// released explicitly here too, not just in TearDown.
FbxCameraSwitcher::~FbxCameraSwitcher() { ClearCameraNames(); }

FbxClassInfo* FbxCameraSwitcher::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::CameraSwitcher);
}

FbxClassInfo* FbxCameraSwitcher::ClassIdOf() const { return StaticClassId(); }

FbxCameraSwitcher* FbxCameraSwitcher::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxCameraSwitcher>(manager, name);
}

FbxCameraSwitcher* FbxCameraSwitcher::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxCameraSwitcher>(container, name);
}

// Both the class test and the cast come before any change, so an object of another class leaves
// the names and properties as they were. The old names are dropped first, and the new ones are
// fresh copies, so the two switchers share no string.
FbxObject& FbxCameraSwitcher::CopyFromPeer(const FbxObject& other) {
    const auto* switcher = dynamic_cast<const FbxCameraSwitcher*>(&other);
    if (!IsOtherOfSameClass(other) || switcher == nullptr) return *this;
    ClearCameraNames();
    FbxNodeAttribute::CopyFromPeer(other);
    for (int i = 0; i < switcher->CameraNameCount(); ++i) {
        (void)AddCameraName(switcher->CameraNameAt(i));
    }
    return *this;
}

void FbxCameraSwitcher::BuildProperties(bool forceSet) {
    FbxNodeAttribute::BuildProperties(forceSet);
    cameraIndex_ = FbxBuildPropertyRow(*this, kCameraIndexRow, forceSet);
}

void FbxCameraSwitcher::TearDown(bool recursive) {
    ClearCameraNames();
    FbxNodeAttribute::TearDown(recursive);
}

int FbxCameraSwitcher::DefaultCameraIndex() const { return cameraIndex_.GetInteger(); }

// The value is passed by address together with its kind, hence the local of fixed width. The index
// is not compared with the number of names.
bool FbxCameraSwitcher::StoreDefaultCameraIndex(int index) {
    const std::int32_t value = index;
    return cameraIndex_.WriteValue(&value, FbxValueKind::kInteger, true);
}

// The pointer belongs to the stored string and is invalid once the names are cleared.
const char* FbxCameraSwitcher::CameraNameAt(int index) const noexcept {
    if (index < 0 || index >= names_.Count()) return nullptr;
    return names_[index]->Text();
}

int FbxCameraSwitcher::AddCameraName(const char* text) {
    FbxCharString* name = FbxNew<FbxCharString>();
    if (name == nullptr) return -1;
    if (text != nullptr && !name->AssignText(text)) {
        DestroyCharString(name);
        return -1;
    }
    // The count before the append is the index of the new entry: with two names present, the third
    // gets 2. Until Append succeeds the string still belongs to this method, which is why a
    // failure destroys it here.
    const int index = names_.Count();
    if (!names_.Append(name)) {
        DestroyCharString(name);
        return -1;
    }
    return index;
}

void FbxCameraSwitcher::ClearCameraNames() noexcept { names_.DeleteOwnedStrings(); }

}  // namespace rezida
