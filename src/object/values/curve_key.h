// One key of an animation curve as a stand-alone object: what a curve hands
// to its callers and takes to add a key. The key-curve engine keeps its keys
// in its own packed form; animation curves make, copy and free these objects
// only through the key factory (FbxCurveKeyImpl::Create, Clone and Destroy),
// which the animation library installs as the curve class's key-data
// allocator, copier and releaser from the registration step it binds to
// FbxAnimCurveKFCurve (FbxClassTable::Bind). The first manager of the process
// runs that step before any curve exists; the factory stays installed.
#pragma once

#include <cstdint>

#include "foundation/time/time_value.h"

namespace rezida {

// The key data record. The four tangent data words have the layout of the
// engine's key attribute data ("KeyAttrDataFloat" in files), so a key moves
// between the two forms by copying words:
//   word 0  right slope (TCB: tension), a float
//   word 1  next-left slope (TCB: continuity), a float
//   word 2  right and next-left weight as 16-bit fixed point (TCB: the bias,
//           a float)
//   word 3  right and next-left velocity as 16-bit fixed point
// A fixed-point pair keeps the right value in the low 16 bits, which come
// first in little-endian memory and in files. Fixed point stores value × 9999
// truncated toward zero.
struct FbxCurveKeyData {
    // Flag bits; the words are those a curve written as text spells.
    enum Flag : std::uint32_t {
        kConstant = 0x2,
        kLinear = 0x4,
        kCubic = 0x8,
        kInterpolationMask = 0xE,
        // On a cubic key automatic tangents; on a constant key the constant
        // mode ("ConstantNext" when set).
        kTangentAuto = 0x100,
        kConstantNext = 0x100,
        kTangentTcb = 0x200,
        kTangentUser = 0x400,
        kTangentBreak = 0x800,
        kTangentMask = 0x0F00,
        kClamp = 0x1000,
        kTimeIndependent = 0x2000,
        kClampProgressive = 0x4000,
        kTangentOverridesMask = 0x7F00,
        kSelectLeft = 0x20000,
        kSelectRight = 0x40000,
        kMarkedForManipulation = 0x80000,
        kShowLeft = 0x100000,
        kShowRight = 0x200000,
        kVisibilityMask = 0x300000,
        kWeightedRight = 0x1000000,
        kWeightedNextLeft = 0x2000000,
        kWeightMask = 0x3000000,
        kVelocityRight = 0x10000000,
        kVelocityNextLeft = 0x20000000,
        kVelocityMask = 0x30000000,
    };
    static constexpr int kFixedScale = 9999;
    static constexpr std::int16_t kDefaultWeight = 3333;

    float FloatWord(int word) const;
    void SetFloatWord(int word, float value);
    // side 0 is the right value, 1 the next-left one.
    std::int16_t FixedWord(int word, int side) const;
    void SetFixedWord(int word, int side, std::int16_t value);

    FbxTimeValue time;
    float value = 0.0f;
    std::uint32_t flags = 0;
    std::uint32_t tangentWords[4] = {};
};

class FbxCurveKeyImpl;

// The interface of a key object.
class FbxCurveKeyBase {
public:
    virtual ~FbxCurveKeyBase() = default;

    virtual FbxCurveKeyBase& AssignFrom(const FbxCurveKeyImpl& other) = 0;
    virtual void ResetAsAutoCubic(FbxTimeValue time, float value) = 0;
    virtual void ResetAsTcb(FbxTimeValue time, float value, float tension, float continuity,
                            float bias) = 0;
    virtual float KeyValue() const = 0;
    virtual void SetKeyValue(float value) = 0;
    virtual int InterpolationBits() const = 0;
    virtual void SetInterpolationBits(int bits) = 0;
    virtual int TangentBits(bool withOverrides) const = 0;
    virtual void SetTangentBits(int bits) = 0;
    virtual int WeightBits() const = 0;
    virtual void SetWeightBits(int bits, int mask) = 0;
    virtual void SetWeightKeepingHandle(int index, double weight) = 0;
    virtual int VelocityBits() const = 0;
    virtual void SetVelocityBits(int bits, int mask) = 0;
    virtual int ConstantBit() const = 0;
    virtual void SetConstantBit(int bit) = 0;
    virtual float DataValue(int index) const = 0;
    virtual void SetDataValue(int index, float value) = 0;
    virtual void SetVisibilityBits(int bits) = 0;
    virtual int VisibilityBits() const = 0;
    virtual void SetBreakBit(bool broken) = 0;
    virtual bool HasBreak() const = 0;

protected:
    FbxCurveKeyBase() = default;
    FbxCurveKeyBase(const FbxCurveKeyBase&) = default;
    FbxCurveKeyBase& operator=(const FbxCurveKeyBase&) = default;
};

class FbxCurveKeyImpl final : public FbxCurveKeyBase {
public:
    // Automatic tangents of cubic keys are made independent of the key
    // spacing: the process-wide rule shared with the key-curve engine, which
    // applies it when it builds keys.
    static constexpr bool kTimeIndependentAutoTangents = true;

    // The new key: time 0 (or the given time), value 0, cubic with automatic
    // time-independent tangents, slopes 0, weights one third, velocities 0.
    FbxCurveKeyImpl();
    explicit FbxCurveKeyImpl(FbxTimeValue time);

    // The key factory. Create and Clone give null when the memory hooks fail;
    // Clone copies every field with no rule applied (null for a null key);
    // Destroy accepts null.
    static FbxCurveKeyImpl* Create();
    static FbxCurveKeyImpl* Clone(const FbxCurveKeyImpl* key);
    static void Destroy(FbxCurveKeyImpl* key);

    // Sets a bare key record in one call, as the engine and the curve
    // filters do: interpolation (becoming cubic resets weights and
    // velocities), tangent bits (with the time-independence rule), slopes,
    // weight bits, weights (clamped to [0.00010001, 0.99]) and velocities;
    // the visibility bits are cleared.
    static void SetAll(FbxCurveKeyData& data, FbxTimeValue time, float value, int interpolation,
                       int tangentBits, float rightSlope, float nextLeftSlope, int weightBits,
                       float rightWeight, float nextLeftWeight, float rightVelocity,
                       float nextLeftVelocity);

    FbxCurveKeyBase& AssignFrom(const FbxCurveKeyImpl& other) override;
    void ResetAsAutoCubic(FbxTimeValue time, float value) override;
    void ResetAsTcb(FbxTimeValue time, float value, float tension, float continuity,
                    float bias) override;
    float KeyValue() const override { return data_.value; }
    void SetKeyValue(float value) override { data_.value = value; }
    int InterpolationBits() const override;
    // Becoming cubic (an argument of exactly 8 on a key that was not cubic)
    // drops the weight and velocity bits and resets weights and velocities.
    void SetInterpolationBits(int bits) override;
    int TangentBits(bool withOverrides) const override;
    // Stores the tangent and override bits as given, adding nothing.
    void SetTangentBits(int bits) override;
    int WeightBits() const override;
    // Only the weight bits inside the mask take the argument's values.
    void SetWeightBits(int bits, int mask) override;
    // Index 2 (right) or 3 (next-left): stores the weight, capped at 0.99 and
    // at least 1/9999; a weight below 0.010001 rescales the slope of its side
    // so that slope × stored weight keeps the handle where the unrounded
    // weight put it. Other indices do nothing.
    void SetWeightKeepingHandle(int index, double weight) override;
    int VelocityBits() const override;
    void SetVelocityBits(int bits, int mask) override;
    int ConstantBit() const override;
    void SetConstantBit(int bit) override;
    // Non-TCB keys: 0 and 1 the slopes, 2 and 3 the weights, 4 and 5 the
    // velocities. TCB keys: the float of word `index` (0 tension, 1
    // continuity, 2 bias). Any other index reads 0 and writes nothing.
    float DataValue(int index) const override;
    // Weights are clamped to [0.00010001, 0.99]; velocities are not.
    void SetDataValue(int index, float value) override;
    void SetVisibilityBits(int bits) override;
    int VisibilityBits() const override;
    void SetBreakBit(bool broken) override;
    bool HasBreak() const override;
    virtual FbxTimeValue Time() const { return data_.time; }
    virtual void SetTime(FbxTimeValue time) { data_.time = time; }

    const FbxCurveKeyData& Data() const { return data_; }
    FbxCurveKeyData& Data() { return data_; }

private:
    bool IsTcb() const;

    FbxCurveKeyData data_;
};

}  // namespace rezida
