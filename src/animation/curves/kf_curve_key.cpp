/*
 * Packs the tangent data of a key into one flag word and four 32-bit data words, which are read
 * back either as floats or as pairs of signed 16-bit halves. Weights and velocities pass through
 * the fixed-point encoders before they reach a half, and SetAll combines these pieces into a full
 * record. Copies and comparisons work on the flags and words alone, so the reference count stays
 * with the record it belongs to.
 */
#include "animation/curves/kf_curve_key.h"

#include <cmath>
#include <cstring>

namespace rezida {

float KFCurveKeyAttr::FloatWord(int word) const {
    float value;
    std::memcpy(&value, &words[word], sizeof value);
    return value;
}

void KFCurveKeyAttr::SetFloatWord(int word, float value) {
    std::memcpy(&words[word], &value, sizeof value);
}

std::int16_t KFCurveKeyAttr::Half(int word, int side) const {
    const std::uint32_t bits = side == 0 ? (words[word] & 0xFFFFu) : (words[word] >> 16);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
}

void KFCurveKeyAttr::SetHalf(int word, int side, std::int16_t value) {
    // Going through uint16 stops sign extension: -1 becomes 0x0000FFFF, so the OR below cannot
    // spill into the other half. Two weights of 3333 give the word 0x0D050D05.
    const std::uint32_t half = static_cast<std::uint16_t>(value);
    if (side == 0) {
        words[word] = (words[word] & 0xFFFF0000u) | half;
    } else {
        words[word] = (words[word] & 0x0000FFFFu) | (half << 16);
    }
}

bool KFCurveKeyAttr::ContentEquals(const KFCurveKeyAttr& other) const {
    if (flags != other.flags) return false;
    for (int n = 0; n < 4; ++n) {
        // The packed halves of words 2 and 3 go through the same float comparison, so this is not
        // a byte-for-byte test.
        if (FloatWord(n) != other.FloatWord(n)) return false;
    }
    return true;
}

void KFCurveKeyAttr::CopyContentFrom(const KFCurveKeyAttr& other) {
    flags = other.flags;
    std::memcpy(words, other.words, sizeof words);
}

void KFCurveKeyAttr::ResetWeightsForCubic() {
    flags &= ~(WeightedMask | VelocityMask);
    SetHalf(2, 0, kDefaultWeight);
    SetHalf(2, 1, kDefaultWeight);
    words[3] = 0;
}

std::int16_t KFCurveKeyAttr::EncodeWeight(double weight) {
    double clamped = weight;
    // Not-a-number fails both tests; it stores as the smallest weight.
    if (!(clamped >= kMinWeight)) clamped = kMinWeight;
    if (clamped > kMaxWeight) clamped = kMaxWeight;
    // A weight of 0.5 gives 4999.5 and stores 4999; anything above 0.99 stores 9898.
    return static_cast<std::int16_t>(std::trunc(clamped * kFixedScale));
}

std::int16_t KFCurveKeyAttr::EncodeVelocity(double velocity) {
    const double scaled = std::trunc(velocity * kFixedScale);
    if (std::isnan(scaled)) return 0;
    // Out of range velocities are not representable; they wrap as the 16-bit
    // store does, from a saturated 32-bit integer so the conversion stays
    // defined.
    std::int32_t whole;
    if (scaled >= 2147483647.0) {
        whole = 2147483647;
    } else if (scaled <= -2147483648.0) {
        whole = -2147483647 - 1;
    } else {
        whole = static_cast<std::int32_t>(scaled);
    }
    // Keeps the low 16 bits: a velocity of 4.0 scales to 39996, which stores as 39996 - 65536 =
    // -25540.
    return static_cast<std::int16_t>(whole);
}

float KFCurveKeyAttr::DecodeFixed(std::int16_t value) {
    return static_cast<float>(value) / static_cast<float>(kFixedScale);
}

void KFCurveKeyAttr::SetAll(KFCurveKeyAttr& record, std::uint32_t interpolation,
                            std::uint32_t tangentMode, float word0, float word1,
                            std::uint32_t weightedBits, float rightWeight, float nextLeftWeight,
                            float rightVelocity, float nextLeftVelocity) {
    std::uint32_t flags = record.flags;
    // Tested against the record's old interpolation, so it must come before those bits are
    // replaced. A record that was already cubic keeps its velocity bits, as no argument sets them.
    if ((flags & Cubic) == 0 && (interpolation & Cubic) != 0) {
        flags &= ~(WeightedMask | VelocityMask);
    }
    flags = (flags & ~InterpolationMask) | (interpolation & InterpolationMask);
    std::uint32_t tangent = tangentMode & TangentBitsMask;
    // On a constant key bit 0x100 means ConstantNext, so time independence is added only for cubic
    // interpolation.
    if ((interpolation & Cubic) != 0 && (tangentMode & TangeantAuto) != 0) {
        tangent |= GenericTimeIndependent;
    }
    flags = (flags & ~TangentBitsMask) | tangent;
    record.SetFloatWord(1, word1);
    record.SetFloatWord(0, word0);
    flags = (flags & ~WeightedMask) | (weightedBits & WeightedMask);
    record.SetHalf(2, 0, EncodeWeight(rightWeight));
    record.SetHalf(2, 1, EncodeWeight(nextLeftWeight));
    record.SetHalf(3, 0, EncodeVelocity(rightVelocity));
    record.SetHalf(3, 1, EncodeVelocity(nextLeftVelocity));
    flags &= ~ShowMask;
    record.flags = flags;
}

KFCurveKeyRecord KFCurveKeyRecord::DefaultCubic(FbxTimeValue time, float value) {
    KFCurveKeyRecord record;
    record.time = time;
    record.value = value;
    KFCurveKeyAttr attribute;
    attribute.flags = KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantAuto |
                      KFCurveKeyAttr::GenericTimeIndependent;
    attribute.SetHalf(2, 0, KFCurveKeyAttr::kDefaultWeight);
    attribute.SetHalf(2, 1, KFCurveKeyAttr::kDefaultWeight);
    record.flags = attribute.flags;
    std::memcpy(record.words, attribute.words, sizeof record.words);
    return record;
}

// The reference count of the target is left as it was.
void KFCurveKeyRecord::ContentInto(KFCurveKeyAttr& attribute) const {
    attribute.flags = flags;
    std::memcpy(attribute.words, words, sizeof words);
}

}  // namespace rezida
