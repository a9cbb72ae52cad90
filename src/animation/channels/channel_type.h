// The value types of channel trees: what a channel animates (a number, a
// time, a vector of three or four components, a 4x4 matrix, or one of their
// named variants such as "Lcl Rotation" or "Color"), with the size of one
// value, its component count, the type it derives from, and the value's
// default, text forms and component names.
//
// A process-wide registry, sorted by name, holds the 47 fixed types from the
// start; the channel tree recognises translation, rotation and scaling
// channels, time warps and rotation kinds by comparing with the fixed types'
// addresses, and the readers of the older layouts find types by name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rezida {

class KFCurveChannelType {
public:
    // The kinds of value; kNone keeps the base behaviour (no default, no
    // text form, no component names).
    enum Kind : std::uint8_t { kNone, kNumber, kTime, kVector, kVector4, kMatrix };

    // The indices of the fixed types.
    enum Fixed : int {
        kNumberType = 0,
        kTimeType = 1,
        kVectorType = 2,
        kVector4Type = 3,
        kMatrixType = 4,
        kRealType = 5,
        kIntegerType = 6,
        kFloatType = 7,
        kActionType = 8,
        kIntensityType = 9,
        kConeAngleType = 10,
        kFogType = 11,
        kShapeType = 12,
        kFieldOfViewType = 13,
        kFieldOfViewXType = 14,
        kFieldOfViewYType = 15,
        kOpticalCenterXType = 16,
        kOpticalCenterYType = 17,
        kRollType = 18,
        kCameraIndexType = 19,
        kTimeWarpType = 20,
        kVisibilityType = 21,
        kBoolType = 22,
        kEnumType = 23,
        kColorType = 24,
        kColorAndAlphaType = 25,
        kTranslationUVType = 26,
        kScalingUVType = 27,
        kHSBType = 28,
        kTranslationType = 29,
        kScalingType = 30,
        kRotationType = 31,
        kLclTranslationType = 32,
        kLclScalingType = 33,
        kLclRotationType = 34,
        kMatrixTranslationType = 35,
        kMatrixScalingType = 36,
        kMatrixRotationType = 37,
        kMatrixTransformationType = 38,
        kOrientationType = 39,
        kLookAtType = 40,
        kQuaternionType = 41,
        kLclQuaternionType = 42,
        kOcclusionType = 43,
        kWeightType = 44,
        kIKReachTranslationType = 45,
        kIKReachRotationType = 46,
        kFixedCount = 47,
    };
    static constexpr int kRegistryCapacity = 50;

    // A type of the kind (size and component count from it) deriving from
    // the kind's base type ("Number", "Vector", "Vector4" or "Matrix"); the
    // time kind and kNone derive from the type itself. The name is not
    // copied: it must outlive the type.
    constexpr KFCurveChannelType(const char* name, Kind kind)
        : size_(SizeOf(kind)), componentCount_(ComponentsOf(kind)), name_(name), kind_(kind) {}
    KFCurveChannelType(const KFCurveChannelType&) = delete;
    KFCurveChannelType& operator=(const KFCurveChannelType&) = delete;

    const char* Name() const { return name_; }
    int Size() const { return size_; }
    int ComponentCount() const { return componentCount_; }
    Kind ValueKindOf() const { return kind_; }
    const KFCurveChannelType* BaseType() const;

    // Values are doubles, one per component, except the time kind's 64-bit
    // tick count. Each operation answers false (or null) for kNone.
    bool SetDefault(void* value) const;
    // Numbers and times always read (the leading number of the text, 0 when
    // there is none); vectors and matrices need their brace form, and a
    // malformed text is refused after the numbers before the fault were
    // stored.
    bool FromText(const char* text, void* value) const;
    // The value with two decimals per component; at most length - 1
    // characters are written, and the buffer is always terminated.
    bool ToText(char* buffer, int length, const void* value) const;
    // A short name ("x", "r", "U", "H", ...), "?" past the components; null
    // for numbers and matrices.
    const char* ComponentName(int index) const;

    // ---- The registry ----

    static const KFCurveChannelType* FixedType(Fixed index);
    // "Trigger" is the old name of "Action". Null for a name no type bears.
    static const KFCurveChannelType* Find(const char* name);
    // Adds a type and keeps the registry sorted by name; false, with nothing
    // changed, when the registry is full or the type is null. The type must
    // outlive the process's use of the registry.
    static bool Register(const KFCurveChannelType* type);
    static int RegisteredCount();
    static const KFCurveChannelType* RegisteredAt(int index);

    // "Bool", "Action", "Integer", "Enum", "Camera Index" and "Visibility".
    static bool IsDiscrete(const KFCurveChannelType* type);
    // "Time" for the time type, "Number" for every other.
    static const KFCurveChannelType* ValueKind(const KFCurveChannelType* type);
    // Component by component within the tolerance; times and types without
    // components compare their bytes.
    static bool ValuesEqual(const KFCurveChannelType* type, const void* a, const void* b,
                            double tolerance);

private:
    static constexpr int SizeOf(Kind kind) {
        switch (kind) {
            case kNumber:
            case kTime:
                return 8;
            case kVector:
                return 24;
            case kVector4:
                return 32;
            case kMatrix:
                return 128;
            default:
                return 0;
        }
    }
    static constexpr int ComponentsOf(Kind kind) {
        switch (kind) {
            case kNumber:
                return 1;
            case kVector:
                return 3;
            case kVector4:
                return 4;
            case kMatrix:
                return 16;
            default:
                return 0;
        }
    }

    int size_;
    int componentCount_;
    const char* name_;
    Kind kind_;
};

}  // namespace rezida
