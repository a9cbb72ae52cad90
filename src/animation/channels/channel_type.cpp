/*
 * Turns raw channel values into defaults, text and comparisons as directed by a type record, and
 * finds those records by index, name or position. The fixed records sit in one constant table
 * whose addresses serve as identities, while a separate sorted list of pointers answers name
 * searches and also takes in registered types. Value operations receive untyped memory and branch
 * on the record's kind: a time is a 64-bit integer, numbers, vectors and matrices are runs of
 * doubles. The caller must pass memory as large as the type's size, since nothing here can check
 * it.
 */
#include "animation/channels/channel_type.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/time/time_value.h"

namespace rezida {
namespace {

using Type = KFCurveChannelType;

// Kept in index order: other code refers to a fixed type by its index.
constexpr Type kFixedTypes[Type::kFixedCount] = {
    {"Number", Type::kNumber},
    {"Time", Type::kTime},
    {"Vector", Type::kVector},
    {"Vector4", Type::kVector4},
    {"Matrix", Type::kMatrix},
    {"Real", Type::kNumber},
    {"Integer", Type::kNumber},
    {"Float", Type::kNumber},
    {"Action", Type::kNumber},
    {"Intensity", Type::kNumber},
    {"Cone angle", Type::kNumber},
    {"Fog", Type::kNumber},
    {"Shape", Type::kNumber},
    {"FieldOfView", Type::kNumber},
    {"FieldOfViewX", Type::kNumber},
    {"FieldOfViewY", Type::kNumber},
    {"OpticalCenterX", Type::kNumber},
    {"OpticalCenterY", Type::kNumber},
    {"Roll", Type::kNumber},
    {"Camera Index", Type::kNumber},
    {"TimeWarp", Type::kNumber},
    {"Visibility", Type::kNumber},
    {"Bool", Type::kNumber},
    {"Enum", Type::kNumber},
    {"Color", Type::kVector},
    {"ColorAndAlpha", Type::kVector4},
    {"Translation UV", Type::kVector},
    {"Scaling UV", Type::kVector},
    {"HSB", Type::kVector},
    {"Translation", Type::kVector},
    {"Scaling", Type::kVector},
    {"Rotation", Type::kVector},
    {"Lcl Translation", Type::kVector},
    {"Lcl Scaling", Type::kVector},
    {"Lcl Rotation", Type::kVector},
    {"Matrix Translation", Type::kMatrix},
    {"Matrix Scaling", Type::kMatrix},
    {"Matrix Rotation", Type::kMatrix},
    {"Matrix Transformation", Type::kMatrix},
    {"Orientation", Type::kVector},
    {"Look at", Type::kVector},
    {"Quaternion", Type::kVector4},
    {"Lcl Quaternion", Type::kVector4},
    {"Occlusion", Type::kNumber},
    {"Weight", Type::kNumber},
    {"IK Reach Translation", Type::kNumber},
    {"IK Reach Rotation", Type::kNumber},
};

// Does no range check, so an index from outside must come through FixedType instead.
const Type* FixedAt(Type::Fixed index) { return &kFixedTypes[index]; }

// Holds borrowed pointers only. The 47 fixed types leave room for three more in the 50 places.
struct Registry {
    const Type* types[Type::kRegistryCapacity] = {};
    int count = 0;

    bool Add(const Type* type) {
        if (type == nullptr || count >= Type::kRegistryCapacity) return false;
        types[count++] = type;
        // Find's binary search needs exactly this strcmp order, in which capitals come before
        // small letters. A duplicate name is accepted and placed after its earlier namesakes.
        std::stable_sort(types, types + count, [](const Type* a, const Type* b) {
            return std::strcmp(a->Name(), b->Name()) < 0;
        });
        return true;
    }
};

// Filled with the fixed types on first use, before any caller can look one
// up; afterwards only Register changes it.
Registry& TheRegistry() {
    // The language runs this initialiser once, even when several threads arrive together.
    // Returning the registry by value is fine because its pointers lead into the constant table,
    // not into the local object.
    static Registry registry = [] {
        Registry filled;
        for (const Type& type : kFixedTypes) filled.Add(&type);
        return filled;
    }();
    return registry;
}

bool NameIs(const Type* type, const char* name) { return std::strcmp(type->Name(), name) == 0; }

// Component names of the vector kinds, by the type's name.
const char* const kXyz[] = {"x", "y", "z", "w"};
const char* const kRgb[] = {"r", "g", "b", "a"};
// Only two names, so ComponentName must lower its count to 2 before indexing here.
const char* const kUv[] = {"U", "V"};
const char* const kHsb[] = {"H", "S", "B"};

constexpr int kPrecision = 2;

// The number at `text`, and where it ends.
double ReadNumber(const char* text, const char** end) {
    // strtod leaves stop at the start of the text when it finds no number, which is how ReadBraces
    // tells a missing number from a real 0.
    char* stop = nullptr;
    const double value = std::strtod(text, &stop);
    *end = stop;
    return value;
}

// "{a,b,...}" with exactly n numbers.
bool ReadBraces(const char* text, double* values, int n) {
    if (text == nullptr || text[0] != '{') return false;
    const char* at = text + 1;
    for (int i = 0; i < n; ++i) {
        const char* end = nullptr;
        const double value = ReadNumber(at, &end);
        if (end == at) return false;
        values[i] = value;
        // A comma must follow each number but the last. With n = 3, "{1,2,3}" passes, while
        // "{1,2,3,4}" is refused at the comma after 3, when all three values are already stored.
        // Blanks before a number are skipped by strtod, but a blank before a comma or brace is
        // refused; text after the closing brace is not looked at.
        const char expected = i + 1 < n ? ',' : '}';
        if (*end != expected) return false;
        at = end + 1;
    }
    return true;
}

// The values with two decimals, comma-separated in braces when `braces`.
void FormatValues(char* scratch, std::size_t size, const double* values, int n, bool braces) {
    std::size_t used = 0;
    auto put = [&](const char* format, double value) {
        if (used >= size) return;
        const int written = std::snprintf(scratch + used, size - used, format, kPrecision, value);
        // snprintf returns the length the full text would have had, so the sum is held to size -
        // 1, the place of the terminator. Without that, size - used could wrap round on the next
        // call.
        if (written > 0) used = std::min(size - 1, used + static_cast<std::size_t>(written));
    };
    auto putText = [&](const char* text) {
        if (used >= size) return;
        const int written = std::snprintf(scratch + used, size - used, "%s", text);
        if (written > 0) used = std::min(size - 1, used + static_cast<std::size_t>(written));
    };
    if (braces) putText("{");
    for (int i = 0; i < n; ++i) {
        if (i > 0) putText(",");
        put("%.*f", values[i]);
    }
    if (braces) putText("}");
}

}  // namespace

// The base is chosen by kind alone: "Lcl Rotation" gives "Vector", and "Vector" gives itself. A
// walk up the bases therefore ends when a type is its own base, not at null.
const KFCurveChannelType* KFCurveChannelType::BaseType() const {
    switch (kind_) {
        case kNumber:
            return FixedAt(kNumberType);
        case kVector:
            return FixedAt(kVectorType);
        case kVector4:
            return FixedAt(kVector4Type);
        case kMatrix:
            return FixedAt(kMatrixType);
        default:
            return this;
    }
}

bool KFCurveChannelType::SetDefault(void* value) const {
    if (kind_ == kNone || value == nullptr) return false;
    // Times need their own branch because their component count is 0, so the loop below would
    // leave the value unset.
    if (kind_ == kTime) {
        const std::int64_t zero = 0;
        std::memcpy(value, &zero, sizeof zero);
    } else {
        auto* values = static_cast<double*>(value);
        for (int i = 0; i < componentCount_; ++i) values[i] = 0.0;
    }
    return true;
}

bool KFCurveChannelType::FromText(const char* text, void* value) const {
    if (kind_ == kNone || value == nullptr) return false;
    if (kind_ == kTime) {
        FbxTimeValue time;
        (void)time.FromText(text != nullptr ? text : "", 0, 2);
        const std::int64_t ticks = time.Ticks();
        std::memcpy(value, &ticks, sizeof ticks);
        return true;
    }
    auto* values = static_cast<double*>(value);
    if (kind_ == kNumber) {
        // The end position is ignored, so "12abc" reads as 12.
        const char* end = nullptr;
        values[0] = text != nullptr ? ReadNumber(text, &end) : 0.0;
        return true;
    }
    // Null text is refused here, whereas numbers and times accept it.
    return ReadBraces(text, values, componentCount_);
}

bool KFCurveChannelType::ToText(char* buffer, int length, const void* value) const {
    if (kind_ == kNone || value == nullptr) return false;
    // Sixteen numbers of any magnitude: "%.2f" of the largest double takes
    // 312 characters.
    char scratch[16 * 320];
    // Keeps strlen below valid even if the time formatter writes nothing.
    scratch[0] = '\0';
    if (kind_ == kTime) {
        std::int64_t ticks;
        std::memcpy(&ticks, value, sizeof ticks);
        (void)FbxTimeValue(ticks).ToText(scratch, sizeof scratch, 5, 0, 2);
    } else {
        FormatValues(scratch, sizeof scratch, static_cast<const double*>(value), componentCount_,
                     kind_ != kNumber);
    }
    if (buffer != nullptr && length > 0) {
        // Truncation still counts as success: the vector text "{1.00,2.00,3.00}" with length 4
        // becomes "{1." and a terminator. A null buffer or a length of 0 or less writes nothing
        // and also gives true.
        const std::size_t n = std::min(std::strlen(scratch), static_cast<std::size_t>(length - 1));
        std::memcpy(buffer, scratch, n);
        buffer[n] = '\0';
    }
    return true;
}

const char* KFCurveChannelType::ComponentName(int index) const {
    switch (kind_) {
        case kTime:
            return "?";
        case kVector:
        case kVector4: {
            const char* const* names = kXyz;
            int count = kind_ == kVector ? 3 : 4;
            // The choice goes by name, not address, so a registered vector type that is also
            // called "Color" gets the colour letters.
            if (NameIs(this, "Color") || NameIs(this, "ColorAndAlpha")) {
                names = kRgb;
            } else if (NameIs(this, "Translation UV") || NameIs(this, "Scaling UV")) {
                names = kUv;
                // The UV types store three components but name two, so index 2 gives "?".
                count = 2;
            } else if (NameIs(this, "HSB")) {
                names = kHsb;
            }
            return index >= 0 && index < count ? names[index] : "?";
        }
        default:
            return nullptr;
    }
}

const KFCurveChannelType* KFCurveChannelType::FixedType(Fixed index) {
    return index >= 0 && index < kFixedCount ? FixedAt(index) : nullptr;
}

const KFCurveChannelType* KFCurveChannelType::Find(const char* name) {
    if (name == nullptr) return nullptr;
    // Tested before the search, so this name gives "Action" even if a type called "Trigger" has
    // been registered.
    if (std::strcmp(name, "Trigger") == 0) return FixedAt(kActionType);
    const Registry& registry = TheRegistry();
    int low = 0;
    int high = registry.count - 1;
    // A match, if there is one, lies between low and high inclusive; each step drops the middle
    // entry, so the loop ends.
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = std::strcmp(registry.types[middle]->Name(), name);
        if (order == 0) return registry.types[middle];
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return nullptr;
}

bool KFCurveChannelType::Register(const KFCurveChannelType* type) {
    return TheRegistry().Add(type);
}

int KFCurveChannelType::RegisteredCount() { return TheRegistry().count; }

// Positions follow the sorted order, so a later Register can shift the type found at a given
// index.
const KFCurveChannelType* KFCurveChannelType::RegisteredAt(int index) {
    const Registry& registry = TheRegistry();
    return index >= 0 && index < registry.count ? registry.types[index] : nullptr;
}

bool KFCurveChannelType::IsDiscrete(const KFCurveChannelType* type) {
    for (const Fixed index :
         {kBoolType, kActionType, kIntegerType, kEnumType, kCameraIndexType, kVisibilityType}) {
        // Compares addresses, so a separate type object of the same name is not discrete.
        if (type == FixedAt(index)) return true;
    }
    return false;
}

const KFCurveChannelType* KFCurveChannelType::ValueKind(const KFCurveChannelType* type) {
    // Null also gives "Number".
    return type == FixedAt(kTimeType) ? FixedAt(kTimeType) : FixedAt(kNumberType);
}

bool KFCurveChannelType::ValuesEqual(const KFCurveChannelType* type, const void* a, const void* b,
                                     double tolerance) {
    // Null equals nothing, not even another null.
    if (type == nullptr || a == nullptr || b == nullptr) return false;
    if (type != FixedAt(kTimeType) && type->componentCount_ > 0) {
        const auto* x = static_cast<const double*>(a);
        const auto* y = static_cast<const double*>(b);
        for (int i = 0; i < type->componentCount_; ++i) {
            // Written as a negated <= so that a NaN difference counts as unequal; two equal
            // infinities differ for the same reason. With a tolerance of 0.01, 1.0 and 1.005 are
            // equal, and one component out of range settles the answer.
            if (!(std::fabs(x[i] - y[i]) <= tolerance)) return false;
        }
        return true;
    }
    // Compares eight bytes for a time, with no tolerance. A kNone type has size 0, so its values
    // are equal whenever both pointers are set.
    return std::memcmp(a, b, static_cast<std::size_t>(type->size_)) == 0;
}

}  // namespace rezida
