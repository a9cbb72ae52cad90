// The fields of a key curve in FBX files: the key arrays of the current form
// ("KeyVer" 4007 and later), the "Key" list of older files with the
// conversions of the oldest versions, and the writing of both forms.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "animation/curves/kf_curve.h"
#include "animation/curves/kf_curve_math.h"
#include "animation/curves/kf_curve_stores.h"
#include "fileio/codec/file_codec.h"
#include "foundation/strings/char_string.h"

namespace rezida {

using kfcurve_math::SecondsBetween;

namespace {

// Moves a key curve between memory and its FBX fields. ReadCurve empties the curve, takes the
// default value and then goes by the "KeyVer" number: from this version on ReadKeyArrays fills the
// keys from parallel arrays, below it ReadKeyList takes them one by one from a flat list. Both
// note the indexes of unusable keys in a list that ReadCurve removes before ConvertOldVersions
// reworks the tangents of files below 4000. WriteCurveV6 splits at the same number, so the two
// directions must change together. Keys share attribute records, which is why a change meant for
// one key goes through OwnAttribute.
constexpr int kArrayFormVersion = 4007;

// Leaves a cubic record as it is, weights included. For another kind the weights are reset first,
// and then just the interpolation bits are replaced; the other flags stay.
void MakeCubic(KFCurveKeyAttr& record) {
    if (record.IsCubic()) return;
    record.ResetWeightsForCubic();
    record.flags = (record.flags & ~KFCurveKeyAttr::InterpolationMask) | KFCurveKeyAttr::Cubic;
}

// Replaces the bits under TangentBitsMask and no others: stray bits in the argument are dropped,
// and flags outside the mask, such as the interpolation, survive.
void SetTangentBits(KFCurveKeyAttr& record, std::uint32_t bits) {
    record.flags = (record.flags & ~KFCurveKeyAttr::TangentBitsMask) |
                   (bits & KFCurveKeyAttr::TangentBitsMask);
}

// Same method as SetTangentBits but under TangentModeMask, so flags outside that mask keep their
// state when the conversion changes a key's mode.
void SetModeBits(KFCurveKeyAttr& record, std::uint32_t mode) {
    record.flags = (record.flags & ~KFCurveKeyAttr::TangentModeMask) |
                   (mode & KFCurveKeyAttr::TangentModeMask);
}

// Gives the letter for the "Type" field. WriteCurveV6 skips ExtrapolationNone before it calls
// this, so that mode does not reach the '0' branch from there.
char ExtrapolationLetter(KFCurveExtrapolationMode mode) {
    switch (mode) {
        case ExtrapolationConstant: return 'C';
        case ExtrapolationRepetition: return 'R';
        case ExtrapolationMirrorRepetition: return 'M';
        case ExtrapolationKeepSlope: return 'K';
        default: return '0';
    }
}

float ReadFloat(FbxFileCodec& codec) { return static_cast<float>(codec.ReadNextDouble()); }

}  // namespace

// ---------------------------------------------------------------------------
// Reading

bool KFCurve::ReadFromBlock(FbxFileCodec& codec, bool defaultOnly, bool withColor) {
    // A missing "Default" field returns false with the curve untouched. The field opened here is
    // closed inside ReadCurve, so no EndField belongs in this method.
    if (!codec.BeginField("Default")) return false;
    return ReadCurve(codec, defaultOnly, withColor);
}

// Reads into the given curve after clearing its keys, or into a new one when the pointer is null;
// the caller gets the curve back either way. A null result means that the "Default" field was
// missing or that no curve could be created.
KFCurve* KFCurve::ReadKeyCurveInto(FbxFileCodec& codec, KFCurve* curve, bool defaultOnly,
                                   bool withColor) {
    if (!codec.BeginField("Default")) return nullptr;
    if (curve != nullptr) {
        curve->ClearKeys();
    } else {
        curve = Create();
        if (curve == nullptr) {
            // ReadCurve normally closes the "Default" field. It does not run on this path, so the
            // field has to be closed here to keep the codec's nesting in step.
            codec.EndField();
            return nullptr;
        }
    }
    curve->ReadCurve(codec, defaultOnly, withColor);
    return curve;
}

KFCurve* KFCurve::ReadKeyCurve(FbxFileCodec& codec, bool defaultOnly, bool withColor) {
    return ReadKeyCurveInto(codec, nullptr, defaultOnly, withColor);
}

// Needs the "Default" field to be open already and closes it once the value is read. The old
// content is gone from the start, so a field that is absent leaves its part of the curve empty
// rather than as it was before.
bool KFCurve::ReadCurve(FbxFileCodec& codec, bool defaultOnly, bool withColor) {
    // Every change made while reading is held back: listeners learn nothing
    // of a read but, with default-only, the new default value at the next
    // flush. The outer bracket keeps inner edits from sending.
    const int depth = batchDepth_;
    ModifyBegin();
    // Taken before the storage goes, because the second removal notice below carries the old
    // number of keys.
    const int oldCount = keyCount_;
    ClearValueMemo();
    // The keys hold the pointers to the attribute records, so the records are let go before the
    // blocks with the keys are freed.
    DropAttributes();
    FreeAllStorage();
    NotifyChange(KFCurveEventKeyRemoved, 0);
    NotifyChange(KFCurveEventKeyRemoved, oldCount);
    defaultValue_ = static_cast<float>(codec.ReadNextDouble());
    NotifyChange(KFCurveEventDefaultValue, -1);
    codec.EndField();
    if (defaultOnly) {
        // Leaves without ModifyEnd: setting the depth back closes the bracket while the noted
        // change of the default value stays pending.
        batchDepth_ = depth;
        return true;
    }

    // A file without the field counts as version 0: it takes the list form and, if it has keys,
    // the conversion for versions below 4000.
    const int version = codec.ReadIntField("KeyVer", 0);
    FbxDynArray<int> bad;
    if (version < kArrayFormVersion) {
        const int keyCount = codec.ReadIntField("KeyCount", 0);
        if (keyCount != 0) {
            if (codec.BeginField("Key")) {
                ReadKeyList(codec, version, keyCount, bad);
                codec.EndField();
            }
            ReadExtrapolation(&codec);
        }
    } else {
        ReadKeyArrays(codec, version, bad);
    }
    if (withColor && codec.BeginField("Color")) {
        for (float& component : color_) component = ReadFloat(codec);
        codec.EndField();
    }
    // Removal waits until all keys are read, since the noted indexes refer to the curve as read.
    // It also has to come before the conversion, which divides by the time between neighbouring
    // keys.
    RemoveKeys(bad.Data(), bad.Count());
    // ConvertOldVersions starts from the last key, so it needs at least one to be left after the
    // removal.
    if (version < 4000 && keyCount_ > 0) ConvertOldVersions();

    // The pending changes are thrown away before the bracket closes; the other way round ModifyEnd
    // would find them and could send them.
    DiscardPendingChanges();
    ModifyEnd();
    batchDepth_ = depth;
    SetImmediateNotify(true);
    // Conversion and removal can leave neighbours with equal content in separate records, which
    // are joined here. With a single key the upper bound would be -1, hence the test.
    if (keyCount_ > 1) MergeEqualAttributes(0, keyCount_ - 2);
    return true;
}

// "KeyTime" alone decides how many keys there are; the other arrays only fill in keys that exist.
// Arrays of the wrong length are tolerated: surplus entries are ignored and keys without an entry
// keep a default.
void KFCurve::ReadKeyArrays(FbxFileCodec& codec, int version, FbxDynArray<int>& bad) {
    int count = 0;
    if (codec.BeginField("KeyTime")) {
        const std::int64_t* times = codec.ReadNextInt64Array(&count);
        if (!ReserveKeysUnlessLocked(count, false)) {
            // Keys can only go where blocks could be had.
            count = std::min(count, (lastBlock_ + 1) * kKeysPerBlock);
        }
        for (int i = 0; i < count; ++i) {
            // Each key is fully set here, because the arrays that follow may be shorter than
            // "KeyTime". A key past the end of the value array keeps 0, and the null attribute is
            // replaced when the runs are handed out.
            KFCurveKey& key = KeyAt(i);
            key.time = FbxTimeValue(times[i]);
            key.value = 0.0f;
            key.attribute = nullptr;
        }
        keyCount_ = count;
        codec.ReleaseFieldArray(times);
        codec.EndField();
    }
    // Without times there is nothing for the other arrays to describe, so they are not read, and
    // neither is the extrapolation.
    if (keyCount_ == 0) return;

    // The double array is looked for only if there is no float array; its values are narrowed, as
    // keys store floats.
    if (codec.BeginField("KeyValueFloat")) {
        int n = 0;
        const float* values = codec.ReadNextFloatArray(&n);
        for (int i = 0; i < std::min(n, keyCount_); ++i) KeyAt(i).value = values[i];
        codec.ReleaseFieldArray(values);
        codec.EndField();
    } else if (codec.BeginField("KeyValueDouble")) {
        int n = 0;
        const double* values = codec.ReadNextDoubleArray(&n);
        for (int i = 0; i < std::min(n, keyCount_); ++i) {
            KeyAt(i).value = static_cast<float>(values[i]);
        }
        codec.ReleaseFieldArray(values);
        codec.EndField();
    }

    // The three attribute arrays are copied out before their fields end.
    FbxDynArray<std::uint32_t> flags;
    // Held as integers even when the codec delivers floats. Some words hold two packed halves
    // instead of a number, so the bits must be carried over without a numeric conversion.
    FbxDynArray<std::uint32_t> words;
    FbxDynArray<std::int32_t> runs;
    // One routine serves all three element types: the codec's read method comes in as a member
    // pointer. The codec's array is released and the field closed even if nothing was copied, so
    // the next field can be opened.
    auto copyArray = [&](const char* name, auto& into, auto read) {
        if (!codec.BeginField(name)) return;
        int n = 0;
        const auto* data = (codec.*read)(&n);
        // A failed copy leaves the array empty: the keys it would have
        // described get the default attribute below.
        // An array of another element type reads as empty, with no data.
        if (n > 0 && data != nullptr && into.Resize(n)) {
            std::memcpy(into.Data(), data, sizeof(*data) * static_cast<std::size_t>(n));
        }
        codec.ReleaseFieldArray(data);
        codec.EndField();
    };
    copyArray("KeyAttrFlags", flags, &FbxFileCodec::ReadNextUIntArray);
    // Has to make the same choice as WriteKeysV6: floats in binary files and in version 4007,
    // unsigned integers in text files of later versions.
    if (codec.IsBinary() || version == kArrayFormVersion) {
        copyArray("KeyAttrDataFloat", words, &FbxFileCodec::ReadNextFloatArray);
    } else {
        copyArray("KeyAttrDataFloat", words, &FbxFileCodec::ReadNextUIntArray);
    }
    copyArray("KeyAttrRefCount", runs, &FbxFileCodec::ReadNextIntArray);

    // Attribute i serves the next runs[i] keys. Records are made only for
    // runs that reach a key, so a file cannot make more records than keys.
    int next = 0;
    // An attribute needs both its flags and a run length, so the shorter array sets the number
    // that can be used.
    const int attributes = std::min(flags.Count(), runs.Count());
    for (int a = 0; a < attributes && next < keyCount_; ++a) {
        // A negative length counts as zero and a long one is cut to the keys still left. With 5
        // keys and runs of 3, -1 and 4, the first serves keys 0 to 2, the second is skipped and
        // the third is cut to 2 for keys 3 and 4.
        const int length = std::min(std::max(runs[a], 0), keyCount_ - next);
        if (length == 0) continue;
        KFCurveKeyAttr* record = NewAttribute();
        if (record != nullptr) {
            record->flags = flags[a];
            // Each attribute owns four words, so number 2 needs indexes 8 to 11 and is copied only
            // if there are at least 12. The sum is done in 64 bits because a large index times
            // four could overflow an int.
            if (static_cast<std::int64_t>(a) * 4 + 3 < words.Count()) {
                std::memcpy(record->words, &words[a * 4], sizeof record->words);
            }
            // The whole run is counted in one step, so the loop below must not call HoldAttribute
            // for these keys as well.
            record->referenceCount = length;
        }
        for (int k = 0; k < length; ++k) KeyAt(next + k).attribute = record;
        next += length;
    }
    // Keys the runs do not reach (a damaged file) take the default attribute.
    KFCurveKeyAttr* defaultRecord = DefaultAttribute();
    for (; next < keyCount_; ++next) {
        KeyAt(next).attribute = defaultRecord;
        HoldAttribute(defaultRecord);
    }
    // A key not after the one kept before it (a damaged file) would make a
    // segment of no length: it goes with the other bad keys.
    for (int i = 1, kept = 0; i < keyCount_; ++i) {
        // Compares with the last kept key, not with the direct neighbour. For times 10, 30, 20,
        // 25, 40 both 20 and 25 are noted, since neither is after 30; 40 is kept.
        if (KeyAt(i).time <= KeyAt(kept).time) {
            (void)bad.Append(i);
        } else {
            kept = i;
        }
    }
    ReadExtrapolation(&codec);
}

// Each key is a time, a value and a letter, followed by whatever that letter and the version call
// for. A bad key still takes its place in the curve and only its index is noted, so the keys after
// it can be read and numbered as usual. Reading stops at the announced count or when the field
// runs out of values, whichever comes first.
void KFCurve::ReadKeyList(FbxFileCodec& codec, int version, int keyCount, FbxDynArray<int>& bad) {
    const bool binary = codec.IsBinary();
    // The first value of the field is a time, so its type tells what a time looks like in this
    // file. Binary reading uses it to find the start of the next key after one that was not read
    // to its end.
    const char timeType = codec.NextValueType();
    // Each key takes at least one value: the field bounds the room to make.
    (void)ReserveKeysUnlessLocked(std::min(keyCount, codec.RemainingValueCount()), false);
    char previousLetter = 0;
    for (int read = 0; read < keyCount && codec.RemainingValueCount() > 0; ++read) {
        const int i = keyCount_;
        // The room made above nearly always holds the key: then making room
        // would only forget the value memo, as it does here.
        if ((lastBlock_ + 1) * kKeysPerBlock > i) {
            if (!StorageLocked()) ClearValueMemo();
        } else if (!ReserveKeysUnlessLocked(i + 1, false)) {
            break;
        }
        // Several values of a segment's far end are stored in the record of the key that starts
        // the segment, so reading a key may have to change the one before it. That change goes
        // through OwnAttribute because the record may be shared with earlier keys.
        const int prev = i - 1;
        auto previous = [&]() -> KFCurveKeyAttr* {
            return prev >= 0 ? OwnAttribute(prev) : nullptr;
        };
        // Looks at the flags without OwnAttribute, so a mere test does not give the previous key a
        // record of its own. The first key has no predecessor and sees 0.
        auto previousFlags = [&]() -> std::uint32_t { return prev >= 0 ? Attr(prev).flags : 0; };
        bool isBad = false;

        // 1. Time.
        FbxTimeValue time;
        if (binary) {
            int remaining = codec.RemainingValueCount();
            while (remaining > 0 && codec.NextValueType() != timeType) {
                (void)codec.ReadNextTime();
                // If a read does not lower the number of values left, the loop stops; otherwise it
                // could go on forever at the same value.
                const int left = codec.RemainingValueCount();
                if (left >= remaining) break;
                remaining = left;
            }
            if (codec.NextValueType() != timeType || codec.RemainingValueCount() == 0) {
                isBad = true;
                time = FbxTimeValue(std::numeric_limits<std::int64_t>::max());
            } else {
                time = codec.ReadNextTime();
            }
        } else {
            time = codec.ReadNextTime();
        }
        // The smallest tick count is not accepted as a key time.
        if (time.Ticks() == std::numeric_limits<std::int64_t>::min()) isBad = true;

        // 2. Value.
        float value = 0.0f;
        // A value of the wrong type is not consumed. The key gets 0 and is noted as bad, and the
        // search for a time at the start of the next key skips what was left.
        if (binary && codec.NextValueType() != 'D' && codec.NextValueType() != 'F') {
            isBad = true;
        } else {
            value = ReadFloat(codec);
        }

        // The key joins the curve with a scratch attribute, so that the
        // derivative queries can look at it while its values are read.
        KFCurveKeyAttr scratch;
        // This record lives on the stack and the key points to it until the sharing step below.
        // Code added in between must not leave the loop pass early, or the key would keep a
        // pointer to a dead object.
        scratch.SetHalf(2, 0, KFCurveKeyAttr::kDefaultWeight);
        scratch.SetHalf(2, 1, KFCurveKeyAttr::kDefaultWeight);
        // Stands for the one key that points to this record while it is being read.
        scratch.referenceCount = 1;
        {
            KFCurveKey& key = KeyAt(i);
            key.time = time;
            key.value = value;
            key.attribute = &scratch;
        }
        ++keyCount_;

        // 3. Interpolation letter.
        char letter = 0;
        // On a type mismatch the letter stays 0, which no case of the switch accepts, so nothing
        // more is read for this key.
        if (binary && codec.NextValueType() != 'C') {
            isBad = true;
        } else {
            letter = codec.ReadNextByte();
        }
        // Reads one letter and then a number for each side whose bit it sets, right before left.
        // 'a' sets WeightedMask, 'r' and 'l' one side each, and any other letter sets none and
        // reads no number.
        auto readWeights = [&] {
            const char w = codec.ReadNextByte();
            std::uint32_t bits = 0;
            if (w == 'a') bits = KFCurveKeyAttr::WeightedMask;
            if (w == 'r') bits = KFCurveKeyAttr::WeightedRight;
            if (w == 'l') bits = KFCurveKeyAttr::WeightedNextLeft;
            scratch.flags |= bits;
            if ((bits & KFCurveKeyAttr::WeightedRight) != 0) {
                scratch.SetHalf(2, 0, KFCurveKeyAttr::EncodeWeight(codec.ReadNextDouble()));
            }
            if ((bits & KFCurveKeyAttr::WeightedNextLeft) != 0) {
                scratch.SetHalf(2, 1, KFCurveKeyAttr::EncodeWeight(codec.ReadNextDouble()));
            }
        };
        // Letters 'b' and 'i' exist from 4006 on; in a 4005 file they make the key bad, like any
        // unknown letter. The bits replace what was under ContinuityMask instead of adding to it.
        auto readContinuity = [&] {
            const char c = codec.ReadNextByte();
            std::uint32_t bits = 0;
            if (c == 'c') {
                bits = KFCurveKeyAttr::GenericClamp;
            } else if (c == 'n') {
                bits = 0;
            } else if (version >= 4006 && c == 'b') {
                bits = KFCurveKeyAttr::GenericClamp | KFCurveKeyAttr::GenericTimeIndependent;
            } else if (version >= 4006 && c == 'i') {
                bits = KFCurveKeyAttr::GenericTimeIndependent;
            } else {
                isBad = true;
            }
            scratch.flags = (scratch.flags & ~KFCurveKeyAttr::ContinuityMask) | bits;
        };
        // The weight on the left of the key being read sits in the previous record, as its
        // next-left half. It is put back to the default there; files before 4002 are left alone.
        auto dropPreviousLeftWeight = [&] {
            if (version < 4002) return;
            if (KFCurveKeyAttr* p = previous()) {
                p->flags &= ~KFCurveKeyAttr::WeightedNextLeft;
                p->SetHalf(2, 1, KFCurveKeyAttr::kDefaultWeight);
            }
        };
        // Word 1 of the previous record is the slope arriving at this key. For a TCB key the same
        // word is its continuity, so it must not be overwritten.
        auto setPreviousWord1 = [&](float slope) {
            if (prev < 0 || Attr(prev).TangentMode() == KFCurveKeyAttr::TangeantTCB) return;
            if (KFCurveKeyAttr* p = previous()) p->SetFloatWord(1, slope);
        };

        // Tension, continuity and bias.
        auto readTcb = [&] {
            // Words 0 to 2 take tension, continuity and bias in that order. The bias goes over the
            // default weights placed in word 2 above.
            SetTangentBits(scratch, KFCurveKeyAttr::TangeantTCB);
            for (int word = 0; word < 3; ++word) scratch.SetFloatWord(word, ReadFloat(codec));
        };
        bool oldHandleLetter = false;
        switch (letter) {
            case 'C':
            case 'A':
            case 'Z': {
                scratch.flags = (scratch.flags & ~KFCurveKeyAttr::InterpolationMask) |
                                KFCurveKeyAttr::Constant;
                // From 4004 on a second letter follows: 'n' sets ConstantNext and any other letter
                // leaves the standard form. In a binary file it is read only if the next value is
                // a character, so that the next key's time is not swallowed.
                if (version >= 4004 && (!binary || codec.NextValueType() == 'C')) {
                    if (codec.ReadNextByte() == 'n') scratch.flags |= KFCurveKeyAttr::ConstantNext;
                }
                break;
            }
            case 'L':
                scratch.flags = (scratch.flags & ~KFCurveKeyAttr::InterpolationMask) |
                                KFCurveKeyAttr::Linear;
                break;
            case 'U': {
                MakeCubic(scratch);
                char tangent = 'a';
                // A binary key without a tangent letter counts as 'a'. Capital and small letters
                // are treated alike below.
                if (!binary || codec.NextValueType() == 'C') tangent = codec.ReadNextByte();
                switch (std::tolower(static_cast<unsigned char>(tangent))) {
                    case 'a': {
                        SetTangentBits(scratch, KFCurveKeyAttr::TangeantAuto);
                        if (version >= 4005) readContinuity();
                        float word1 = 0.0f;
                        // Version 4000 alone has a number after 'a'. It must be read at this point
                        // even though it is stored further down, as values come strictly in order.
                        if (version == 4000) word1 = ReadFloat(codec);
                        dropPreviousLeftWeight();
                        const std::uint32_t pf = previousFlags();
                        const bool previousLinear =
                            prev >= 0 && (pf & KFCurveKeyAttr::InterpolationMask) == KFCurveKeyAttr::Linear;
                        // Before 4004 an automatic key after a linear one gets -100 as its right
                        // auto parameter. Step 4 below does the counterpart, giving 100 to an
                        // automatic key that a linear or constant one follows.
                        scratch.SetFloatWord(0, version < 4004 && previousLinear ? -100.0f : 0.0f);
                        scratch.SetFloatWord(1, word1);
                        // In these versions the arriving slope stored with a user-tangent key does
                        // not hold for an automatic key after it, so it is cleared.
                        if (version < 4004 && prev >= 0 && (pf & KFCurveKeyAttr::Cubic) != 0 &&
                            (pf & KFCurveKeyAttr::TangeantUser) != 0) {
                            if (KFCurveKeyAttr* p = previous()) p->SetFloatWord(1, 0.0f);
                        }
                        break;
                    }
                    case 'd':
                        SetTangentBits(scratch, KFCurveKeyAttr::TangeantAuto);
                        scratch.SetFloatWord(0, 0.0f);
                        // This form carries just the second parameter; the first is set to zero.
                        scratch.SetFloatWord(1, ReadFloat(codec));
                        if (version >= 4002) readWeights();
                        if (version >= 4005) readContinuity();
                        dropPreviousLeftWeight();
                        break;
                    case 'p': {
                        SetTangentBits(scratch, KFCurveKeyAttr::TangeantAuto);
                        scratch.SetFloatWord(0, ReadFloat(codec));
                        scratch.SetFloatWord(1, ReadFloat(codec));
                        // Both auto parameters of the key as read so far.
                        const bool breaks =
                            prev >= 0 &&
                            std::fabs(static_cast<double>(LeftAuto(i, false)) + RightAuto(i, false)) >
                                0.001;
                        readWeights();
                        if (version >= 4005) readContinuity();
                        // The left and right parameters are expected to cancel out. With 30 and
                        // -30 the sum is 0 and the tangent stays joined; with 30 and -20 it is 10,
                        // above the limit of 0.001, and the tangent is marked as broken. The first
                        // key has no left side and is not tested.
                        if (breaks) {
                            SetModeBits(scratch, KFCurveKeyAttr::TangeantAuto | KFCurveKeyAttr::GenericBreak);
                        }
                        break;
                    }
                    case 'q':
                        // Differs from 'p' in that the file itself says the tangent is broken, so
                        // the two parameters are not compared.
                        SetTangentBits(scratch, KFCurveKeyAttr::TangeantAuto | KFCurveKeyAttr::GenericBreak);
                        scratch.SetFloatWord(0, ReadFloat(codec));
                        scratch.SetFloatWord(1, ReadFloat(codec));
                        readWeights();
                        if (version >= 4005) readContinuity();
                        break;
                    case 's':
                    case 'b': {
                        const bool broken = std::tolower(static_cast<unsigned char>(tangent)) == 'b';
                        SetTangentBits(scratch, broken ? KFCurveKeyAttr::TangeantUser | KFCurveKeyAttr::GenericBreak
                                                       : KFCurveKeyAttr::TangeantUser);
                        scratch.SetFloatWord(0, ReadFloat(codec));
                        scratch.SetFloatWord(1, ReadFloat(codec));
                        if (version >= 4002) readWeights();
                        const std::uint32_t pf = previousFlags();
                        if (version < 4000 && prev >= 0 && (pf & KFCurveKeyAttr::Cubic) != 0 &&
                            (pf & KFCurveKeyAttr::TangentBitsMask) == KFCurveKeyAttr::TangeantAuto) {
                            // An automatic key before a user tangent takes over this key's slope
                            // as its arriving slope, so both sides of this key agree.
                            if (KFCurveKeyAttr* p = previous()) p->SetFloatWord(1, scratch.FloatWord(0));
                        }
                        break;
                    }
                    case 't':
                        readTcb();
                        break;
                    default:
                        isBad = true;
                        break;
                }
                break;
            }
            case 'B':
            case 'H':
            case 'I':
            case 'O':
            case 'R': {
                MakeCubic(scratch);
                // Lets the step after the switch know that the previous key's stored handles, if
                // it was read with 'B', can now be converted.
                oldHandleLetter = true;
                const char tangent = codec.ReadNextByte();
                if (tangent == 'A' || tangent == 'a') {
                    SetTangentBits(scratch, KFCurveKeyAttr::TangeantAuto);
                } else if (tangent == 'B' || tangent == 'b') {
                    SetTangentBits(scratch, KFCurveKeyAttr::TangeantUser | KFCurveKeyAttr::GenericBreak);
                    // Two numbers: the slope arriving from the left, stored with the previous key,
                    // then this key's own right slope. The first is read as an argument, even when
                    // there is no previous key to store it, so the second is not mistaken for it.
                    setPreviousWord1(ReadFloat(codec));
                    scratch.SetFloatWord(0, ReadFloat(codec));
                } else {
                    SetTangentBits(scratch, KFCurveKeyAttr::TangeantUser);
                    // One slope serves both sides of the key, so it goes into the previous record
                    // and into this one.
                    const float slope = ReadFloat(codec);
                    setPreviousWord1(slope);
                    scratch.SetFloatWord(0, slope);
                }
                break;
            }
            case 'T':
                MakeCubic(scratch);
                oldHandleLetter = true;
                readTcb();
                break;
            default:
                isBad = true;
                break;
        }
        // A key read with 'B' stored handle values: with the next key known
        // they become slopes.
        // A key not after the previous one is dropped below: it converts
        // nothing (its span would divide by zero).
        if (oldHandleLetter && prev >= 0 && previousLetter == 'B' && time > KeyAt(prev).time) {
            // A handle lies a third of the way into the segment, so its slope is its distance from
            // the key's value times 3 over the duration. With a value of 2, a handle at 3 and 0.5
            // seconds that is (3 - 2) * 3 / 0.5 = 6. On the far side the sign turns: a value of 10
            // and a handle at 9 give (9 - 10) * -3 / 0.5 = 6 as well. Unless this key is also a
            // 'B' key, the far slope becomes 0.
            if (KFCurveKeyAttr* p = previous()) {
                const double dt = SecondsBetween(time, KeyAt(prev).time);
                p->SetFloatWord(0, static_cast<float>(
                                       (static_cast<double>(p->FloatWord(0)) - KeyAt(prev).value) * 3.0 / dt));
                p->SetFloatWord(1, letter == 'B'
                                       ? static_cast<float>((static_cast<double>(p->FloatWord(1)) - value) *
                                                            -3.0 / dt)
                                       : 0.0f);
            }
        }
        // 4. Linear and constant keys of the oldest versions.
        const std::uint32_t interpolation = scratch.Interpolation();
        if (version < 4004 && prev >= 0 &&
            (interpolation == KFCurveKeyAttr::Linear || interpolation == KFCurveKeyAttr::Constant)) {
            const std::uint32_t pf = previousFlags();
            if ((pf & KFCurveKeyAttr::Cubic) != 0 && (pf & KFCurveKeyAttr::TangeantAuto) != 0) {
                if (KFCurveKeyAttr* p = previous()) p->SetFloatWord(1, 100.0f);
            }
        }
        // 5. Order.
        if (prev >= 0 && time <= KeyAt(prev).time) isBad = true;
        // 6. Sharing.
        KFCurveKeyAttr* record = nullptr;
        // By now the scratch content is final, and so are the changes this key made to its
        // predecessor. A matching record is reused, that of the previous key first and then the
        // default one; a new record is made only if neither fits.
        KFCurveKeyAttr* previousRecord = prev >= 0 ? KeyAt(prev).attribute : nullptr;
        KFCurveKeyAttr* defaultRecord = DefaultAttribute();
        if (previousRecord != nullptr && scratch.ContentEquals(*previousRecord)) {
            record = previousRecord;
        } else if (defaultRecord != nullptr && scratch.ContentEquals(*defaultRecord)) {
            record = defaultRecord;
        } else {
            record = NewAttribute();
            if (record != nullptr) record->CopyContentFrom(scratch);
        }
        // This key's reference is counted the same way for a reused record and a new one, whereas
        // ReadKeyArrays sets the count of a whole run directly.
        HoldAttribute(record);
        // Ends the key's use of the scratch record, which goes out of scope with this pass.
        KeyAt(i).attribute = record;
        if (isBad && !bad.Append(i)) {
            // The list of bad keys cannot grow: drop this key at once.
            RemoveKey(i);
        }
        previousLetter = letter;
    }
}

// Turns the tangents of versions below 4000 into the present form in four passes, each working on
// the result of the one before, so their order matters. Needs at least one key and strictly rising
// times, because slopes are divided by the time between keys.
void KFCurve::ConvertOldVersions() {
    const int n = keyCount_;
    // Seconds from key a to key b, positive when a comes first.
    auto delta = [&](int a, int b) { return SecondsBetween(KeyAt(b).time, KeyAt(a).time); };
    auto setMode = [&](int k, std::uint32_t mode) {
        if (KFCurveKeyAttr* own = OwnAttribute(k)) SetModeBits(*own, mode);
    };
    auto setWords = [&](int k, float w0, float w1) {
        if (KFCurveKeyAttr* own = OwnAttribute(k)) {
            own->SetFloatWord(0, w0);
            own->SetFloatWord(1, w1);
        }
    };
    const std::uint32_t userBreak = KFCurveKeyAttr::TangeantUser | KFCurveKeyAttr::GenericBreak;

    // 1. The last key becomes automatic.
    if (KFCurveKeyAttr* last = OwnAttribute(n - 1)) {
        // The last key starts no segment. Made automatic, it falls under the automatic case of the
        // next pass, which derives its tangent from the key before it.
        MakeCubic(*last);
        last->flags &= ~0x7E00u;
        last->flags |= KFCurveKeyAttr::TangeantAuto;
    }
    // 2.
    for (int k = n - 1; k >= 1; --k) {
        // Both records are copied, because the changes below can alter the records these values
        // come from. The pass runs backward, so the key before still has the state in which it was
        // read, while the key after is already converted.
        const KFCurveKeyAttr p = Attr(k - 1);
        const KFCurveKeyAttr a = Attr(k);
        const bool previousTcb = p.IsCubic() && p.IsTcb();
        if (a.IsCubic() && a.TangentMode() == KFCurveKeyAttr::TangeantUser && previousTcb) {
            setMode(k, userBreak);
        } else if (a.Interpolation() == KFCurveKeyAttr::Linear && previousTcb) {
            // Taken while the key is still linear; after the change to cubic it would be worked
            // out from the new words. The same slope at both ends keeps the segment's direction.
            const float r = RightDerivative(k);
            if (KFCurveKeyAttr* own = OwnAttribute(k)) {
                MakeCubic(*own);
                SetModeBits(*own, userBreak);
                own->SetFloatWord(0, r);
                own->SetFloatWord(1, r);
            }
        } else if (a.IsCubic() && a.TangentMode() == KFCurveKeyAttr::TangeantAuto) {
            // This is the slope at the far end of the key's segment, 0 for the last key. The
            // segment that ends at the last key uses its straight chord instead: values 2 and 6
            // over 2 seconds give a slope of 2.
            float d = k < n - 1 ? RightDerivative(k + 1) : 0.0f;
            if (k == n - 2) {
                d = static_cast<float>((static_cast<double>(KeyAt(n - 1).value) - KeyAt(k).value) /
                                       delta(k, n - 1));
            }
            if (p.IsCubic() && KFCurveKeyAttr::IsUserTangent(p.TangentMode())) {
                setMode(k, KFCurveKeyAttr::TangeantUser);
                // Word 1 of the key before is the slope arriving here. Used as the leaving slope
                // too, it makes the curve pass smoothly through this key.
                setWords(k, p.FloatWord(1), d);
            } else if (previousTcb) {
                // The key first borrows the predecessor's tension, continuity and bias, so that
                // LeftDerivative below works with them. The slope found this way is then stored as
                // a user tangent; just the last key stays a TCB key.
                if (KFCurveKeyAttr* own = OwnAttribute(k)) {
                    SetModeBits(*own, KFCurveKeyAttr::TangeantTCB);
                    for (int w = 0; w < 3; ++w) own->words[w] = p.words[w];
                }
                if (k < n - 1) {
                    const float l = LeftDerivative(k);
                    setMode(k, KFCurveKeyAttr::TangeantUser);
                    setWords(k, l, d);
                }
            } else if (p.Interpolation() == KFCurveKeyAttr::Constant) {
                setMode(k, KFCurveKeyAttr::TangeantUser);
                // After a constant segment the curve arrives flat, so the key also leaves with a
                // slope of 0.
                setWords(k, 0.0f, d);
            }
        }
    }
    // 3.
    for (int j = 1; j < n; ++j) {
        const KFCurveKeyAttr& before = Attr(j - 1);
        const KFCurveKeyAttr& own = Attr(j);
        const bool beforeAuto = before.IsCubic() && before.TangentMode() == KFCurveKeyAttr::TangeantAuto;
        const bool ownAuto = own.IsCubic() && own.TangentMode() == KFCurveKeyAttr::TangeantAuto;
        if (beforeAuto && !ownAuto) {
            // Both slopes are worked out before the key changes, as they depend on its automatic
            // tangent. Stored as user slopes they keep the segment's shape in front of a key that
            // is not automatic.
            const float r0 = RightDerivative(j - 1);
            const float r1 = RightDerivative(j);
            setMode(j - 1, KFCurveKeyAttr::TangeantUser);
            setWords(j - 1, r0, r1);
        }
    }
    // 4.
    for (int k = n - 1; k >= 1; --k) {
        const KFCurveKeyAttr& own = Attr(k);
        const KFCurveKeyAttr& before = Attr(k - 1);
        // Only a TCB key directly after a user tangent is converted. Because the pass runs
        // backward, the first key of a TCB run alone changes: in user, TCB, TCB the last key is
        // looked at while its predecessor is still TCB.
        if (!own.IsCubic() || !own.IsTcb() || !before.IsCubic() || !KFCurveKeyAttr::IsUserTangent(before.TangentMode())) {
            continue;
        }
        const float r = RightDerivative(k);
        float l = k + 1 < n ? LeftDerivative(k + 1) : 0.0f;
        // The next key has no TCB values of its own here, so its arriving slope is worked out with
        // those of this key.
        if (k + 1 < n && !Attr(k + 1).IsTcb()) {
            const double T = own.FloatWord(0);
            const double C = own.FloatWord(1);
            const double B = own.FloatWord(2);
            const double chord = (static_cast<double>(KeyAt(k + 1).value) - KeyAt(k).value) / delta(k, k + 1);
            if (k + 2 < n) {
                const double after =
                    (static_cast<double>(KeyAt(k + 2).value) - KeyAt(k + 1).value) / delta(k + 1, k + 2);
                // Blends the chord before and after the next key. With tension, continuity and
                // bias at 0 and chords of 4 and 2, the slope is (4 + 2) * 0.5 = 3. If no key
                // follows the next one, the branch below uses the first chord alone and gives 4.
                l = static_cast<float>(((B + 1.0) * (1.0 - C) * chord + (C + 1.0) * (1.0 - B) * after) *
                                       (1.0 - T) * 0.5);
            } else {
                l = static_cast<float>((1.0 - T) * (B + 1.0) * (1.0 - C) * chord);
            }
        }
        setMode(k, userBreak);
        setWords(k, r, l);
    }
}

// ---------------------------------------------------------------------------
// Writing

bool KFCurve::WriteCurveV6(FbxFileCodec& codec, bool defaultOnly, bool withColor,
                           int version) const {
    // Has to be the first field, since the reading methods start by opening it and give up without
    // it.
    codec.WriteDoubleField("Default", defaultValue_);
    if (defaultOnly) return true;
    // A curve without keys gets neither a version nor an extrapolation. The reader then sees
    // version 0 with a key count of 0 and leaves the curve empty.
    if (keyCount_ > 0) {
        codec.WriteIntField("KeyVer", version);
        if (version < kArrayFormVersion) {
            codec.WriteIntField("KeyCount", keyCount_);
            WriteKeyList(codec, version);
        } else {
            WriteKeysV6(codec, version);
        }
        struct Side {
            const char* field;
            KFCurveExtrapolationMode mode;
            std::int32_t count;
        };
        const Side sides[] = {{"Pre-Extrapolation", preMode_, preCount_},
                              {"Post-Extrapolation", postMode_, postCount_}};
        for (const Side& side : sides) {
            if (side.mode == ExtrapolationNone ||
                (side.mode == ExtrapolationConstant && side.count == 0)) {
                continue;
            }
            codec.BeginWriteField(side.field);
            codec.BeginWriteBlock();
            codec.WriteCharField("Type", ExtrapolationLetter(side.mode));
            codec.WriteIntField("Repetition", side.count);
            codec.EndWriteBlockAndField();
        }
    }
    if (withColor) {
        codec.BeginWriteField("Color");
        for (float component : color_) codec.WriteDoubleValue(component);
        codec.EndWriteField();
    }
    return true;
}

// Collects all arrays before the first field is opened, so running out of memory there returns
// without leaving a field half written.
void KFCurve::WriteKeysV6(FbxFileCodec& codec, int version) const {
    FbxDynArray<std::int64_t> times;
    FbxDynArray<float> values;
    if (!times.Resize(keyCount_) || !values.Resize(keyCount_)) return;
    for (int i = 0; i < keyCount_; ++i) {
        times[i] = KeyAt(i).time.Ticks();
        values[i] = KeyAt(i).value;
    }
    // Maximal runs of keys that refer to one record.
    FbxDynArray<int> runStarts;
    // Runs go by the identity of the record, not its content. Keys with records A, A, B, A give
    // starts 0, 2 and 3 and lengths 2, 1 and 1, so a record used again later is written a second
    // time.
    for (int i = 0; i < keyCount_; ++i) {
        if (i == 0 || KeyAt(i).attribute != KeyAt(i - 1).attribute) {
            if (!runStarts.Append(i)) return;
        }
    }
    const int runs = runStarts.Count();
    FbxDynArray<std::uint32_t> flags;
    FbxDynArray<std::uint32_t> words;
    FbxDynArray<std::int32_t> lengths;
    if (!flags.Resize(runs) || !words.Resize(runs * 4) || !lengths.Resize(runs)) return;
    for (int r = 0; r < runs; ++r) {
        const KFCurveKeyAttr& attribute = Attr(runStarts[r]);
        flags[r] = attribute.flags;
        std::memcpy(&words[r * 4], attribute.words, sizeof attribute.words);
        // The last run has no successor and ends at the key count, so the lengths add up to the
        // number of keys.
        const int end = r + 1 < runs ? runStarts[r + 1] : keyCount_;
        lengths[r] = end - runStarts[r];
    }

    codec.BeginWriteField("KeyTime");
    codec.WriteInt64Array(keyCount_, times.Data());
    codec.EndWriteField();
    codec.BeginWriteField("KeyValueFloat");
    codec.WriteFloatArray(keyCount_, values.Data());
    codec.EndWriteField();
    // Comments are an aid for people reading text files; the reading code above makes no use of
    // them.
    if (!codec.IsBinary()) WriteAttributeComments(codec, version, runStarts.Data(), runs);
    codec.BeginWriteField("KeyAttrFlags");
    codec.WriteUIntArray(runs, flags.Data());
    codec.EndWriteField();
    codec.BeginWriteField("KeyAttrDataFloat");
    // ReadKeyArrays picks the element type by this same test. Text files after 4007 get integers,
    // which keep packed halves exactly, while a bit pattern printed as a decimal float might not
    // come back the same.
    if (codec.IsBinary() || version == kArrayFormVersion) {
        // The words go out bit for bit as floats.
        FbxDynArray<float> asFloats;
        if (asFloats.Resize(runs * 4)) {
            std::memcpy(asFloats.Data(), words.Data(), sizeof(float) * static_cast<std::size_t>(runs) * 4);
            codec.WriteFloatArray(runs * 4, asFloats.Data());
        }
    } else {
        codec.WriteUIntArray(runs * 4, words.Data());
    }
    codec.EndWriteField();
    codec.BeginWriteField("KeyAttrRefCount");
    codec.WriteIntArray(runs, lengths.Data());
    codec.EndWriteField();
}

void KFCurve::WriteAttributeComments(FbxFileCodec& codec, int version, const int* runStarts,
                                     int runs) const {
    // A soft limit: the length is tested after an entry has been added, so a line can exceed it by
    // that entry.
    constexpr int kMaxCommentLength = 2048;
    struct Bit {
        std::uint32_t mask;
        const char* word;
        // Marks words that are listed for cubic keys only, whatever the bits of other keys hold.
        bool cubicOnly;
    };
    static const Bit kBits[] = {
        {KFCurveKeyAttr::TangeantAuto, "TangeantAuto", true},
        {KFCurveKeyAttr::TangeantTCB, "TangeantTCB", true},
        {KFCurveKeyAttr::TangeantUser, "TangeantUser", true},
        {KFCurveKeyAttr::GenericBreak, "GenericBreak", true},
        {KFCurveKeyAttr::GenericClamp, "GenericClamp", true},
        {KFCurveKeyAttr::GenericTimeIndependent, "GenericTimeIndependent", true},
        {KFCurveKeyAttr::GenericClampProgressive, "GenericClampProgressive", true},
        {KFCurveKeyAttr::TangeantShowLeft, "TangeantShowLeft", false},
        {KFCurveKeyAttr::TangeantShowRight, "TangeantShowRight", false},
        {KFCurveKeyAttr::WeightedRight, "WeightedRight", false},
        {KFCurveKeyAttr::WeightedNextLeft, "WeightedNextLeft", false},
        {KFCurveKeyAttr::VelocityRight, "VelocityRight", false},
        {KFCurveKeyAttr::VelocityNextLeft, "VelocityNextLeft", false},
        {KFCurveKeyAttr::SelectLeft, "SelectLeft", false},
        {KFCurveKeyAttr::SelectRight, "SelectRight", false},
        {KFCurveKeyAttr::Marked4Manipulation, "Marked4Manipulation", false},
    };
    // Builds one comment, flushing a line whenever the text grows past the
    // limit; appending stops quietly when memory runs out.
    auto writeComment = [&](const char* name, const char* separator, auto&& entry) {
        FbxCharString text;
        bool ok = text.AppendText(name) && text.AppendText(": ");
        for (int r = 0; r < runs && ok; ++r) {
            // Added before each entry but the first, so a line that continues after a flush begins
            // with the separator.
            if (r > 0) ok = text.AppendText(separator);
            if (ok) ok = entry(text, Attr(runStarts[r]));
            if (ok && text.Length() > kMaxCommentLength) {
                codec.WriteComment(text.Text());
                text.Release();
            }
        }
        // Writes what is left, including the part built before an append failed. The text is empty
        // when the last entry has just caused a flush.
        if (text.Length() > 0) codec.WriteComment(text.Text());
    };
    writeComment("KeyAttrFlags", ", ", [&](FbxCharString& text, const KFCurveKeyAttr& a) {
        bool ok = true;
        // After the first failed append the rest are skipped. Each word brings its own bar, so an
        // entry ends with one, as in "Linear|".
        auto word = [&](const char* w) { ok = ok && text.AppendText(w) && text.AppendText("|"); };
        const std::uint32_t f = a.flags;
        if ((f & KFCurveKeyAttr::Constant) != 0) word("Constant");
        if ((f & KFCurveKeyAttr::Linear) != 0) word("Linear");
        if ((f & KFCurveKeyAttr::Cubic) != 0) word("Cubic");
        if (a.Interpolation() == KFCurveKeyAttr::Constant) {
            word((f & KFCurveKeyAttr::ConstantNext) != 0 ? "ConstantNext" : "ConstantStandard");
        }
        for (const Bit& bit : kBits) {
            if (bit.cubicOnly && !a.IsCubic()) continue;
            // The whole mask must be set, so a mask of several bits is not reported when just one
            // of them is present.
            if ((f & bit.mask) == bit.mask) word(bit.word);
        }
        return ok;
    });
    if (version == kArrayFormVersion) return;
    writeComment("KeyAttrDataFloat", "; ", [&](FbxCharString& text, const KFCurveKeyAttr& a) {
        char buffer[512];
        // The meaning of the words depends on the kind of key: three floats for TCB, two for
        // automatic tangents, otherwise two slopes with weights packed in the halves of word 2 and
        // velocities in those of word 3. Linear and constant keys are listed in the last form too.
        if (a.IsCubic() && a.IsTcb()) {
            FormatToBuffer(buffer, sizeof buffer, "TCBTension:%g, TCBContinuity:%g, TCBBias:%g",
                           a.FloatWord(0), a.FloatWord(1), a.FloatWord(2));
        } else if (a.IsAutoCubic()) {
            FormatToBuffer(buffer, sizeof buffer, "RightAuto:%g, NextLeftAuto:%g", a.FloatWord(0),
                           a.FloatWord(1));
        } else {
            FormatToBuffer(buffer, sizeof buffer,
                           "RightSlope:%g, NextLeftSlope:%g, RightWeight:%g, NextLeftWeight:%g, "
                           "RightVelocity:%g, NextLeftVelocity:%g",
                           a.FloatWord(0), a.FloatWord(1),
                           KFCurveKeyAttr::DecodeFixed(a.Half(2, 0)),
                           KFCurveKeyAttr::DecodeFixed(a.Half(2, 1)),
                           KFCurveKeyAttr::DecodeFixed(a.Half(3, 0)),
                           KFCurveKeyAttr::DecodeFixed(a.Half(3, 1)));
        }
        return text.AppendText(buffer);
    });
}

// Writes for each key what ReadKeyList expects: time, value, letter and the values that go with
// it. The two have to agree on order and number of values, as the list has no marks between keys.
void KFCurve::WriteKeyList(FbxFileCodec& codec, int version) const {
    codec.BeginWriteField("Key");
    // The counterpart of readWeights: a letter for the weighted sides, then a number for each of
    // them, right before left.
    auto writeWeights = [&](const KFCurveKeyAttr& a) {
        const bool right = (a.flags & KFCurveKeyAttr::WeightedRight) != 0;
        const bool left = (a.flags & KFCurveKeyAttr::WeightedNextLeft) != 0;
        codec.WriteCharValue(right && left ? 'a' : right ? 'r' : left ? 'l' : 'n');
        if (right) codec.WriteDoubleValue(KFCurveKeyAttr::DecodeFixed(a.Half(2, 0)));
        if (left) codec.WriteDoubleValue(KFCurveKeyAttr::DecodeFixed(a.Half(2, 1)));
    };
    for (int i = 0; i < keyCount_; ++i) {
        const KFCurveKeyAttr& a = Attr(i);
        codec.WriteTimeValue(KeyAt(i).time);
        codec.WriteDoubleValue(KeyAt(i).value);
        if (a.Interpolation() == KFCurveKeyAttr::Linear) {
            codec.WriteCharValue('L');
            continue;
        }
        if (!a.IsCubic()) {
            codec.WriteCharValue('C');
            codec.WriteCharValue((a.flags & KFCurveKeyAttr::ConstantNext) != 0 ? 'n' : 's');
            continue;
        }
        codec.WriteCharValue('U');
        const std::uint32_t mode = a.TangentMode();
        if (mode == KFCurveKeyAttr::TangeantTCB) {
            codec.WriteCharValue('t');
            for (int w = 0; w < 3; ++w) codec.WriteDoubleValue(a.FloatWord(w));
        } else if (KFCurveKeyAttr::IsUserTangent(mode)) {
            codec.WriteCharValue(mode == KFCurveKeyAttr::TangeantUser ? 's' : 'b');
            codec.WriteDoubleValue(a.FloatWord(0));
            codec.WriteDoubleValue(a.FloatWord(1));
            writeWeights(a);
        } else if (version >= 4005) {
            // With both parameters at zero the short form 'a' is enough. Otherwise 'p' or 'q'
            // carries them, and the choice of letter records whether the mode has more than the
            // plain automatic bits. The continuity letter follows in either case.
            if (a.FloatWord(0) != 0.0f || a.FloatWord(1) != 0.0f) {
                codec.WriteCharValue(mode == KFCurveKeyAttr::TangeantAuto ? 'p' : 'q');
                codec.WriteDoubleValue(a.FloatWord(0));
                codec.WriteDoubleValue(a.FloatWord(1));
                writeWeights(a);
            } else {
                codec.WriteCharValue('a');
            }
            codec.WriteCharValue((a.flags & KFCurveKeyAttr::GenericClamp) != 0 ? 'c' : 'n');
        } else {
            const bool last = i == keyCount_ - 1;
            // The left parameter of this key is kept in word 1 of the key before, so both records
            // must be looked at to tell whether the tangent was adjusted.
            const float previousWord1 = i > 0 ? Attr(i - 1).FloatWord(1) : 0.0f;
            if (a.FloatWord(0) != 0.0f || previousWord1 != 0.0f) {
                // These versions get no letter for adjusted automatic tangents, so the slopes they
                // lead to are worked out and written as a user tangent. The last key has no
                // following segment and gets 0 as its second slope.
                codec.WriteCharValue((a.flags & KFCurveKeyAttr::GenericBreak) != 0 ? 'b' : 's');
                codec.WriteDoubleValue(RightDerivative(i));
                codec.WriteDoubleValue(last ? 0.0f : LeftDerivative(i + 1));
                writeWeights(a);
            } else if (!last && Attr(i + 1).IsCubic() &&
                       (Attr(i + 1).flags & KFCurveKeyAttr::TangeantUser) != 0) {
                // A plain automatic key before a cubic key with a user tangent also carries the
                // slope arriving at that key, which the reader puts into word 1.
                codec.WriteCharValue('d');
                codec.WriteDoubleValue(LeftDerivative(i + 1));
                writeWeights(a);
            } else {
                codec.WriteCharValue('a');
            }
        }
    }
    codec.EndWriteField();
}

}  // namespace rezida
