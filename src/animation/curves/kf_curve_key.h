// The records a key curve is made of: one key, the attribute record that keys
// share, a key handed out by value, one side of a key's tangent, the
// extrapolation modes and the pending-change record handed to listeners.
#pragma once

#include <cstdint>

#include "foundation/time/time_value.h"

namespace rezida {

// The tangent data of a key, shared by reference count between keys whose
// tangent settings are equal. The record of key i describes key i's right
// tangent and, through its next-left halves, key i+1's left tangent.
//
// Data words (the layout of "KeyAttrDataFloat" in files):
//   word 0  RightSlope, RightAuto or TCBTension (a float)
//   word 1  NextLeftSlope, NextLeftAuto or TCBContinuity (a float)
//   word 2  TCBBias (a float) or two int16: RightWeight, NextLeftWeight
//   word 3  two int16: RightVelocity, NextLeftVelocity
// The first int16 of a pair sits in the low 16 bits, which come first in
// little-endian memory and in files. Weights and velocities hold x * 9999
// truncated.
struct KFCurveKeyAttr {
    enum Flag : std::uint32_t {
        Constant = 0x2,
        Linear = 0x4,
        Cubic = 0x8,
        InterpolationMask = 0xE,
        // On a constant key: the segment holds the next key's value.
        ConstantNext = 0x100,
        TangeantAuto = 0x100,
        TangeantTCB = 0x200,
        TangeantUser = 0x400,
        GenericBreak = 0x800,
        TangentModeMask = 0xF00,
        GenericClamp = 0x1000,
        GenericTimeIndependent = 0x2000,
        // Both bits: the monotone clamp.
        GenericClampProgressive = 0x6000,
        ContinuityMask = 0x7000,
        TangentBitsMask = 0x7F00,
        Selected = 0x10000,
        SelectLeft = 0x20000,
        SelectRight = 0x40000,
        Marked4Manipulation = 0x80000,
        TangeantShowLeft = 0x100000,
        TangeantShowRight = 0x200000,
        ShowMask = 0x300000,
        WeightedRight = 0x1000000,
        WeightedNextLeft = 0x2000000,
        WeightedMask = 0x3000000,
        VelocityRight = 0x10000000,
        VelocityNextLeft = 0x20000000,
        VelocityMask = 0x30000000,
    };
    // Weights and velocities count only on cubic keys with one of these
    // tangent bits, that is, not on pure TCB keys.
    static constexpr std::uint32_t kWeightableModes = 0xD00;
    static constexpr int kFixedScale = 9999;
    static constexpr std::int16_t kDefaultWeight = 3333;
    static constexpr float kMinWeight = 0.00010001f;
    static constexpr float kMaxWeight = 0.99f;
    // Data-word indices of KFCurve::SetDataWordAt: 0 and 1 the two floats,
    // 2 to 5 the int16 halves.
    enum DataIndex {
        RightSlope = 0,
        NextLeftSlope = 1,
        RightWeight = 2,
        NextLeftWeight = 3,
        RightVelocity = 4,
        NextLeftVelocity = 5,
    };

    std::uint32_t Interpolation() const { return flags & InterpolationMask; }
    std::uint32_t TangentMode() const { return flags & TangentModeMask; }
    bool IsCubic() const { return (flags & Cubic) != 0; }
    bool IsTcb() const { return TangentMode() == TangeantTCB; }
    // Cubic with the auto bit (plain or broken auto).
    bool IsAutoCubic() const { return IsCubic() && (flags & TangeantAuto) != 0; }
    // A tangent mode (flags & 0xF00) that is automatic, or user-set, plain or
    // broken.
    static bool IsAutoTangent(std::uint32_t mode) {
        return mode == TangeantAuto || mode == (TangeantAuto | GenericBreak);
    }
    static bool IsUserTangent(std::uint32_t mode) {
        return mode == TangeantUser || mode == (TangeantUser | GenericBreak);
    }
    // What a record that becomes cubic starts from: no weighted or velocity
    // bits, weights 3333 and zero velocities. The interpolation bits are the
    // caller's.
    void ResetWeightsForCubic();

    float FloatWord(int word) const;
    void SetFloatWord(int word, float value);
    // The int16 half of word 2 (weights) or 3 (velocities); side 0 is the
    // right half, 1 the next-left one.
    std::int16_t Half(int word, int side) const;
    void SetHalf(int word, int side, std::int16_t value);

    // Same flags, and each data word equal as a single-precision number (so a
    // NaN word never matches and +0 matches -0). The reference count does not
    // take part.
    bool ContentEquals(const KFCurveKeyAttr& other) const;
    // Copies the flags and data words, not the reference count.
    void CopyContentFrom(const KFCurveKeyAttr& other);

    // Fills a record from key settings, starting from its current flag word
    // and zero words: the interpolation's bits, the tangent bits (plus time
    // independence on an auto cubic key), words 0 and 1, the weighted bits,
    // the two weights (clamped) and velocities (not clamped); becoming cubic
    // resets the weighted and velocity bits; the show bits are cleared.
    static void SetAll(KFCurveKeyAttr& record, std::uint32_t interpolation,
                       std::uint32_t tangentMode, float word0, float word1,
                       std::uint32_t weightedBits, float rightWeight, float nextLeftWeight,
                       float rightVelocity, float nextLeftVelocity);
    // The fixed-point forms: a weight clamped to [0.00010001, 0.99] then
    // scaled; a velocity scaled without clamping (values beyond +-3.2767
    // wrap as a 16-bit integer does; not-a-number stores 0).
    static std::int16_t EncodeWeight(double weight);
    static std::int16_t EncodeVelocity(double velocity);
    static float DecodeFixed(std::int16_t value);

    std::uint32_t flags = 0;
    std::uint32_t words[4] = {};
    std::int32_t referenceCount = 0;
};

// One key: its time, its (possibly shared) attribute and its value. Keys of
// a curve stay in strictly increasing time order, except that the append
// operations accept a key at the last key's own time.
struct KFCurveKey {
    FbxTimeValue time;
    KFCurveKeyAttr* attribute;
    float value;
};

// A key by value: time, value, flag word and the four data words.
struct KFCurveKeyRecord {
    FbxTimeValue time;
    float value = 0.0f;
    std::uint32_t flags = 0;
    std::uint32_t words[4] = {};

    // Flags 0x2108 (cubic, automatic, time-independent), slopes 0, weights
    // 3333, velocities 0: the contents of the stores' default attribute.
    static KFCurveKeyRecord DefaultCubic(FbxTimeValue time, float value);
    void ContentInto(KFCurveKeyAttr& attribute) const;
};

// One side of a key's tangent.
struct KFCurveTangentInfo {
    float derivative = 0.0f;
    float weight = 1.0f / 3.0f;
    float velocity = 0.0f;
    float autoParameter = 0.0f;
    bool weighted = false;
    bool velocityOn = false;
};

enum KFCurveExtrapolationMode : std::int32_t {
    ExtrapolationNone = 0,  // what a file's unknown letter gives
    ExtrapolationConstant = 1,
    ExtrapolationRepetition = 2,
    ExtrapolationMirrorRepetition = 3,
    ExtrapolationKeepSlope = 4,
};

// The changes recorded and not yet handed to the listeners.
struct KFCurveChangeRecord {
    std::int32_t events = 0;
    std::int32_t firstIndex = -1;  // a whole-curve change records -1
    std::int32_t lastIndex = -1;
    std::int32_t count = 0;

    void Reset() { *this = KFCurveChangeRecord{}; }
};

// The change events of KFCurve::NotifyChange; bit 0x10 marks key changes.
enum KFCurveEvent : std::int32_t {
    KFCurveEventDefaultValue = 0x0001,
    KFCurveEventKeyFlag = 0x0010,
    KFCurveEventSelection = 0x0100,
    KFCurveEventDestroyed = 0x0200,
    KFCurveEventKeyAdded = 0x0810,
    KFCurveEventKeyRemoved = 0x1010,
    KFCurveEventKeyValue = 0x2010,
    KFCurveEventKeyTime = 0x4010,
    KFCurveEventKeyData = 0x8010,
    KFCurveEventKeyReplaced = 0xE010,
};

}  // namespace rezida
