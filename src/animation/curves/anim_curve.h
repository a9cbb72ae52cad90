// Animation curve objects: the objects that curve nodes connect to their
// channels. FbxAnimCurveKFCurve is the one concrete kind; it owns a key
// curve and hands every key operation on to it. Asking the manager for an
// FbxAnimCurve makes an FbxAnimCurveKFCurve.
#pragma once

#include <cstdint>

#include "animation/curves/kf_curve.h"
#include "foundation/time/time_value.h"
#include "object/objects/object.h"
#include "object/values/curve_key.h"

namespace rezida {

class FbxFileCodec;

// The process-wide functions that make, copy and free the key objects that
// curves hand out (FbxCurveKeyImpl::Create, Clone and Destroy, installed
// when the animation curve class is registered).
using FbxKeyDataAllocator = FbxCurveKeyImpl* (*)();
using FbxKeyDataCopier = FbxCurveKeyImpl* (*)(const FbxCurveKeyImpl* keyData);
using FbxKeyDataReleaser = void (*)(FbxCurveKeyImpl* keyData);

// One key of a curve by value: a time and a key object holding the key's
// value, flags and tangent data. A handle owns its key object and frees it
// through the installed releaser; copies copy the key object through the
// installed copier. A handle without key object (none installed, or memory
// exhausted) is refused by the curves.
class FbxCurveKeyHandle {
public:
    // A new key object (time 0, value 0, cubic with automatic tangents,
    // weights one third) from the installed allocator.
    FbxCurveKeyHandle();
    FbxCurveKeyHandle(const FbxCurveKeyHandle& other);
    FbxCurveKeyHandle(FbxCurveKeyHandle&& other) noexcept;
    FbxCurveKeyHandle& operator=(FbxCurveKeyHandle other) noexcept;
    ~FbxCurveKeyHandle();

    FbxTimeValue Time() const { return time_; }
    void SetTime(FbxTimeValue time) { time_ = time; }
    FbxCurveKeyImpl* KeyData() const { return keyData_; }
    // Frees the key object: the handle holds none afterwards.
    void ResetToBase();

private:
    FbxTimeValue time_;
    FbxCurveKeyImpl* keyData_ = nullptr;
};

// The extrapolation settings every animation curve keeps of its own.
class FbxAnimCurveBase : public FbxObject {
public:
    FbxAnimCurveBase(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;

    // The base storage, then both extrapolation modes constant with no
    // repetitions.
    bool InitStorage(FbxObject* cloneSource) override;
    // For a different object of the same class: the base copy, then the
    // extrapolation settings.
    void CopyFrom(const FbxAnimCurveBase& other);

    KFCurveExtrapolationMode preExtrapolation = ExtrapolationConstant;
    std::int32_t preExtrapolationCount = 0;  // -1 unlimited
    KFCurveExtrapolationMode postExtrapolation = ExtrapolationConstant;
    std::int32_t postExtrapolationCount = 0;
};

// The key operations of an animation curve, by key index. Indices are not
// checked: callers pass 0 <= index < KeyCount(), as for the key curve.
class FbxAnimCurve : public FbxAnimCurveBase {
public:
    FbxAnimCurve(FbxObjectManager* manager, const char* name) : FbxAnimCurveBase(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    // An FbxAnimCurveKFCurve made as an FbxAnimCurve.
    static FbxAnimCurve* Create(FbxObjectManager* manager, const char* name);
    // Made in the container's manager and linked as a source of the
    // container's root property; null without container or manager.
    static FbxAnimCurve* CreateIn(FbxObject* container, const char* name);

    virtual void ClearKeys() = 0;
    virtual int KeyCount() const = 0;
    virtual bool RemoveKeyRange(int first, int last) = 0;
    virtual bool RemoveKey(int index) = 0;
    virtual FbxTimeValue KeyTime(int index) const = 0;
    virtual void SetKeyTime(int index, FbxTimeValue time) = 0;
    virtual float Evaluate(FbxTimeValue time, int* lastIndex = nullptr) const = 0;
    virtual float EvaluateAtIndex(double index) const = 0;
    // The first and last key times; false with fewer than two keys.
    virtual bool TimeInterval(FbxTimeRange& range) const = 0;
    virtual bool StoreV6(FbxFileCodec& codec, bool legacy) = 0;
    virtual bool Retrieve(FbxFileCodec& codec) = 0;
    virtual void ReserveKeys(int count) = 0;
    virtual void ModifyBegin() = 0;
    virtual void ModifyEnd() = 0;
    virtual int InsertKey(FbxTimeValue time, int* lastIndex = nullptr) = 0;
    virtual double FindKey(FbxTimeValue time, int* lastIndex = nullptr) const = 0;
    virtual bool ScaleValues(float factor) = 0;
    virtual bool ScaleValuesAndTangents(float factor) = 0;
    virtual int KeyInterpolation(int index) const = 0;
    virtual void SetKeyInterpolation(int index, std::uint32_t interpolation) = 0;
    virtual int KeyConstantMode(int index) const = 0;
    virtual int KeyTangentMode(int index, bool withContinuity) const = 0;
    virtual void SetKeyConstantMode(int index, std::uint32_t mode) = 0;
    virtual void SetKeyTangentMode(int index, std::uint32_t mode) = 0;
    virtual float KeyValue(int index) const = 0;
    virtual void SetKeyValue(int index, float value) = 0;
    virtual void AddToKeyValue(int index, float amount) = 0;
    virtual void ScaleKeyValue(int index, float factor) = 0;
    virtual void SetKeyBreak(int index, bool on) = 0;
    virtual bool KeyBreak(int index) const = 0;
    virtual float LeftDerivative(int index) const = 0;
    virtual void SetLeftDerivative(int index, float derivative) = 0;
    virtual float RightDerivative(int index) const = 0;
    virtual void SetRightDerivative(int index, float derivative) = 0;
    virtual KFCurveTangentInfo LeftTangentInfo(int index) const = 0;
    virtual KFCurveTangentInfo RightTangentInfo(int index) const = 0;
    virtual float DerivativeAt(FbxTimeValue time, int* lastIndex = nullptr) const = 0;
    virtual float RightDerivativeAt(FbxTimeValue time, int* lastIndex = nullptr) const = 0;
    // The curve's destinationIndex-th destination property decides when it
    // is usable: its value read or written as a float; otherwise the key
    // curve's default value.
    virtual float DefaultValue(int destinationIndex = 0) const = 0;
    virtual void SetDefaultValue(float value, int destinationIndex = 0) = 0;
};

class FbxAnimCurveKFCurve final : public FbxAnimCurve {
public:
    FbxAnimCurveKFCurve(FbxObjectManager* manager, const char* name)
        : FbxAnimCurve(manager, name) {}
    ~FbxAnimCurveKFCurve() override;

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxAnimCurveKFCurve* Create(FbxObjectManager* manager, const char* name);
    // Attached to the container; null without container or manager.
    static FbxAnimCurveKFCurve* CreateIn(FbxObject* container, const char* name);

    // Copies the curve with its keys from a different curve of the same
    // class.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // The base storage and extrapolation, then the owned key curve.
    bool InitStorage(FbxObject* cloneSource) override;
    // The key curve goes first.
    void TearDown(bool recursive) override;

    void ClearKeys() override;
    int KeyCount() const override;
    bool RemoveKeyRange(int first, int last) override;
    bool RemoveKey(int index) override;
    FbxTimeValue KeyTime(int index) const override;
    // No order check: the key curve is not reordered.
    void SetKeyTime(int index, FbxTimeValue time) override;
    float Evaluate(FbxTimeValue time, int* lastIndex = nullptr) const override;
    float EvaluateAtIndex(double index) const override;
    bool TimeInterval(FbxTimeRange& range) const override;
    // Pushes the extrapolation settings into the key curve and writes it
    // (version 4007 when legacy, else 4008).
    bool StoreV6(FbxFileCodec& codec, bool legacy) override;
    // Reads the key curve, then takes its extrapolation settings back,
    // whether or not a block was read.
    bool Retrieve(FbxFileCodec& codec) override;
    void ReserveKeys(int count) override;
    void ModifyBegin() override;
    void ModifyEnd() override;
    void SetKeyAll(int index, FbxTimeValue time, float value, std::uint32_t interpolation,
                   std::uint32_t tangentMode, float word0, float word1, std::uint32_t weightedBits,
                   float rightWeight, float nextLeftWeight, float rightVelocity,
                   float nextLeftVelocity);
    int InsertKey(FbxTimeValue time, int* lastIndex = nullptr) override;
    double FindKey(FbxTimeValue time, int* lastIndex = nullptr) const override;
    bool ScaleValues(float factor) override;
    bool ScaleValuesAndTangents(float factor) override;
    void SetKeyTcb(int index, FbxTimeValue time, float value, float tension, float continuity,
                   float bias);
    int KeyInterpolation(int index) const override;
    void SetKeyInterpolation(int index, std::uint32_t interpolation) override;
    int KeyConstantMode(int index) const override;
    int KeyTangentMode(int index, bool withContinuity) const override;
    void SetKeyConstantMode(int index, std::uint32_t mode) override;
    void SetKeyTangentMode(int index, std::uint32_t mode) override;
    float KeyValue(int index) const override;
    void SetKeyValue(int index, float value) override;
    void AddToKeyValue(int index, float amount) override;
    void ScaleKeyValue(int index, float factor) override;
    void ScaleKeyDerivatives(int index, float factor);
    void SetKeyBreak(int index, bool on) override;
    bool KeyBreak(int index) const override;
    float LeftDerivative(int index) const override;
    void SetLeftDerivative(int index, float derivative) override;
    float LeftAuto(int index, bool applyClamp) const;
    KFCurveTangentInfo LeftTangentInfo(int index) const override;
    void SetLeftTangentInfo(int index, const KFCurveTangentInfo& info, bool forceDerivative);
    float RightDerivative(int index) const override;
    void SetRightDerivative(int index, float derivative) override;
    float RightAuto(int index, bool applyClamp) const;
    KFCurveTangentInfo RightTangentInfo(int index) const override;
    void SetRightTangentInfo(int index, const KFCurveTangentInfo& info, bool forceDerivative);
    bool IsNextLeftWeighted(int index) const;
    bool IsRightWeighted(int index) const;
    float NextLeftWeight(int index) const;
    float RightWeight(int index) const;
    void SetNextLeftWeight(int index, float weight, bool adjust);
    void SetRightWeight(int index, float weight, bool adjust);
    float NextLeftVelocity(int index) const;
    float RightVelocity(int index) const;
    float DerivativeAt(FbxTimeValue time, int* lastIndex = nullptr) const override;
    float RightDerivativeAt(FbxTimeValue time, int* lastIndex = nullptr) const override;
    // The base members and extrapolation settings, then the source's key
    // curve (with its own extrapolation pushed into it first), its keys
    // when asked.
    void CopyCurve(const FbxAnimCurveKFCurve& source, bool withKeys);
    float DefaultValue(int destinationIndex = 0) const override;
    void SetDefaultValue(float value, int destinationIndex = 0) override;
    // The key curve with the extrapolation settings pushed into it; null
    // without one.
    KFCurve* SyncedKeyCurve();
    // The owned key curve, null only when it could not be made.
    KFCurve* KeyCurve() const noexcept { return curve_; }
    // The curve takes the key curve (the older readers move the key curves
    // they read into animation curves); its previous one is destroyed when
    // different. Null does nothing.
    void ReplaceKFCurve(KFCurve* curve);
    // The key curve's colour; null without a key curve.
    const float* Color() const;
    void SetColor(const float* rgb);

    // ---- Keys by value ----

    // A key made from the key object's value, flags and tangent data at the
    // time; the index of the key, -1 for a handle without key object (and
    // when memory runs out), 0 without a key curve.
    int AddKeyFromHandle(FbxTimeValue time, const FbxCurveKeyHandle& handle,
                         int* lastIndex = nullptr);
    // Key `index` replaced by the key object's time, value, flags and
    // tangent data; false for a handle without key object, a key curve
    // refusing the time (out of order), or no key curve.
    bool SetKeyFromHandle(int index, const FbxCurveKeyHandle& handle);
    int AddKeyRecord(FbxTimeValue time, const FbxCurveKeyImpl* keyData, int* lastIndex = nullptr);
    bool SetKeyRecord(int index, const FbxCurveKeyImpl* keyData);
    // A key with the defaults of a new key object (value 0, flags 0x2108,
    // weights one third) at the time.
    int AddDefaultKey(FbxTimeValue time, int* lastIndex = nullptr);
    // A handle holding key `index` (a new key object at time 0 without a key
    // curve or for an index outside the keys).
    FbxCurveKeyHandle KeyHandleAt(int index) const;

    static void SetKeyDataAllocator(FbxKeyDataAllocator allocator) noexcept;
    static void SetKeyDataCopier(FbxKeyDataCopier copier) noexcept;
    static void SetKeyDataReleaser(FbxKeyDataReleaser releaser) noexcept;
    static FbxKeyDataAllocator KeyDataAllocator() noexcept;
    static FbxKeyDataCopier KeyDataCopier() noexcept;
    static FbxKeyDataReleaser KeyDataReleaser() noexcept;

private:
    void PushExtrapolation();

    KFCurve* curve_ = nullptr;
    // The colour handed out by Color().
    mutable float color_[3] = {0.0f, 0.0f, 0.0f};
};

}  // namespace rezida
