// A media clip: one image file, an image sequence or a movie, with its frame
// range, rate, playback and access settings. Its absolute file name is the
// "Path" property. A video is a source of what shows it (file textures,
// lights, binding tables); on connection and whenever its file names change
// it hands them to the first file texture that uses it.
#pragma once

#include "foundation/strings/char_string.h"
#include "foundation/time/time_value.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

// The video's properties, in the order the class builds them.
enum class FbxVideoProperty : int {
    kImageSequence,
    kImageSequenceOffset,
    kFrameRate,
    kLastFrame,
    kWidth,
    kHeight,
    kPath,
    kStartFrame,
    kStopFrame,
    kPlaySpeed,
    kOffset,
    kInterlaceMode,
    kFreeRunning,
    kLoop,
    kAccessMode,
    kCount,
};

class FbxVideo : public FbxObject {
public:
    static constexpr int kPropertyCount = static_cast<int>(FbxVideoProperty::kCount);

    // "AccessMode" values.
    enum AccessMode : int { kDisk = 0, kMemory = 1 };

    FbxVideo(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxVideo* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxVideo* CreateIn(FbxObject* container, const char* name);

    // ---- Overrides. ----

    // Names and property values, then the two flags, the original and the
    // relative file names; only from another video of the same class.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    bool InitStorage(FbxObject* cloneSource) override;
    void BuildProperties(bool forceSet) override;
    // The single item "Clip".
    FbxCharStringList TypeFlagList() const override;
    // Once the video is connected to a file texture, a light or a binding
    // table's "DescAbsoluteURL", its names go there.
    bool OnConnectionEvent(const FbxConnectionEvent& event) override;

    const FbxPropertyRef& Property(FbxVideoProperty which) const noexcept {
        return properties_[static_cast<int>(which)];
    }

    // ---- File names. ----

    // "Path" as text.
    FbxCharString FileName() const;
    // False for null or empty. A text other than "Path" is written and
    // handed to the first file texture that uses the video.
    bool SetFileName(const char* text);
    const char* RelativeFileName() const noexcept { return relativeFileName_.Text(); }
    bool SetRelativeFileName(const char* text);
    // The index-th destination that is a file texture; null past the end.
    FbxObject* FileTextureUser(int index) const;

    // ---- Members. ----

    void SetUseMipMap(bool on) noexcept { useMipMap_ = on; }
    bool UseMipMap() const noexcept { return useMipMap_; }
    void SetOriginalFormat(bool on) noexcept { originalFormat_ = on; }
    bool OriginalFormat() const noexcept { return originalFormat_; }
    // Null empties it.
    void SetOriginalFilename(const char* text) { originalFilename_ = FbxCharString(text); }
    const char* OriginalFilename() const noexcept { return originalFilename_.Text(); }
    // Mip maps off, original format on, no original file name.
    void ResetMembers();

    // ---- Typed properties. The setters write with the equality check and
    // tell whether the value was written. ----

    bool ImageSequence() const;
    bool SetImageSequence(bool on);
    int ImageSequenceOffset() const;
    bool SetImageSequenceOffset(int offset);
    double FrameRate() const;
    int LastFrame() const;
    int Width() const;
    int Height() const;
    int StartFrame() const;
    bool SetStartFrame(int frame);
    int StopFrame() const;
    bool SetStopFrame(int frame);
    double PlaySpeed() const;
    bool SetPlaySpeed(double speed);
    // Cleared, then filled.
    void Offset(FbxTimeValue& out) const;
    bool SetOffset(const FbxTimeValue& offset);
    bool FreeRunning() const;
    bool SetFreeRunning(bool on);
    bool Loop() const;
    bool SetLoop(bool on);
    int InterlaceMode() const;
    bool SetInterlaceMode(int mode);
    int AccessMode() const;
    bool SetAccessMode(int mode);

private:
    bool useMipMap_ = false;
    bool originalFormat_ = true;
    FbxCharString originalFilename_;
    FbxCharString relativeFileName_;
    FbxPropertyRef properties_[kPropertyCount];
};

}  // namespace rezida
