/*
 * Turns a runtime kind number into work on the C++ type that stores it. Nearly every function here
 * hands VisitKind a generic lambda, which runs with the matching type, or gets the fallback result
 * (0, null or false) for an undefined kind. Storage comes in two pairings that must not be mixed:
 * AllocateValue with FreeValue, and ConstructValue with DestroyValue; FbxScratchValue picks one
 * pairing by size and remembers it.
 */
#include "object/values/value_kind.h"

#include <cstddef>
#include <new>

#include "foundation/memory/memory_hooks.h"
#include "object/values/value_kind_types.h"

namespace rezida {

using value_kind_detail::VisitKind;

namespace {

template <int N>
bool ComponentsEqual(const double* a, const double* b) {
    for (int i = 0; i < N; ++i) {
        // NaN compared with itself is false, so one NaN component makes the whole value unequal;
        // 0.0 and -0.0 count as equal.
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

}  // namespace

std::size_t FbxValueKind::SizeOf(std::int32_t kind) {
    return VisitKind(kind, std::size_t{0},
                     [](auto tag) { return sizeof(typename decltype(tag)::Type); });
}

int FbxValueKind::ComponentCount(std::int32_t kind) {
    switch (kind) {
        case kVector2:
            return 2;
        case kVector:
            return 3;
        case kVector4:
            return 4;
        case kMatrix:
            return 16;
        case kEnum:
            return 1;
        default:
            // The range covers kinds 1 to 12; kEnum (17) lies outside it and needs its own case,
            // while kKString (18) falls through to 0.
            return kind >= kByte && kind <= kNumber ? 1 : 0;
    }
}

namespace {

// A new stored value of type T: its zero value. The matrix type constructs
// as the identity; a new stored matrix is all zeros.
template <typename T>
T* ZeroValue(T* value) {
    if constexpr (std::is_same_v<T, FbxAffine4>) {
        for (int i = 0; i < 16; ++i) value->Data()[i] = 0.0;
    }
    return value;
}

}  // namespace

void* FbxValueKind::AllocateValue(std::int32_t kind) {
    return VisitKind(kind, static_cast<void*>(nullptr), [](auto tag) -> void* {
        using T = typename decltype(tag)::Type;
        T* value = FbxNew<T>();
        // The null test comes first because ZeroValue writes through the pointer for a matrix.
        return value != nullptr ? ZeroValue(value) : nullptr;
    });
}

// The kind must be the one the value was allocated with, since it alone selects the type that is
// deleted.
bool FbxValueKind::FreeValue(std::int32_t kind, void* storage) {
    return VisitKind(kind, false, [storage](auto tag) {
        using T = typename decltype(tag)::Type;
        FbxDelete(static_cast<T*>(storage));
        return true;
    });
}

void* FbxValueKind::ConstructValue(std::int32_t kind, void* memory) {
    return VisitKind(kind, static_cast<void*>(nullptr), [memory](auto tag) -> void* {
        using T = typename decltype(tag)::Type;
        // Callers align their memory only to max_align_t, as inPlace_ does, so a stricter type
        // must fail to compile.
        static_assert(alignof(T) <= alignof(std::max_align_t));
        return ZeroValue(::new (memory) T());
    });
}

void FbxValueKind::DestroyValue(std::int32_t kind, void* storage) {
    if (storage == nullptr) return;
    (void)VisitKind(kind, false, [storage](auto tag) {
        using T = typename decltype(tag)::Type;
        static_cast<T*>(storage)->~T();
        return true;
    });
}

FbxScratchValue::FbxScratchValue(std::int32_t kind) : kind_(kind) {
    // An undefined kind has size 0 and takes this branch; value_ becomes null, which DestroyValue
    // later ignores.
    if (FbxValueKind::SizeOf(kind) <= kInPlaceBytes) {
        value_ = FbxValueKind::ConstructValue(kind, inPlace_);
    } else {
        value_ = FbxValueKind::AllocateValue(kind);
        onHeap_ = true;
    }
}

FbxScratchValue::~FbxScratchValue() {
    if (onHeap_) {
        (void)FbxValueKind::FreeValue(kind_, value_);
    } else {
        FbxValueKind::DestroyValue(kind_, value_);
    }
}

bool FbxValueKind::ValuesEqual(const void* a, const void* b, std::int32_t kind) {
    if (a == nullptr || b == nullptr) return false;
    return VisitKind(kind, false, [a, b](auto tag) {
        using T = typename decltype(tag)::Type;
        const T& x = *static_cast<const T*>(a);
        const T& y = *static_cast<const T*>(b);
        // Even two identical pointers compare unequal.
        if constexpr (decltype(tag)::kKind == kReference) {
            return false;
        } else if constexpr (std::is_same_v<T, FbxVec2>) {
            return ComponentsEqual<2>(x.Data(), y.Data());
        } else if constexpr (std::is_same_v<T, FbxVec3>) {
            return ComponentsEqual<3>(x.Data(), y.Data());
        } else if constexpr (std::is_same_v<T, FbxVec4>) {
            return ComponentsEqual<4>(x.Data(), y.Data());
        } else if constexpr (std::is_same_v<T, FbxAffine4>) {
            return ComponentsEqual<16>(x.Data(), y.Data());
        } else {
            return x == y;
        }
    });
}

}  // namespace rezida
