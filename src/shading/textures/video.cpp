/*
 * Keeps a clip's settings as properties built from one row table, with thin typed accessors that
 * read and write them by slot. Two flags and two file names live beside them as plain members,
 * which copying handles separately from the properties. File names travel outwards on two paths: a
 * setter passes a changed name to the first file texture using the clip, and a connection event
 * passes the current names to the object just connected. The accessors index the array that
 * BuildProperties fills, so that step must come before any of them is used.
 */
#include "shading/textures/video.h"

#include <cstdint>
#include <iterator>

#include "object/classes/class_table.h"
#include "object/objects/object_criterion.h"
#include "object/properties/link_point.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"
#include "shading/node_attributes/light.h"
#include "shading/textures/file_texture.h"

namespace rezida {
namespace {

using P = FbxVideoProperty;
using K = FbxValueKind;

// The stored number is the position in this list, so 2 reads as "HalfEven" and 6 as "FullEvenOdd".
// Reordering entries would change the meaning of values already stored. The null closes the list,
// as no length is passed with it.
constexpr const char* kInterlaceModes[] = {"None",     "Fields",  "HalfEven",    "HalfOdd",
                                           "FullEven", "FullOdd", "FullEvenOdd", nullptr};
// Positions must agree with FbxVideo::AccessMode: "Disk" is 0 and "Memory" is 1.
constexpr const char* kAccessModes[] = {"Disk", "Memory", nullptr};


// Every default is zero, false or the empty text, and nothing is animatable.
constexpr FbxPropertyRow kRows[] = {
    {P::kImageSequence, "ImageSequence", "Bool", K::kBool},
    {P::kImageSequenceOffset, "ImageSequenceOffset", "Integer", K::kInteger},
    {P::kFrameRate, "FrameRate", "Number", K::kNumber},
    {P::kLastFrame, "LastFrame", "Integer", K::kInteger},
    {P::kWidth, "Width", "Integer", K::kInteger},
    {P::kHeight, "Height", "Integer", K::kInteger},
    {P::kPath, "Path", "XRefUrl", K::kKString},
    {P::kStartFrame, "StartFrame", "Integer", K::kInteger},
    {P::kStopFrame, "StopFrame", "Integer", K::kInteger},
    {P::kPlaySpeed, "PlaySpeed", "Number", K::kNumber},
    {P::kOffset, "Offset", "Time", K::kTime},
    {P::kInterlaceMode, "InterlaceMode", "Enum", K::kEnum, {}, 0, kInterlaceModes},
    {P::kFreeRunning, "FreeRunning", "Bool", K::kBool},
    {P::kLoop, "Loop", "Bool", K::kBool},
    {P::kAccessMode, "AccessMode", "Enum", K::kEnum, {}, 0, kAccessModes},
};
// Fails the build when a property is added to the enum without a row here, or the reverse.
static_assert(std::size(kRows) == FbxVideo::kPropertyCount);
// Property() uses the enum value as an array index, so two swapped rows would, for instance, make
// Width() return the height.
static_assert(FbxRowsFollowSlots(kRows), "the rows follow FbxVideoProperty");

bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// The value goes in by address with its kind beside it, so the kind has to describe the type
// pointed at: a string object here, not its characters.
bool WriteText(const FbxPropertyRef& property, const FbxCharString& text) {
    return property.WriteValue(&text, FbxValueKind::kKString, true);
}

// T must be the type that the kind stands for, since the address alone does not carry it. This is
// why callers turn an int into std::int32_t explicitly, for enum kinds as well.
template <typename T>
bool Write(const FbxPropertyRef& property, T value, std::int32_t kind) {
    return property.WriteValue(&value, kind, true);
}

}  // namespace

FbxClassInfo* FbxVideo::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Video); }

FbxClassInfo* FbxVideo::ClassIdOf() const { return StaticClassId(); }

FbxVideo* FbxVideo::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxVideo>(manager, name);
}

FbxVideo* FbxVideo::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxVideo>(container, name);
}

void FbxVideo::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    // Fills properties_ in row order, after the base class has built its own properties.
    FbxBuildPropertyRows(*this, kRows, properties_, forceSet);
}

bool FbxVideo::InitStorage(FbxObject* cloneSource) {
    const bool result = FbxObject::InitStorage(cloneSource);
    // Runs whatever the base reported, and does not read cloneSource. Member values of another
    // video arrive through CopyFromPeer instead.
    ResetMembers();
    return result;
}

void FbxVideo::ResetMembers() {
    useMipMap_ = false;
    originalFormat_ = true;
    originalFilename_ = FbxCharString();
}

FbxObject& FbxVideo::CopyFromPeer(const FbxObject& other) {
    // A refused source leaves this video untouched, because both checks come before the first
    // assignment.
    if (!IsOtherOfSameClass(other)) return *this;
    const auto* video = dynamic_cast<const FbxVideo*>(&other);
    if (video == nullptr) return *this;
    // Brings over the property values, "Path" among them; the members below are not properties and
    // need their own copies.
    FbxObject::CopyFromPeer(other);
    useMipMap_ = video->useMipMap_;
    originalFormat_ = video->originalFormat_;
    originalFilename_ = video->originalFilename_;
    relativeFileName_ = video->relativeFileName_;
    return *this;
}

FbxCharStringList FbxVideo::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("Clip");
    return list;
}

FbxCharString FbxVideo::FileName() const { return Property(P::kPath).GetString(); }

// True means the name is accepted, not that a write happened. Setting "a.png" twice returns true
// both times, but the second call stops at the comparison and does not contact the texture.
bool FbxVideo::SetFileName(const char* text) {
    if (IsEmpty(text)) return false;
    const FbxCharString name(text);
    if (FileName().Equals(name)) return true;
    (void)WriteText(Property(P::kPath), name);
    // Index 0 limits the update to one texture; further file textures using this video are not
    // reached from here.
    if (auto* texture = FbxCastToFileTexture(FileTextureUser(0))) {
        (void)texture->StoreFileName(name.Text());
    }
    return true;
}

// Works like SetFileName, except that the name is kept in a member, so the comparison and the
// update do not touch a property.
bool FbxVideo::SetRelativeFileName(const char* text) {
    if (IsEmpty(text)) return false;
    if (relativeFileName_.EqualsText(text)) return true;
    relativeFileName_ = FbxCharString(text);
    if (auto* texture = FbxCastToFileTexture(FileTextureUser(0))) {
        (void)texture->StoreRelativeFileName(relativeFileName_.Text());
    }
    return true;
}

// The index counts matching destinations only: with a light, texture A and texture B connected in
// that order, index 1 gives B. The search starts at the root property, where links of the video as
// a whole are held.
FbxObject* FbxVideo::FileTextureUser(int index) const {
    if (index < 0) return nullptr;
    return FbxPropertyRef::RootOf(this).DestinationObjectMatchingAt(
        FbxObjectCriterion::ClassIsA(FbxFileTexture::StaticClassId()), index);
}

bool FbxVideo::OnConnectionEvent(const FbxConnectionEvent& event) {
    // Accepts only a completed connection whose source is this video's own root, so disconnections
    // and links from single properties are passed over. The null tests must stay ahead of the
    // dereference in the same chain.
    const bool connected = event.throughSource == 0 && event.source != nullptr &&
                           event.destination != nullptr && *event.source == RootProperty() &&
                           event.code == FbxConnectionEvent::kConnected;
    if (connected) {
        const FbxPropertyRef& destination = *event.destination;
        FbxObject* owner = destination.OwnerObject();
        // Separates a link to the whole object from one to a single property. Textures and lights
        // are served for the former, binding tables for a named property.
        const bool toRoot = owner != nullptr && destination == owner->RootProperty();
        const FbxCharString path = FileName();
        if (toRoot && owner->IsOfClass(FbxFileTexture::StaticClassId())) {
            if (auto* texture = dynamic_cast<FbxFileTexture*>(owner)) {
                // Empty names are refused by the texture, which keeps its own.
                (void)texture->StoreFileName(path.Text());
                (void)texture->StoreRelativeFileName(relativeFileName_.Text());
                texture->StoreMediaName(NameText());
            }
        } else if (toRoot && owner->IsOfClass(FbxLight::StaticClassId())) {
            // A light receives the absolute name only; the relative one is not passed to it.
            if (auto* light = dynamic_cast<FbxLight*>(owner))
                (void)WriteText(light->Property(FbxLightProperty::kFileName), path);
        } else if (destination.IsUsable() && owner != nullptr &&
                   owner->IsOfClass(FbxClassTable::Id(FbxClassSlot::BindingTable)) &&
                   FbxCharString(destination.NameText()).EqualsText("DescAbsoluteURL")) {
            (void)WriteText(destination, path);
            (void)WriteText(owner->RootProperty().ChildByName("DescRelativeURL"),
                            relativeFileName_);
        }
    }
    // Handled or not, each event still goes to the base, and its answer is the one returned.
    return FbxObject::OnConnectionEvent(event);
}

bool FbxVideo::ImageSequence() const { return Property(P::kImageSequence).GetBool(); }
bool FbxVideo::SetImageSequence(bool on) {
    return Write(Property(P::kImageSequence), on, FbxValueKind::kBool);
}
int FbxVideo::ImageSequenceOffset() const { return Property(P::kImageSequenceOffset).GetInteger(); }
bool FbxVideo::SetImageSequenceOffset(int offset) {
    return Write(Property(P::kImageSequenceOffset), std::int32_t{offset}, FbxValueKind::kInteger);
}
// The rate, last frame, width and height have typed getters only; their values are set through the
// properties themselves.
double FbxVideo::FrameRate() const { return Property(P::kFrameRate).GetDouble(); }
int FbxVideo::LastFrame() const { return Property(P::kLastFrame).GetInteger(); }
int FbxVideo::Width() const { return Property(P::kWidth).GetInteger(); }
int FbxVideo::Height() const { return Property(P::kHeight).GetInteger(); }
int FbxVideo::StartFrame() const { return Property(P::kStartFrame).GetInteger(); }
bool FbxVideo::SetStartFrame(int frame) {
    return Write(Property(P::kStartFrame), std::int32_t{frame}, FbxValueKind::kInteger);
}
int FbxVideo::StopFrame() const { return Property(P::kStopFrame).GetInteger(); }
bool FbxVideo::SetStopFrame(int frame) {
    return Write(Property(P::kStopFrame), std::int32_t{frame}, FbxValueKind::kInteger);
}
double FbxVideo::PlaySpeed() const { return Property(P::kPlaySpeed).GetDouble(); }
bool FbxVideo::SetPlaySpeed(double speed) {
    return Write(Property(P::kPlaySpeed), speed, FbxValueKind::kNumber);
}
void FbxVideo::Offset(FbxTimeValue& out) const {
    // The read result is dropped, so clearing first keeps a caller's earlier time from passing for
    // this clip's offset.
    out = FbxTimeValue();
    (void)Property(P::kOffset).ReadValue(&out, FbxValueKind::kTime);
}
bool FbxVideo::SetOffset(const FbxTimeValue& offset) {
    return Write(Property(P::kOffset), offset, FbxValueKind::kTime);
}
bool FbxVideo::FreeRunning() const { return Property(P::kFreeRunning).GetBool(); }
bool FbxVideo::SetFreeRunning(bool on) {
    return Write(Property(P::kFreeRunning), on, FbxValueKind::kBool);
}
bool FbxVideo::Loop() const { return Property(P::kLoop).GetBool(); }
bool FbxVideo::SetLoop(bool on) { return Write(Property(P::kLoop), on, FbxValueKind::kBool); }
int FbxVideo::InterlaceMode() const { return Property(P::kInterlaceMode).GetInteger(); }
// The mode is an index into kInterlaceModes and is handed on as given, without a range check here.
bool FbxVideo::SetInterlaceMode(int mode) {
    return Write(Property(P::kInterlaceMode), std::int32_t{mode}, FbxValueKind::kEnum);
}
int FbxVideo::AccessMode() const { return Property(P::kAccessMode).GetInteger(); }
// Takes the FbxVideo::AccessMode values, written as an enum kind like the interlace mode.
bool FbxVideo::SetAccessMode(int mode) {
    return Write(Property(P::kAccessMode), std::int32_t{mode}, FbxValueKind::kEnum);
}

}  // namespace rezida
