// A parametric patch surface: a grid of U count × V count control points
// with a basis kind per direction, display steps, closed flags and cap
// flags. The tessellator reads its members directly. Its content block holds
// the members before the geometry base's own content.
#pragma once

#include <cstdint>

#include "geometry/geometry.h"

namespace rezida {

class FbxPatch : public FbxGeometry {
public:
    // Basis kinds of a direction; files name them "Bezier", "BezierQuadric",
    // "Cardinal", "BSpline" and "Linear".
    enum Kind : std::int32_t {
        kBezier = 0,
        kBezierQuadric = 1,
        kCardinal = 2,
        kBSpline = 3,
        kLinear = 4,
    };
    enum : int { kDisplayModeAfterReset = 4 };
    // Bytes of the members in the content block.
    static constexpr int kContentHeaderSize = 34;

    FbxPatch(FbxObjectManager* manager, const char* name) : FbxGeometry(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxPatch* Create(FbxObjectManager* manager, const char* name);
    static FbxPatch* CreateIn(FbxObject* container, const char* name);

    // The other's members, a grid of its size, then what every geometry
    // copies.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    bool InitStorage(FbxObject* cloneSource) override;
    void TearDown(bool recursive) override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kPatch; }
    // The 34 bytes of members (integers little-endian, flags one byte each),
    // then the geometry base's content. False at the first short write.
    bool WriteContent(FbxCallerStream& stream) const override;
    // The same read back: false at the first short read or for counts whose
    // grid cannot be allocated, the members then unchanged; false also when
    // the points read are not the grid's.
    bool ReadContent(FbxCallerStream& stream) override;

    using FbxGeometryBase::AllocateControlPoints;
    // Stores the kinds and U count × V count zero points in place of the
    // old ones, with their counts. Negative counts or a grid too large to
    // count allocate nothing: no points, counts 0.
    void AllocateControlPoints(int uCount, int uKind, int vCount, int vKind);
    void StoreSteps(int uStep, int vStep) noexcept;
    void StoreClosed(bool u, bool v) noexcept;
    void StoreUCaps(bool first, bool second) noexcept;
    void StoreVCaps(bool first, bool second) noexcept;
    void StoreDisplayMode(int mode) noexcept { members_.displayMode = mode; }
    // Every member to its value after reset; the control points stay.
    void ResetData() noexcept { members_ = Members(); }

    int UKind() const noexcept { return members_.uKind; }
    int VKind() const noexcept { return members_.vKind; }
    int UCount() const noexcept { return members_.uCount; }
    int VCount() const noexcept { return members_.vCount; }
    int UStep() const noexcept { return members_.uStep; }
    int VStep() const noexcept { return members_.vStep; }
    bool UClosed() const noexcept { return members_.uClosed; }
    bool VClosed() const noexcept { return members_.vClosed; }
    bool UCappedFirst() const noexcept { return members_.uCap1; }
    bool UCappedSecond() const noexcept { return members_.uCap2; }
    bool VCappedFirst() const noexcept { return members_.vCap1; }
    bool VCappedSecond() const noexcept { return members_.vCap2; }
    int DisplayMode() const noexcept { return members_.displayMode; }

private:
    struct Members {
        std::int32_t uKind = kLinear;
        std::int32_t vKind = kLinear;
        std::int32_t uCount = 0;
        std::int32_t vCount = 0;
        std::int32_t uStep = 0;
        std::int32_t vStep = 0;
        bool uClosed = false;
        bool vClosed = false;
        bool uCap1 = false;
        bool uCap2 = false;
        bool vCap1 = false;
        bool vCap2 = false;
        std::int32_t displayMode = kDisplayModeAfterReset;
    };

    // The point count of a grid; -1 for negative counts or one that does
    // not fit an int.
    static int GridPointCount(int uCount, int vCount);

    Members members_;
};

}  // namespace rezida
