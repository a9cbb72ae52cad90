/*
 * Gives scene objects a keyframe curve by wrapping a key curve (KFCurve) that holds the keys and
 * does the arithmetic. Most methods forward to that owned curve and return a neutral value while
 * there is none. The extrapolation settings live twice, as fields of the object and inside the key
 * curve: PushExtrapolation carries them down before storing or copying, and Retrieve brings them
 * back after reading. Keys also travel by value, through handles whose data is made, copied and
 * released by three installed functions, and RecordOf turns that data into the key curve's record.
 */
#include "animation/curves/anim_curve.h"

#include <utility>

#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

// The masks cut fields out of one flag word. For flags 0x4408, kInterpolationMask leaves 0x8,
// kConstantMask 0, kTangentMask 0x400 and kTangentWithContinuityMask 0x4400. Bit 0x100 lies in
// both the constant and the tangent masks, so which reading applies depends on the key's
// interpolation.
constexpr std::uint32_t kInterpolationMask = 0xE;
constexpr std::uint32_t kConstantMask = 0x100;
constexpr std::uint32_t kTangentMask = 0xF00;
constexpr std::uint32_t kTangentWithContinuityMask = 0x7F00;
constexpr int kVersionLegacy = 4007;
constexpr int kVersionCurrent = 4008;

// Installed once by the registration of the animation curve class and kept
// for the life of the process.
FbxKeyDataAllocator g_keyDataAllocator = nullptr;
// The three hooks form a set: data from the allocator or copier ends in the releaser. Exchanging
// one while handles are alive would hand it data made by another set.
FbxKeyDataCopier g_keyDataCopier = nullptr;
FbxKeyDataReleaser g_keyDataReleaser = nullptr;

// The key object's fields as the key curve takes them (the same words).
KFCurveKeyRecord RecordOf(const FbxCurveKeyData& data, FbxTimeValue time) {
    // The time comes from the argument, not from the key data, so each caller decides which time
    // counts. The record holds copies, so the key object may die right after the call.
    KFCurveKeyRecord record;
    record.time = time;
    record.value = data.value;
    record.flags = data.flags;
    for (int n = 0; n < 4; ++n) record.words[n] = data.tangentWords[n];
    return record;
}

}  // namespace

// ---- FbxCurveKeyHandle ----

FbxCurveKeyHandle::FbxCurveKeyHandle() {
    // Without an installed allocator the handle has no data; users of KeyData() must expect null.
    if (g_keyDataAllocator != nullptr) keyData_ = g_keyDataAllocator();
}

FbxCurveKeyHandle::FbxCurveKeyHandle(const FbxCurveKeyHandle& other) : time_(other.time_) {
    // A deep copy, since each handle releases its own data; sharing the pointer would release it
    // twice. Without a copier the new handle carries the time alone.
    if (other.keyData_ != nullptr && g_keyDataCopier != nullptr) {
        keyData_ = g_keyDataCopier(other.keyData_);
    }
}

FbxCurveKeyHandle::FbxCurveKeyHandle(FbxCurveKeyHandle&& other) noexcept
    : time_(other.time_), keyData_(other.keyData_) {
    // The source gives up its data, so that its destructor does not release what this handle now
    // owns.
    other.keyData_ = nullptr;
}

// The parameter is taken by value, so the copy or move is finished before this handle changes.
// After the swaps the parameter holds the old data and releases it on leaving, which also makes
// self-assignment harmless.
FbxCurveKeyHandle& FbxCurveKeyHandle::operator=(FbxCurveKeyHandle other) noexcept {
    std::swap(time_, other.time_);
    std::swap(keyData_, other.keyData_);
    return *this;
}

FbxCurveKeyHandle::~FbxCurveKeyHandle() { ResetToBase(); }

void FbxCurveKeyHandle::ResetToBase() {
    if (keyData_ != nullptr && g_keyDataReleaser != nullptr) g_keyDataReleaser(keyData_);
    // Clearing the pointer makes a second call do nothing, as when the destructor follows an
    // explicit reset. The time is left as it was.
    keyData_ = nullptr;
}

// ---- FbxAnimCurveBase ----

FbxClassInfo* FbxAnimCurveBase::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::AnimCurveBase);
}

FbxClassInfo* FbxAnimCurveBase::ClassIdOf() const { return StaticClassId(); }

bool FbxAnimCurveBase::InitStorage(FbxObject* cloneSource) {
    // The base is set up first and its result is passed on unchanged. The clone source's
    // extrapolation is not taken here; CopyFrom does that.
    const bool made = FbxObject::InitStorage(cloneSource);
    preExtrapolation = ExtrapolationConstant;
    postExtrapolation = ExtrapolationConstant;
    return made;
}

void FbxAnimCurveBase::CopyFrom(const FbxAnimCurveBase& other) {
    if (!IsOtherOfSameClass(other)) return;
    // The qualified call reaches FbxObject's version directly. A virtual call would land in
    // FbxAnimCurveKFCurve::CopyFromPeer, which goes through CopyCurve back to this method and
    // would never end.
    FbxObject::CopyFromPeer(other);
    preExtrapolation = other.preExtrapolation;
    preExtrapolationCount = other.preExtrapolationCount;
    postExtrapolation = other.postExtrapolation;
    postExtrapolationCount = other.postExtrapolationCount;
}

// ---- FbxAnimCurve ----

FbxClassInfo* FbxAnimCurve::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::AnimCurve);
}

// The unqualified StaticClassId is looked up in the class that defines this method. A new subclass
// therefore needs both functions of its own, or it reports its parent's class.
FbxClassInfo* FbxAnimCurve::ClassIdOf() const { return StaticClassId(); }

FbxAnimCurve* FbxAnimCurve::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxAnimCurve>(manager, name);
}

FbxAnimCurve* FbxAnimCurve::CreateIn(FbxObject* container, const char* name) {
    if (container == nullptr) return nullptr;
    FbxAnimCurve* curve = Create(container->OwningManager(), name);
    // The curve becomes a source of the container's root property. The link's result is dropped,
    // so a returned curve does not prove that the link was made.
    if (curve != nullptr) (void)container->RootProperty().LinkSourceObject(curve);
    return curve;
}

// ---- FbxAnimCurveKFCurve ----

FbxAnimCurveKFCurve::~FbxAnimCurveKFCurve() {
    // TearDown normally went first; this covers an object whose allocation
    // failed half-way.
    if (curve_ != nullptr) KFCurve::Delete(curve_);
}

FbxClassInfo* FbxAnimCurveKFCurve::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::AnimCurveKFCurve);
}

FbxClassInfo* FbxAnimCurveKFCurve::ClassIdOf() const { return StaticClassId(); }

FbxAnimCurveKFCurve* FbxAnimCurveKFCurve::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxAnimCurveKFCurve>(manager, name);
}

FbxAnimCurveKFCurve* FbxAnimCurveKFCurve::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxAnimCurveKFCurve>(container, name);
}

FbxObject& FbxAnimCurveKFCurve::CopyFromPeer(const FbxObject& other) {
    if (IsOtherOfSameClass(other)) {
        // The cast gives access to the key curve, which the general object type does not have. If
        // either test fails this object stays unchanged, and the caller still gets a reference to
        // it.
        if (const auto* source = dynamic_cast<const FbxAnimCurveKFCurve*>(&other)) {
            CopyCurve(*source, true);
        }
    }
    return *this;
}

bool FbxAnimCurveKFCurve::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxAnimCurveBase::InitStorage(cloneSource);
    // An existing key curve is kept, since a second one would orphan the first. The returned value
    // speaks for the base only; should no key curve come into being, the null checks in the other
    // methods take over.
    if (curve_ == nullptr) curve_ = KFCurve::Create();
    return made;
}

void FbxAnimCurveKFCurve::TearDown(bool recursive) {
    if (curve_ != nullptr) {
        KFCurve::Delete(curve_);
        // The null tells the destructor that the key curve is already gone, and turns later calls
        // on this object into their neutral answers.
        curve_ = nullptr;
    }
    FbxObject::TearDown(recursive);
}

void FbxAnimCurveKFCurve::ReplaceKFCurve(KFCurve* curve) {
    // The object takes ownership of the curve passed in and deletes the one it had. Passing the
    // current curve must return early, or the delete below would destroy the curve just installed.
    // The object's extrapolation fields are not read from the new curve; the next
    // PushExtrapolation writes them over its settings.
    if (curve == nullptr || curve == curve_) return;
    KFCurve* previous = curve_;
    curve_ = curve;
    if (previous != nullptr) KFCurve::Delete(previous);
}

void FbxAnimCurveKFCurve::ClearKeys() {
    if (curve_ != nullptr) curve_->ClearKeys();
}

int FbxAnimCurveKFCurve::KeyCount() const { return curve_ != nullptr ? curve_->KeyCount() : 0; }

bool FbxAnimCurveKFCurve::RemoveKeyRange(int first, int last) {
    return curve_ != nullptr && curve_->RemoveKeyRange(first, last);
}

bool FbxAnimCurveKFCurve::RemoveKey(int index) {
    return curve_ != nullptr && curve_->RemoveKey(index);
}

FbxTimeValue FbxAnimCurveKFCurve::KeyTime(int index) const {
    // The infinite time stands for "no key curve" here, because 0 would be an ordinary key time.
    return curve_ != nullptr ? curve_->KeyTime(index) : FbxTimeValue(FbxTimeValue::kInfinite);
}

void FbxAnimCurveKFCurve::SetKeyTime(int index, FbxTimeValue time) {
    if (curve_ != nullptr) curve_->SetKeyTime(index, time);
}

float FbxAnimCurveKFCurve::Evaluate(FbxTimeValue time, int* lastIndex) const {
    return curve_ != nullptr ? curve_->Evaluate(time, lastIndex) : 0.0f;
}

float FbxAnimCurveKFCurve::EvaluateAtIndex(double index) const {
    return curve_ != nullptr ? curve_->EvaluateIndexed(index) : 0.0f;
}

bool FbxAnimCurveKFCurve::TimeInterval(FbxTimeRange& range) const {
    // An interval needs two keys. With none or one the answer is false and the range is left
    // untouched, so a caller must not read it then.
    if (curve_ == nullptr || curve_->KeyCount() < 2) return false;
    range.Set(curve_->KeyTime(0), curve_->KeyTime(curve_->KeyCount() - 1));
    return true;
}

void FbxAnimCurveKFCurve::PushExtrapolation() {
    // Needs a key curve: both callers, StoreV6 and SyncedKeyCurve, check for null first. The
    // direction is from fields to key curve, so a changed field reaches the key curve only with
    // the next push.
    curve_->SetPreExtrapolation(preExtrapolation);
    curve_->SetPreExtrapolationCount(preExtrapolationCount);
    curve_->SetPostExtrapolation(postExtrapolation);
    curve_->SetPostExtrapolationCount(postExtrapolationCount);
}

bool FbxAnimCurveKFCurve::StoreV6(FbxFileCodec& codec, bool legacy) {
    if (curve_ == nullptr) return false;
    // The key curve writes its own state, so the object's settings must reach it before the write.
    // The legacy flag merely selects version 4007 instead of 4008.
    PushExtrapolation();
    return curve_->WriteCurveV6(codec, false, false, legacy ? kVersionLegacy : kVersionCurrent);
}

bool FbxAnimCurveKFCurve::Retrieve(FbxFileCodec& codec) {
    if (curve_ == nullptr) return false;
    const bool read = curve_->ReadFromBlock(codec, false, false);
    // The opposite direction to PushExtrapolation, run whatever the read returned, so that the
    // fields match the key curve. Without it the next push would overwrite the settings just read
    // with older ones.
    preExtrapolation = curve_->PreExtrapolation();
    postExtrapolation = curve_->PostExtrapolation();
    preExtrapolationCount = curve_->PreExtrapolationCount();
    postExtrapolationCount = curve_->PostExtrapolationCount();
    return read;
}

void FbxAnimCurveKFCurve::ReserveKeys(int count) {
    if (curve_ != nullptr) (void)curve_->ReserveKeysUnlessLocked(count, false);
}

void FbxAnimCurveKFCurve::ModifyBegin() {
    // Begin and end go to whichever key curve is installed at the time of the call. A
    // ReplaceKFCurve between the two would send the end to a curve that never saw the begin.
    if (curve_ != nullptr) curve_->ModifyBegin();
}

void FbxAnimCurveKFCurve::ModifyEnd() {
    if (curve_ != nullptr) curve_->ModifyEnd();
}

void FbxAnimCurveKFCurve::SetKeyAll(int index, FbxTimeValue time, float value,
                                    std::uint32_t interpolation, std::uint32_t tangentMode,
                                    float word0, float word1, std::uint32_t weightedBits,
                                    float rightWeight, float nextLeftWeight, float rightVelocity,
                                    float nextLeftVelocity) {
    if (curve_ == nullptr) return;
    curve_->SetKeyAll(index, time, value, interpolation, tangentMode, word0, word1, weightedBits,
                      rightWeight, nextLeftWeight, rightVelocity, nextLeftVelocity);
}

int FbxAnimCurveKFCurve::InsertKey(FbxTimeValue time, int* lastIndex) {
    return curve_ != nullptr ? curve_->InsertKey(time, lastIndex) : 0;
}

double FbxAnimCurveKFCurve::FindKey(FbxTimeValue time, int* lastIndex) const {
    // Key positions start at 0, so -1 cannot be mistaken for one.
    return curve_ != nullptr ? curve_->FindKey(time, lastIndex) : -1.0;
}

bool FbxAnimCurveKFCurve::ScaleValues(float factor) {
    return curve_ != nullptr && curve_->ScaleValues(false, factor);
}

bool FbxAnimCurveKFCurve::ScaleValuesAndTangents(float factor) {
    return curve_ != nullptr && curve_->ScaleValuesAndTangents(false, factor);
}

void FbxAnimCurveKFCurve::SetKeyTcb(int index, FbxTimeValue time, float value, float tension,
                                    float continuity, float bias) {
    if (curve_ != nullptr) curve_->SetKeyTcb(index, time, value, tension, continuity, bias);
}

int FbxAnimCurveKFCurve::KeyInterpolation(int index) const {
    return curve_ != nullptr ? static_cast<int>(curve_->KeyFlags(index) & kInterpolationMask)
                             : static_cast<int>(KFCurveKeyAttr::Cubic);
}

void FbxAnimCurveKFCurve::SetKeyInterpolation(int index, std::uint32_t interpolation) {
    if (curve_ != nullptr) curve_->SetInterpolation(index, interpolation);
}

int FbxAnimCurveKFCurve::KeyConstantMode(int index) const {
    return curve_ != nullptr ? static_cast<int>(curve_->KeyFlags(index) & kConstantMask) : 0;
}

int FbxAnimCurveKFCurve::KeyTangentMode(int index, bool withContinuity) const {
    if (curve_ == nullptr) return static_cast<int>(KFCurveKeyAttr::TangeantAuto);
    // The wider mask adds bits 12 to 14 to the tangent bits. Flags 0x4408 give 0x400 without
    // continuity and 0x4400 with it, so the two results must not be compared with each other.
    const std::uint32_t mask = withContinuity ? kTangentWithContinuityMask : kTangentMask;
    return static_cast<int>(curve_->KeyFlags(index) & mask);
}

void FbxAnimCurveKFCurve::SetKeyConstantMode(int index, std::uint32_t mode) {
    if (curve_ != nullptr) curve_->SetConstantMode(index, mode);
}

void FbxAnimCurveKFCurve::SetKeyTangentMode(int index, std::uint32_t mode) {
    if (curve_ != nullptr) curve_->SetTangentMode(index, mode, false);
}

float FbxAnimCurveKFCurve::KeyValue(int index) const {
    return curve_ != nullptr ? curve_->KeyValue(index) : 0.0f;
}

void FbxAnimCurveKFCurve::SetKeyValue(int index, float value) {
    if (curve_ != nullptr) curve_->SetKeyValue(index, value);
}

void FbxAnimCurveKFCurve::AddToKeyValue(int index, float amount) {
    // Reads, adds and writes back through the key curve: a value of 2 with amount 0.5 becomes 2.5.
    // Derivatives are not addressed here; ScaleKeyDerivatives is the separate call for them.
    if (curve_ != nullptr) curve_->SetKeyValue(index, curve_->KeyValue(index) + amount);
}

void FbxAnimCurveKFCurve::ScaleKeyValue(int index, float factor) {
    if (curve_ != nullptr) curve_->SetKeyValue(index, curve_->KeyValue(index) * factor);
}

void FbxAnimCurveKFCurve::ScaleKeyDerivatives(int index, float factor) {
    if (curve_ != nullptr) curve_->ScaleKeyDerivatives(index, factor);
}

void FbxAnimCurveKFCurve::SetKeyBreak(int index, bool on) {
    if (curve_ != nullptr) curve_->SetBreak(index, on);
}

bool FbxAnimCurveKFCurve::KeyBreak(int index) const {
    return curve_ != nullptr && (curve_->KeyFlags(index) & KFCurveKeyAttr::GenericBreak) != 0;
}

float FbxAnimCurveKFCurve::LeftDerivative(int index) const {
    return curve_ != nullptr ? curve_->LeftDerivative(index) : 0.0f;
}

void FbxAnimCurveKFCurve::SetLeftDerivative(int index, float derivative) {
    if (curve_ != nullptr) curve_->SetLeftDerivative(index, derivative);
}

float FbxAnimCurveKFCurve::LeftAuto(int index, bool applyClamp) const {
    return curve_ != nullptr ? curve_->LeftAuto(index, applyClamp) : 0.0f;
}

KFCurveTangentInfo FbxAnimCurveKFCurve::LeftTangentInfo(int index) const {
    return curve_ != nullptr ? curve_->LeftTangentInfo(index) : KFCurveTangentInfo{};
}

void FbxAnimCurveKFCurve::SetLeftTangentInfo(int index, const KFCurveTangentInfo& info,
                                             bool forceDerivative) {
    if (curve_ != nullptr) curve_->SetLeftTangentInfo(index, info, forceDerivative);
}

float FbxAnimCurveKFCurve::RightDerivative(int index) const {
    return curve_ != nullptr ? curve_->RightDerivative(index) : 0.0f;
}

void FbxAnimCurveKFCurve::SetRightDerivative(int index, float derivative) {
    if (curve_ != nullptr) curve_->SetRightDerivative(index, derivative);
}

float FbxAnimCurveKFCurve::RightAuto(int index, bool applyClamp) const {
    return curve_ != nullptr ? curve_->RightAuto(index, applyClamp) : 0.0f;
}

KFCurveTangentInfo FbxAnimCurveKFCurve::RightTangentInfo(int index) const {
    return curve_ != nullptr ? curve_->RightTangentInfo(index) : KFCurveTangentInfo{};
}

void FbxAnimCurveKFCurve::SetRightTangentInfo(int index, const KFCurveTangentInfo& info,
                                              bool forceDerivative) {
    if (curve_ != nullptr) curve_->SetRightTangentInfo(index, info, forceDerivative);
}

bool FbxAnimCurveKFCurve::IsNextLeftWeighted(int index) const {
    return curve_ != nullptr && curve_->IsNextLeftWeighted(index);
}

bool FbxAnimCurveKFCurve::IsRightWeighted(int index) const {
    return curve_ != nullptr && curve_->IsRightWeighted(index);
}

float FbxAnimCurveKFCurve::NextLeftWeight(int index) const {
    // Weights and velocities are addressed by the first key of a segment: index 3 means the right
    // side of key 3, and for the "next left" calls the left side of key 4.
    return curve_ != nullptr ? curve_->NextLeftWeight(index) : 0.0f;
}

float FbxAnimCurveKFCurve::RightWeight(int index) const {
    return curve_ != nullptr ? curve_->RightWeight(index) : 0.0f;
}

void FbxAnimCurveKFCurve::SetNextLeftWeight(int index, float weight, bool adjust) {
    if (curve_ != nullptr) curve_->SetNextLeftWeight(index, weight, adjust);
}

void FbxAnimCurveKFCurve::SetRightWeight(int index, float weight, bool adjust) {
    if (curve_ != nullptr) curve_->SetRightWeight(index, weight, adjust);
}

float FbxAnimCurveKFCurve::NextLeftVelocity(int index) const {
    return curve_ != nullptr ? curve_->NextLeftVelocity(index) : 0.0f;
}

float FbxAnimCurveKFCurve::RightVelocity(int index) const {
    return curve_ != nullptr ? curve_->RightVelocity(index) : 0.0f;
}

float FbxAnimCurveKFCurve::DerivativeAt(FbxTimeValue time, int* lastIndex) const {
    return curve_ != nullptr ? curve_->DerivativeAt(time, lastIndex) : 0.0f;
}

float FbxAnimCurveKFCurve::RightDerivativeAt(FbxTimeValue time, int* lastIndex) const {
    return curve_ != nullptr ? curve_->RightDerivativeAt(time, lastIndex) : 0.0f;
}

void FbxAnimCurveKFCurve::CopyCurve(const FbxAnimCurveKFCurve& source, bool withKeys) {
    // The object's part is copied first and needs no key curve. Only then come the key curves, and
    // copying one onto itself is ruled out before that step.
    CopyFrom(source);
    if (curve_ == nullptr || &source == this) return;
    // The source's own settings travel with its key curve.
    KFCurve* sourceCurve = const_cast<FbxAnimCurveKFCurve&>(source).SyncedKeyCurve();
    // The copy goes into the existing key curve instead of replacing it, so each object keeps its
    // own. withKeys is passed on to the key curve's copy.
    if (sourceCurve != nullptr) curve_->CopyFrom(*sourceCurve, withKeys);
}

float FbxAnimCurveKFCurve::DefaultValue(int destinationIndex) const {
    // A connected property outranks the key curve: its value is the default as long as the
    // destination at this index is usable. The result of reading is not checked, so 0 comes back
    // if the read leaves the variable alone.
    const FbxPropertyRef destination = RootProperty().DestinationPropertyAt(destinationIndex);
    if (destination.IsUsable()) {
        float value = 0.0f;
        (void)destination.ReadValue(&value, FbxValueKind::kFloat);
        return value;
    }
    return curve_ != nullptr ? curve_->DefaultValue() : 0.0f;
}

void FbxAnimCurveKFCurve::SetDefaultValue(float value, int destinationIndex) {
    const FbxPropertyRef destination = RootProperty().DestinationPropertyAt(destinationIndex);
    // Follows the same choice as DefaultValue, so a value set here is looked up in the same place.
    // Just one of the two is written; the key curve's own default stays as it was while a property
    // is connected.
    if (destination.IsUsable()) {
        (void)destination.WriteValue(&value, FbxValueKind::kFloat, true);
    } else if (curve_ != nullptr) {
        curve_->SetDefaultValue(value);
    }
}

KFCurve* FbxAnimCurveKFCurve::SyncedKeyCurve() {
    if (curve_ == nullptr) return nullptr;
    PushExtrapolation();
    return curve_;
}

const float* FbxAnimCurveKFCurve::Color() const {
    if (curve_ == nullptr) return nullptr;
    // The caller gets a pointer into this object, which a later call fills anew and which ends
    // with the object. It must be copied to be kept and must not be freed.
    curve_->Color(color_);
    return color_;
}

void FbxAnimCurveKFCurve::SetColor(const float* rgb) {
    if (curve_ != nullptr && rgb != nullptr) curve_->SetColor(rgb);
}

// ---- Keys by value ----

int FbxAnimCurveKFCurve::AddKeyRecord(FbxTimeValue time, const FbxCurveKeyImpl* keyData,
                                      int* lastIndex) {
    // Without a key curve the result is 0, as in InsertKey; a missing key object gives -1. The
    // time argument overrides the time stored in the key object.
    if (curve_ == nullptr) return 0;
    if (keyData == nullptr) return -1;
    return curve_->AddKey(time, RecordOf(keyData->Data(), time), lastIndex);
}

bool FbxAnimCurveKFCurve::SetKeyRecord(int index, const FbxCurveKeyImpl* keyData) {
    if (curve_ == nullptr || keyData == nullptr) return false;
    // Unlike AddKeyRecord, this takes the time from the key object, so setting a key can also move
    // it.
    return curve_->SetKey(index, RecordOf(keyData->Data(), keyData->Time()));
}

int FbxAnimCurveKFCurve::AddKeyFromHandle(FbxTimeValue time, const FbxCurveKeyHandle& handle,
                                          int* lastIndex) {
    if (curve_ == nullptr) return 0;
    return AddKeyRecord(time, handle.KeyData(), lastIndex);
}

bool FbxAnimCurveKFCurve::SetKeyFromHandle(int index, const FbxCurveKeyHandle& handle) {
    // The time used is that of the key data; the handle's own time is not read here. A handle
    // without data makes the result false.
    return SetKeyRecord(index, handle.KeyData());
}

int FbxAnimCurveKFCurve::AddDefaultKey(FbxTimeValue time, int* lastIndex) {
    const FbxCurveKeyImpl key(time);
    // The key object may live on the stack because RecordOf copies its fields before the call
    // returns.
    return AddKeyRecord(time, &key, lastIndex);
}

FbxCurveKeyHandle FbxAnimCurveKFCurve::KeyHandleAt(int index) const {
    FbxCurveKeyHandle handle;
    FbxCurveKeyImpl* keyData = handle.KeyData();
    // With no key curve, no allocated data or an index out of range, the caller gets the handle as
    // constructed. With 3 keys, indices 0 to 2 pass.
    if (curve_ == nullptr || keyData == nullptr || index < 0 || index >= curve_->KeyCount()) {
        return handle;
    }
    const KFCurveKeyRecord record = curve_->KeyRecordAt(index);
    handle.SetTime(record.time);
    // The time goes into both the handle and its data, since SetKeyRecord reads the latter. A
    // handle from here can thus go back through SetKeyFromHandle with the key's time unchanged.
    keyData->SetTime(record.time);
    FbxCurveKeyData& data = keyData->Data();
    data.value = record.value;
    data.flags = record.flags;
    for (int n = 0; n < 4; ++n) data.tangentWords[n] = record.words[n];
    return handle;
}

// Install the allocator before making handles meant to carry data: the constructor asks for it
// just once, and a handle made earlier stays empty.
void FbxAnimCurveKFCurve::SetKeyDataAllocator(FbxKeyDataAllocator allocator) noexcept {
    g_keyDataAllocator = allocator;
}

void FbxAnimCurveKFCurve::SetKeyDataCopier(FbxKeyDataCopier copier) noexcept {
    g_keyDataCopier = copier;
}

void FbxAnimCurveKFCurve::SetKeyDataReleaser(FbxKeyDataReleaser releaser) noexcept {
    g_keyDataReleaser = releaser;
}

FbxKeyDataAllocator FbxAnimCurveKFCurve::KeyDataAllocator() noexcept { return g_keyDataAllocator; }

FbxKeyDataCopier FbxAnimCurveKFCurve::KeyDataCopier() noexcept { return g_keyDataCopier; }

FbxKeyDataReleaser FbxAnimCurveKFCurve::KeyDataReleaser() noexcept { return g_keyDataReleaser; }

}  // namespace rezida
