/*
 * Implements a locator attribute with two properties, a size and a look, built from a row table.
 * The defaults appear twice, in the table and in Reset, and both take them from DefaultSize and
 * kCross so that they agree. Reset writes through the handles in properties_, so BuildProperties
 * has to have filled them first.
 */
#include "shading/node_attributes/null.h"

#include <iterator>

#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using P = FbxNullProperty;
using K = FbxValueKind;

// The position of a name is its Look value: "None" is kNone (0) and "Cross" is kCross (1). The
// null entry closes the list.
constexpr const char* kLooks[] = {"None", "Cross", nullptr};

constexpr FbxPropertyRow kRows[] = {
    {P::kSize, "Size", "Number", K::kNumber, {FbxNull::DefaultSize()}},
    {P::kLook, "Look", "Enum", K::kEnum, {FbxNull::kCross}, 0, kLooks},
};
static_assert(std::size(kRows) == FbxNull::kPropertyCount);
static_assert(FbxRowsFollowSlots(kRows), "the rows follow FbxNullProperty");

}  // namespace

FbxClassInfo* FbxNull::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Null); }

FbxClassInfo* FbxNull::ClassIdOf() const { return StaticClassId(); }

FbxNull* FbxNull::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxNull>(manager, name);
}

FbxNull* FbxNull::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxNull>(container, name);
}

FbxObject& FbxNull::CopyFromPeer(const FbxObject& other) {
    if (!IsOtherOfSameClass(other)) return *this;
    // The reset comes before the base copy; done afterwards, it would overwrite the copied size
    // and look with the defaults.
    Reset();
    return FbxNodeAttribute::CopyFromPeer(other);
}

bool FbxNull::InitStorage(FbxObject* cloneSource) {
    const bool result = FbxNodeAttribute::InitStorage(cloneSource);
    // A clone skips the reset, so this step does not put defaults over values that come from its
    // source.
    if (cloneSource == nullptr) Reset();
    return result;
}

void FbxNull::BuildProperties(bool forceSet) {
    FbxNodeAttribute::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kRows, properties_, forceSet);
}

FbxCharStringList FbxNull::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("Null");
    return list;
}

void FbxNull::Reset() {
    const double size = DefaultSize();
    // The enum kind is written from the address of a 32-bit integer, hence the typed local instead
    // of the enum constant.
    const std::int32_t look = kCross;
    (void)Property(P::kSize).WriteValue(&size, K::kNumber, true);
    (void)Property(P::kLook).WriteValue(&look, K::kEnum, true);
}

}  // namespace rezida
