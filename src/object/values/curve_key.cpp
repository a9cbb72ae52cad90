/*
 * Builds and edits one animation key held as a time, a value, a flag word and four raw 32-bit
 * words. The flags decide how the words are read: when TCB is the sole bit set in the 0x0F00
 * group, they are whole floats; otherwise words 2 and 3 are pairs of 16-bit fixed-point numbers.
 * Changing the tangent bits does not convert the words, so set the tangent type before writing
 * values through SetDataValue. Setters that can make a key cubic call BecomeCubic while the old
 * interpolation bits are still in place.
 */
#include "object/values/curve_key.h"

#include <bit>
#include <cmath>
#include <limits>
#include <new>

#include "foundation/memory/memory_hooks.h"

namespace rezida {

namespace {

using D = FbxCurveKeyData;

// In fixed point these limits become 9899 and 1, so a weight clamped to them never rounds down to
// a stored 0.
constexpr float kMaxWeight = 0.99f;
constexpr float kMinWeight = 0.00010001f;

// value × 9999 as a float product, truncated toward zero. The 16-bit field
// has no room beyond its range: such products keep the nearest end of it,
// and NaN stores 0.
std::int16_t ToFixed(float value) {
    // For example, 0.5 gives 4999.5 and stores 4999, which reads back as about 0.49995; 4.0 gives
    // 39996 and stores 32767. The range tests come before the cast because converting an
    // out-of-range float to an integer is undefined.
    const float product = value * static_cast<float>(D::kFixedScale);
    if (std::isnan(product)) return 0;
    if (product >= 32767.0f) return std::numeric_limits<std::int16_t>::max();
    if (product <= -32768.0f) return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(product);
}

float FromFixed(std::int16_t value) {
    return static_cast<float>(value) / static_cast<float>(D::kFixedScale);
}

float ClampedWeight(float weight) {
    if (weight > kMaxWeight) return kMaxWeight;
    if (weight < kMinWeight) return kMinWeight;
    return weight;
}

// Bits outside the mask are dropped, so callers may pass unfiltered values: flags 0x108 with mask
// 0xE and bits 0x4 become 0x104.
void ReplaceBits(std::uint32_t& flags, std::uint32_t mask, std::uint32_t bits) {
    flags = (flags & ~mask) | (bits & mask);
}

// Writes both halves of words 2 and 3, so whatever those words held before, a TCB bias included,
// is lost. 3333 / 9999 is one third.
void ResetWeightsAndVelocities(D& data) {
    data.SetFixedWord(2, 0, D::kDefaultWeight);
    data.SetFixedWord(2, 1, D::kDefaultWeight);
    data.SetFixedWord(3, 0, 0);
    data.SetFixedWord(3, 1, 0);
}

// A key that turns cubic starts over with plain tangent weights and no
// velocities; one already cubic keeps what it has.
void BecomeCubic(D& data, int interpolation) {
    if ((data.flags & D::kInterpolationMask) == D::kCubic || interpolation != D::kCubic) return;
    data.flags &= ~(D::kWeightMask | D::kVelocityMask);
    ResetWeightsAndVelocities(data);
}

std::uint32_t WithTimeIndependence(const D& data, std::uint32_t tangentBits) {
    // Reads the interpolation already stored in the flags, so callers must set it first. On a
    // cubic key 0x100 becomes 0x2100; on a constant key the same bit selects the constant mode and
    // is returned unchanged.
    if (FbxCurveKeyImpl::kTimeIndependentAutoTangents &&
        (data.flags & D::kInterpolationMask) == D::kCubic && (tangentBits & D::kTangentAuto) != 0) {
        tangentBits |= D::kTimeIndependent;
    }
    return tangentBits;
}

void StoreAutoCubic(D& data, FbxTimeValue time, float value) {
    data.time = time;
    data.value = value;
    BecomeCubic(data, D::kCubic);
    // From zero flags this gives 0x8, and the tangent step below makes it 0x2108.
    data.flags = (data.flags & ~(D::kConstant | D::kLinear)) | D::kCubic;
    ReplaceBits(data.flags, D::kTangentOverridesMask, WithTimeIndependence(data, D::kTangentAuto));
    data.SetFloatWord(0, 0.0f);
    data.SetFloatWord(1, 0.0f);
    data.flags &= ~D::kWeightMask;
    // Repeated here because BecomeCubic leaves the weights and velocities of an already cubic key
    // alone.
    ResetWeightsAndVelocities(data);
    data.flags &= ~D::kVisibilityMask;
}

}  // namespace

float FbxCurveKeyData::FloatWord(int word) const {
    // The bits are reinterpreted, not converted: 1.0f is held as 0x3F800000. The word index must
    // be 0 to 3 and is not checked.
    return std::bit_cast<float>(tangentWords[word]);
}

void FbxCurveKeyData::SetFloatWord(int word, float value) {
    tangentWords[word] = std::bit_cast<std::uint32_t>(value);
}

std::int16_t FbxCurveKeyData::FixedWord(int word, int side) const {
    return static_cast<std::int16_t>(tangentWords[word] >> (side == 0 ? 0 : 16));
}

void FbxCurveKeyData::SetFixedWord(int word, int side, std::int16_t value) {
    const int shift = side == 0 ? 0 : 16;
    // Going through uint16_t stops sign extension from spilling into the other half: -1 on side 0
    // sets only 0x0000FFFF. Two default weights make the word 0x0D050D05.
    tangentWords[word] = (tangentWords[word] & ~(0xffffu << shift)) |
                         (static_cast<std::uint32_t>(static_cast<std::uint16_t>(value)) << shift);
}

FbxCurveKeyImpl::FbxCurveKeyImpl() : FbxCurveKeyImpl(FbxTimeValue()) {}

FbxCurveKeyImpl::FbxCurveKeyImpl(FbxTimeValue time) { StoreAutoCubic(data_, time, 0.0f); }

FbxCurveKeyImpl* FbxCurveKeyImpl::Create() { return FbxNew<FbxCurveKeyImpl>(); }

FbxCurveKeyImpl* FbxCurveKeyImpl::Clone(const FbxCurveKeyImpl* key) {
    if (key == nullptr) return nullptr;
    FbxCurveKeyImpl* copy = Create();
    // Replaces the defaults set by Create with the whole record, flags and raw words included.
    if (copy != nullptr) copy->data_ = key->data_;
    return copy;
}

void FbxCurveKeyImpl::Destroy(FbxCurveKeyImpl* key) { FbxDelete(key); }

void FbxCurveKeyImpl::SetAll(FbxCurveKeyData& data, FbxTimeValue time, float value,
                             int interpolation, int tangentBits, float rightSlope,
                             float nextLeftSlope, int weightBits, float rightWeight,
                             float nextLeftWeight, float rightVelocity, float nextLeftVelocity) {
    data.time = time;
    data.value = value;
    BecomeCubic(data, interpolation);
    // Must follow BecomeCubic, which tests the old interpolation, and precede
    // WithTimeIndependence, which tests the new one.
    ReplaceBits(data.flags, D::kInterpolationMask, static_cast<std::uint32_t>(interpolation));
    ReplaceBits(data.flags, D::kTangentOverridesMask,
                WithTimeIndependence(data, static_cast<std::uint32_t>(tangentBits)));
    data.SetFloatWord(0, rightSlope);
    data.SetFloatWord(1, nextLeftSlope);
    ReplaceBits(data.flags, D::kWeightMask, static_cast<std::uint32_t>(weightBits));
    // A weight of 1.5 is clamped to 0.99 and stored as 9899.
    data.SetFixedWord(2, 0, ToFixed(ClampedWeight(rightWeight)));
    data.SetFixedWord(2, 1, ToFixed(ClampedWeight(nextLeftWeight)));
    data.SetFixedWord(3, 0, ToFixed(rightVelocity));
    data.SetFixedWord(3, 1, ToFixed(nextLeftVelocity));
    data.flags &= ~D::kVisibilityMask;
}

FbxCurveKeyBase& FbxCurveKeyImpl::AssignFrom(const FbxCurveKeyImpl& other) {
    SetTime(other.Time());
    data_ = other.data_;
    return *this;
}

void FbxCurveKeyImpl::ResetAsAutoCubic(FbxTimeValue time, float value) {
    StoreAutoCubic(data_, time, value);
}

void FbxCurveKeyImpl::ResetAsTcb(FbxTimeValue time, float value, float tension, float continuity,
                                 float bias) {
    data_.time = time;
    data_.value = value;
    // Must run before the words are written: on a key that was not cubic it puts default weights
    // into word 2, which would overwrite the bias. The mask below clears constant, linear and the
    // tangent and override bits other than TCB, so flags 0x2104 end as 0x208.
    BecomeCubic(data_, D::kCubic);
    // Cubic, and TCB the only tangent bit.
    data_.flags = (data_.flags & ~0x7D06u) | D::kTangentTcb | D::kCubic;
    data_.SetFloatWord(0, tension);
    data_.SetFloatWord(1, continuity);
    data_.SetFloatWord(2, bias);
    data_.flags &= ~D::kVisibilityMask;
}

int FbxCurveKeyImpl::InterpolationBits() const {
    return static_cast<int>(data_.flags & D::kInterpolationMask);
}

void FbxCurveKeyImpl::SetInterpolationBits(int bits) {
    // The tangent bits stay as they are, so a key made cubic here does not gain the
    // time-independent bit that SetAll and ResetAsAutoCubic add.
    BecomeCubic(data_, bits);
    ReplaceBits(data_.flags, D::kInterpolationMask, static_cast<std::uint32_t>(bits));
}

int FbxCurveKeyImpl::TangentBits(bool withOverrides) const {
    // For flags 0x2108 this gives 0x2100 with overrides and 0x100 without.
    return static_cast<int>(data_.flags &
                            (withOverrides ? D::kTangentOverridesMask : D::kTangentMask));
}

void FbxCurveKeyImpl::SetTangentBits(int bits) {
    ReplaceBits(data_.flags, D::kTangentOverridesMask, static_cast<std::uint32_t>(bits));
}

int FbxCurveKeyImpl::WeightBits() const { return static_cast<int>(data_.flags & D::kWeightMask); }

void FbxCurveKeyImpl::SetWeightBits(int bits, int mask) {
    // Bits 0x3000000 with mask 0x1000000 set the right weight bit and leave the next-left one as
    // it was.
    ReplaceBits(data_.flags, static_cast<std::uint32_t>(mask) & D::kWeightMask,
                static_cast<std::uint32_t>(bits));
}

void FbxCurveKeyImpl::SetWeightKeepingHandle(int index, double weight) {
    if (index != 2 && index != 3) return;
    // The side picks both the half of word 2 and the slope word, 0 or 1.
    const int side = index - 2;
    float capped = static_cast<float>(weight);
    if (capped > kMaxWeight) capped = kMaxWeight;
    std::int16_t stored = ToFixed(capped);
    if (stored < 1) stored = 1;
    // Below about 100 fixed-point steps, truncation is a noticeable share of the weight. A weight
    // of 0.00025 is 2.49975 steps and stores 2, so the ratio is 1.249875 and a slope of 4 becomes
    // 4.9995; slope times steps stays 9.999.
    if (capped < 0.010001f) {
        const double ratio = static_cast<double>(capped) * D::kFixedScale / stored;
        data_.SetFloatWord(side, static_cast<float>(data_.FloatWord(side) * ratio));
    }
    data_.SetFixedWord(2, side, stored);
}

int FbxCurveKeyImpl::VelocityBits() const {
    return static_cast<int>(data_.flags & D::kVelocityMask);
}

void FbxCurveKeyImpl::SetVelocityBits(int bits, int mask) {
    ReplaceBits(data_.flags, static_cast<std::uint32_t>(mask) & D::kVelocityMask,
                static_cast<std::uint32_t>(bits));
}

int FbxCurveKeyImpl::ConstantBit() const {
    return static_cast<int>(data_.flags & D::kConstantNext);
}

void FbxCurveKeyImpl::SetConstantBit(int bit) {
    // The interpolation is not checked, and on a cubic key this same bit switches automatic
    // tangents.
    ReplaceBits(data_.flags, D::kConstantNext, static_cast<std::uint32_t>(bit));
}

// Compares the whole group, so 0x200 together with the break bit 0x800 does not count as TCB, and
// words 2 and 3 are then read as fixed-point pairs.
bool FbxCurveKeyImpl::IsTcb() const { return (data_.flags & D::kTangentMask) == D::kTangentTcb; }

float FbxCurveKeyImpl::DataValue(int index) const {
    if (index < 0 || index > 5) return 0.0f;
    if (IsTcb()) return index < 4 ? data_.FloatWord(index) : 0.0f;
    if (index < 2) return data_.FloatWord(index);
    // Indices 2 and 3 map to word 2, 4 and 5 to word 3, and odd indices take the high half; index
    // 5 is the high half of word 3.
    return FromFixed(data_.FixedWord(index < 4 ? 2 : 3, index % 2));
}

void FbxCurveKeyImpl::SetDataValue(int index, float value) {
    if (index < 0 || index > 5) return;
    if (IsTcb()) {
        if (index < 4) data_.SetFloatWord(index, value);
        return;
    }
    if (index < 2) {
        data_.SetFloatWord(index, value);
    } else if (index < 4) {
        data_.SetFixedWord(2, index % 2, ToFixed(ClampedWeight(value)));
    } else {
        data_.SetFixedWord(3, index % 2, ToFixed(value));
    }
}

void FbxCurveKeyImpl::SetVisibilityBits(int bits) {
    // Takes only 0x100000 and 0x200000 from the argument; the selection bits next to them are
    // kept.
    ReplaceBits(data_.flags, D::kVisibilityMask, static_cast<std::uint32_t>(bits));
}

int FbxCurveKeyImpl::VisibilityBits() const {
    return static_cast<int>(data_.flags & D::kVisibilityMask);
}

void FbxCurveKeyImpl::SetBreakBit(bool broken) {
    if (broken) {
        data_.flags |= D::kTangentBreak;
    } else {
        // Only the flag changes; both stored slopes stay as they were, even if they differ.
        data_.flags &= ~D::kTangentBreak;
    }
}

bool FbxCurveKeyImpl::HasBreak() const { return (data_.flags & D::kTangentBreak) != 0; }

}  // namespace rezida
