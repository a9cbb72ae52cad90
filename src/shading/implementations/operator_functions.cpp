/*
 * Computes the results of binding operators from their named operands, and for some functions
 * works back from a wanted result to an operand. A call enters through Function, which checks the
 * pointers and forwards to the Compute or Reverse of the concrete class. Operands are fetched into
 * Operand holders that free them, converted by the FbxOperandTo functions, and the result goes out
 * as a newly allocated value with its kind, which the caller must free. Reverse can also store its
 * answer in the operand's property when setFlag is set. The makers at the end tie each class to
 * the name it is found by.
 */
#include "shading/implementations/operator_functions.h"

#include <cmath>
#include <cstdint>

#include "foundation/containers/pair_id_registry.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/vector.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/time/time_value.h"
#include "object/values/distance_value.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"
#include "platform/number_format.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/scene_wide/axis_convention.h"
#include "scene/scene_wide/global_settings.h"
#include "shading/implementations/binding_operator.h"
#include "shading/implementations/operand_conversion.h"

namespace rezida {
namespace {

using K = FbxValueKind;

constexpr double kPi = 3.141592653589793;

// One operand, evaluated on construction; its value is freed with the holder
// whatever the evaluation gave.
class Operand {
public:
    // The evaluation writes straight into kind_ and value_. A caller has to look at Evaluated()
    // before trusting the conversions, because a null value quietly converts to zero.
    Operand(const FbxBindingOperator& op, FbxObject& object, const char* name)
        : evaluated_(op.EvaluateEntry(&object, name, &kind_, &value_)) {}
    // Runs for failed evaluations as well, since one may still have left a value behind.
    ~Operand() { FbxBindingOperator::FreeValue(kind_, value_); }
    // A copy would hold the same pointer and free it a second time.
    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;

    bool Evaluated() const noexcept { return evaluated_; }
    std::int32_t Kind() const noexcept { return kind_; }
    const void* Value() const noexcept { return value_; }

    bool ToBool() const { return FbxOperandToBool(kind_, value_); }
    int ToInt() const { return FbxOperandToInt(kind_, value_); }
    float ToFloat() const { return FbxOperandToFloat(kind_, value_); }
    FbxVec3 ToVector() const { return FbxOperandToVector(kind_, value_); }

private:
    std::int32_t kind_ = K::kUndefined;
    void* value_ = nullptr;
    // Has to stay declared after kind_ and value_. Members are initialised in declaration order,
    // so if this came first, the defaults of the other two would overwrite what EvaluateEntry had
    // just stored and the value would be lost.
    bool evaluated_;
};

// Gives the caller a new value of the kind; false when it cannot be had.
template <typename T>
bool HandOut(std::int32_t kind, const T& value, std::int32_t* outKind, void** outValue) {
    // T must be the type that values of this kind are stored as, because the storage is chosen by
    // kind alone and then assigned through a T pointer. The outputs are set only after the
    // allocation succeeded, so a failure leaves them as they were.
    void* storage = K::AllocateValue(kind);
    if (storage == nullptr) return false;
    *static_cast<T*>(storage) = value;
    *outKind = kind;
    *outValue = storage;
    return true;
}

bool HandOutBool(bool value, std::int32_t* outKind, void** outValue) {
    // A Bool is stored as one unsigned byte, the same form ReadInteger expects for that kind.
    return HandOut<std::uint8_t>(K::kBool, value ? 1 : 0, outKind, outValue);
}
bool HandOutInt(int value, std::int32_t* outKind, void** outValue) {
    return HandOut<std::int32_t>(K::kInteger, value, outKind, outValue);
}
bool HandOutFloat(float value, std::int32_t* outKind, void** outValue) {
    return HandOut<float>(K::kFloat, value, outKind, outValue);
}
bool HandOutVector(const FbxVec3& value, std::int32_t* outKind, void** outValue) {
    return HandOut<FbxVec3>(K::kVector, value, outKind, outValue);
}

// Frees a value already handed out and resets both outputs, so that a second evaluation can reuse
// them without leaking the first. If nothing was handed out, this frees whatever the caller passed
// in, so the outputs must hold a valid kind and value pair from the start.
void ClearOut(std::int32_t* outKind, void** outValue) {
    FbxBindingOperator::FreeValue(*outKind, *outValue);
    *outKind = K::kUndefined;
    *outValue = nullptr;
}

// The kind must describe what the pointer leads to. Callers here discard the result, so a refused
// write does not turn a reverse evaluation into a failure.
bool Writes(const FbxPropertyRef& property, const void* value, std::int32_t kind) {
    return property.WriteValue(value, kind, true);
}

// Extends a vector with a fourth component of 1, the four-component form handed to FromTRS.
FbxVec4 Point(const FbxVec3& v) { return FbxVec4(v.x(), v.y(), v.z(), 1.0); }

// "case_" followed by the number in decimal.
struct CaseName {
    // The longest text, "case_-2147483648", takes 16 characters and a terminator, so 24 bytes are
    // enough. The text lives inside the object: a temporary CaseName is good for the call it is
    // passed to, but its pointer must not be kept.
    explicit CaseName(int index) {
        (void)platform::FormatText(text, sizeof text, "case_%d", index);
    }
    char text[24] = {};
};

// The base of every function: the pointer checks, and reverse evaluation
// refused unless the function has one.
class Function : public FbxBindingOperatorFunction {
public:
    // Final, so a derived function cannot skip the null checks; this is what lets Compute take
    // references.
    bool Evaluate(const FbxBindingOperator* op, FbxObject* object, std::int32_t* outKind,
                  void** outValue) const final {
        if (op == nullptr || object == nullptr || outKind == nullptr || outValue == nullptr) {
            return false;
        }
        return Compute(*op, *object, outKind, outValue);
    }
    bool ReverseEvaluate(const FbxBindingOperator* op, FbxObject* object, const void* wanted,
                         void** outValue, std::int32_t* outKind, bool setFlag,
                         int mode) const final {
        if (op == nullptr || object == nullptr || wanted == nullptr || outValue == nullptr ||
            outKind == nullptr) {
            return false;
        }
        // The two outputs change places here: the public call takes the value before the kind,
        // while Reverse takes the kind before the value.
        return Reverse(*op, *object, wanted, outKind, outValue, setFlag, mode);
    }

protected:
    virtual bool Compute(const FbxBindingOperator& op, FbxObject& object, std::int32_t* outKind,
                         void** outValue) const = 0;
    // The wanted pointer carries no kind, so each override decides what type it reads from it and
    // the caller has to supply exactly that. Functions without an override refuse here and leave
    // the outputs untouched.
    virtual bool Reverse(const FbxBindingOperator&, FbxObject&, const void*, std::int32_t*, void**,
                         bool, int) const {
        return false;
    }
};

class AssignOp final : public Function {
    bool Compute(const FbxBindingOperator& op, FbxObject& object, std::int32_t* outKind,
                 void** outValue) const override {
        // The caller's outputs go directly to the evaluation, so "X" keeps its own kind and no
        // conversion takes place.
        return op.EvaluateEntry(&object, "X", outKind, outValue);
    }
};

class ConditionalOperator final : public Function {
    bool Compute(const FbxBindingOperator& op, FbxObject& object, std::int32_t* outKind,
                 void** outValue) const override {
        bool evaluated = false;
        bool predicate = false;
        {
            // The inner block frees the predicate before the chosen operand is evaluated. A
            // predicate that fails counts as false, so "ifFalse" is still evaluated, but the
            // function then reports failure.
            const Operand operand(op, object, "predicate");
            evaluated = operand.Evaluated();
            predicate = evaluated && operand.ToBool();
        }
        // The chosen operand's value stays handed out even when the
        // predicate failed; the caller frees it either way.
        const bool chosen =
            op.EvaluateEntry(&object, predicate ? "ifTrue" : "ifFalse", outKind, outValue);
        return evaluated && chosen;
    }
    bool Reverse(const FbxBindingOperator& op, FbxObject& object, const void* wanted,
                 std::int32_t* outKind, void** outValue, bool setFlag, int) const override {
        // The wanted value is read as an int and becomes the predicate unchanged. An operator
        // without a "predicate" property still succeeds, because the value has been handed out by
        // then.
        const int value = *static_cast<const int*>(wanted);
        if (!HandOutInt(value, outKind, outValue)) return false;
        FbxPropertyRef predicate;
        if (setFlag && op.EntryProperty(&object, "predicate", &predicate)) {
            (void)Writes(predicate, &value, K::kInteger);
        }
        return true;
    }
};

class SwitchOperator final : public Function {
    bool Compute(const FbxBindingOperator& op, FbxObject& object, std::int32_t* outKind,
                 void** outValue) const override {
        int index = 0;
        {
            const Operand selector(op, object, "switch");
            // A selector that cannot be evaluated ends the call; "default" is only for a selector
            // whose case fails.
            if (!selector.Evaluated()) return false;
            index = selector.ToInt();
        }
        // The selector is first reduced to an int, so a Float of 2.7 looks for "case_2" and a
        // negative one for a name such as "case_-1".
        if (op.EvaluateEntry(&object, CaseName(index).text, outKind, outValue)) return true;
        // A failed case may still have handed a value out.
        ClearOut(outKind, outValue);
        return op.EvaluateEntry(&object, "default", outKind, outValue);
    }
    bool Reverse(const FbxBindingOperator& op, FbxObject& object, const void* wanted,
                 std::int32_t* outKind, void** outValue, bool setFlag, int) const override {
        FbxPropertyRef firstCase;
        if (!op.EntryProperty(&object, "case_0", &firstCase)) return false;
        // The type of "case_0" decides how the wanted value is read: three doubles for "Vector",
        // one float for "Float". With another type the loop below does not run and the answer is
        // 0.
        const FbxCharString type(firstCase.ValueTypeOf().NameText());
        const bool vector = type.EqualsText("Vector");
        const bool real = type.EqualsText("Float");
        int found = 0;
        // Starts at 1 because 0 is already the answer when nothing matches, so "case_0" is never
        // compared. The entry count serves as the upper limit for the case numbers tried.
        for (int i = 1; (vector || real) && i < op.EntryCount(); ++i) {
            const Operand candidate(op, object, CaseName(i).text);
            // Gaps in the numbering are allowed: a case that cannot be evaluated is passed over
            // and the search goes on.
            if (!candidate.Evaluated()) continue;
            bool same = false;
            // The kind is tested for each candidate, since a case may evaluate to something other
            // than the type of "case_0" and the cast below would then misread it.
            if (vector && candidate.Kind() == K::kVector) {
                const auto* want = static_cast<const double*>(wanted);
                const auto& have = *static_cast<const FbxVec3*>(candidate.Value());
                // The match is exact, without tolerance, so a wanted value that went through
                // rounding may not be found.
                same = have.x() == want[0] && have.y() == want[1] && have.z() == want[2];
            } else if (real && candidate.Kind() == K::kFloat) {
                same = *static_cast<const float*>(candidate.Value()) ==
                       *static_cast<const float*>(wanted);
            }
            if (same) {
                // The lowest matching number wins when several cases hold the same value.
                found = i;
                break;
            }
        }
        FbxPropertyRef selector;
        // The selector is stored only on request, and a missing "switch" property does not stop
        // the number from being handed out.
        if (setFlag && op.EntryProperty(&object, "switch", &selector)) {
            (void)Writes(selector, &found, K::kInteger);
        }
        return HandOutInt(found, outKind, outValue);
    }
};

class TRSToMatrix final : public Function {
    bool Compute(const FbxBindingOperator& op, FbxObject& object, std::int32_t* outKind,
                 void** outValue) const override {
        const Operand t(op, object, "T");
        const Operand r(op, object, "R");
        const Operand s(op, object, "S");
        if (!t.Evaluated() || !r.Evaluated() || !s.Evaluated()) return false;
        // Each operand goes through the vector conversion, so a single number is spread over the
        // axes: an "S" of 2 scales by (2, 2, 2).
        const FbxAffine4 matrix =
            FbxAffine4::FromTRS(Point(t.ToVector()), Point(r.ToVector()), Point(s.ToVector()));
        return HandOut<FbxAffine4>(K::kMatrix, matrix, outKind, outValue);
    }
};

// The two-operand float functions.
template <float (*Combine)(float, float)>
class FloatPair final : public Function {
    bool Compute(const FbxBindingOperator& op, FbxObject& object, std::int32_t* outKind,
                 void** outValue) const override {
        const Operand x(op, object, "X");
        const Operand y(op, object, "Y");
        if (!x.Evaluated() || !y.Evaluated()) return false;
        // Both operands are narrowed to float before they are combined, whatever their kinds: an
        // Integer 7 and a Double 2.5 under Add give the Float 9.5.
        return HandOutFloat(Combine(x.ToFloat(), y.ToFloat()), outKind, outValue);
    }
};

float Add(float x, float y) { return x + y; }
float Subtract(float x, float y) { return x - y; }
float Multiply(float x, float y) { return x * y; }
float Power(float x, float y) {
    // Raises x to y through the logarithm, in double until the final narrowing. For 8 and 2, log
    // gives about 2.079, doubled 4.159, and exp returns about 64. A negative x has no real
    // logarithm and gives NaN, even for a whole y.
    return static_cast<float>(std::exp(std::log(static_cast<double>(x)) * static_cast<double>(y)));
}

// "X" as a distance; any other kind is a zero distance in centimetres.
FbxDistanceValue DistanceOf(const Operand& x) {
    if (x.Kind() == K::kDistance) return *static_cast<const FbxDistanceValue*>(x.Value());
    return FbxDistanceValue();
}

class MultiplyDistOp final : public Function {
    bool Compute(const FbxBindingOperator& op, FbxObject& object, std::int32_t* outKind,
                 void** outValue) const override {
        const Operand x(op, object, "X");
        const Operand y(op, object, "Y");
        if (!x.Evaluated() || !y.Evaluated()) return false;
        // "X" is brought to metres whatever its own unit, so 250 centimetres times a "Y" of 2
        // gives the Float 5. An "X" of another kind makes the product use a zero distance.
        const float metres = DistanceOf(x).InUnit(FbxUnitScale::Meter());
        return HandOutFloat(metres * y.ToFloat(), outKind, outValue);
    }
    // Mode 0 takes the wanted value as a Distance, mode 1 as a float in
    // metres expressed in the unit of "X".
    bool Reverse(const FbxBindingOperator& op, FbxObject& object, const void* wanted,
                 std::int32_t* outKind, void** outValue, bool setFlag, int mode) const override {
        FbxDistanceValue distance;
        if (mode == 0) {
            distance = *static_cast<const FbxDistanceValue*>(wanted);
            if (!HandOut<FbxDistanceValue>(K::kDistance, distance, outKind, outValue)) return false;
        } else if (mode == 1) {
            FbxUnitScale unit;
            {
                // The operand is needed only for its unit, which is copied out before the block
                // frees it.
                const Operand x(op, object, "X");
                if (!x.Evaluated()) return false;
                unit = DistanceOf(x).Unit();
            }
            // Metres become centimetres, then units of "X", with the conversion factor read as
            // centimetres per unit. A wanted 2.5 for an "X" in inches is 250 / 2.54, about 98.43.
            // The sum is done in double and narrowed once at the end.
            const float magnitude =
                static_cast<float>(static_cast<double>(*static_cast<const float*>(wanted)) * 100.0 /
                                   unit.ConversionFactorTo(FbxUnitScale::Centimeter()));
            if (!HandOutFloat(magnitude, outKind, outValue)) return false;
            distance = FbxDistanceValue(magnitude, unit);
        } else {
            // Any other mode succeeds without handing out a value or writing a property, so a
            // caller must not count on the outputs having changed.
            return true;
        }
        if (!setFlag) return true;
        FbxPropertyRef x;
        FbxPropertyRef y;
        // Both properties must exist before either is written, so "X" is never changed without
        // "Y". If one is missing the result is false although a value was already handed out, and
        // the caller still has to free it.
        const bool both = op.EntryProperty(&object, "X", &x) && op.EntryProperty(&object, "Y", &y);
        if (both) {
            // With "Y" set to 1 the product depends on "X" alone, so evaluating forward again
            // yields the wanted distance in metres.
            const float one = 1.0f;
            (void)Writes(x, &distance, K::kDistance);
            (void)Writes(y, &one, K::kFloat);
        }
        return both;
    }
};

// The one-operand functions of "X" whose reverse writes back into "X".
template <typename Value>
bool WriteBackX(const FbxBindingOperator& op, FbxObject& object, const Value& value,
                std::int32_t kind, bool setFlag) {
    if (!setFlag) return true;
    FbxPropertyRef x;
    if (!op.EntryProperty(&object, "X", &x)) return false;
    (void)Writes(x, &value, kind);
    return true;
}

// The one-operand float functions: the value of "X" through `Forward`, and
// in reverse the wanted float through `Backward`, written back into "X" when
// asked.
template <float (*Forward)(float), float (*Backward)(float)>
class FloatOfX final : public Function {
    bool Compute(const FbxBindingOperator& op, FbxObject& object, std::int32_t* outKind,
                 void** outValue) const override {
        const Operand x(op, object, "X");
        if (!x.Evaluated()) return false;
        return HandOutFloat(Forward(x.ToFloat()), outKind, outValue);
    }
    bool Reverse(const FbxBindingOperator& op, FbxObject& object, const void* wanted,
                 std::int32_t* outKind, void** outValue, bool setFlag, int) const override {
        // The wanted value must point to a float. Backward has to undo Forward, or the value
        // stored in "X" would not evaluate back to what was asked for.
        const float value = Backward(*static_cast<const float*>(wanted));
        if (!HandOutFloat(value, outKind, outValue)) return false;
        return WriteBackX(op, object, value, K::kFloat, setFlag);
    }
};

// Its own inverse, which is why it can serve as both directions of one FloatOfX: 4 gives 0.25, and
// 0.25 gives 4.
float OneOver(float x) { return 1.0f / x; }
// The factors are single-precision constants.
float ToRadians(float x) { return x * static_cast<float>(kPi / 180.0); }
// The inverse of ToRadians up to float rounding: 180 degrees become about 3.1415927 and return as
// about 180.
float ToDegrees(float x) { return x * static_cast<float>(180.0 / kPi); }

class VectorDegreeToVectorRadian final : public Function {
    bool Compute(const FbxBindingOperator& op, FbxObject& object, std::int32_t* outKind,
                 void** outValue) const override {
        const Operand x(op, object, "X");
        if (!x.Evaluated()) return false;
        const FbxVec3 v = x.ToVector();
        // Calculated in double per component, unlike the scalar function, which works in float.
        // Degrees (90, 0, 180) become about (1.5708, 0, 3.1416).
        const double factor = kPi / 180.0;
        return HandOutVector(FbxVec3(v.x() * factor, v.y() * factor, v.z() * factor), outKind,
                             outValue);
    }
    bool Reverse(const FbxBindingOperator& op, FbxObject& object, const void* wanted,
                 std::int32_t* outKind, void** outValue, bool setFlag, int) const override {
        // The wanted value must point to an FbxVec3 in radians; what is handed out and stored in
        // "X" is in degrees.
        const auto& v = *static_cast<const FbxVec3*>(wanted);
        const double factor = 180.0 / kPi;
        const FbxVec3 value(v.x() * factor, v.y() * factor, v.z() * factor);
        if (!HandOutVector(value, outKind, outValue)) return false;
        return WriteBackX(op, object, value, K::kVector, setFlag);
    }
};

class SphericalToCartesian final : public Function {
    bool Compute(const FbxBindingOperator& op, FbxObject& object, std::int32_t* outKind,
                 void** outValue) const override {
        const Operand rho(op, object, "rho");
        const Operand theta(op, object, "theta");
        const Operand phi(op, object, "phi");
        const Operand yUp(op, object, "YUp");
        if (!rho.Evaluated() || !theta.Evaluated() || !phi.Evaluated() || !yUp.Evaluated()) {
            return false;
        }
        const float r = rho.ToFloat();
        const float t = theta.ToFloat();
        const float p = phi.ToFloat();
        // Both angles are in radians. Phi is measured from the up axis and theta turns around it,
        // so a phi of 0 puts the point on the up axis at distance rho.
        const float sinP = std::sin(p);
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        if (yUp.ToBool()) {
            x = r * sinP * std::cos(t);
            y = r * std::cos(p);
            // The minus sign keeps the axes right-handed when Y is up: theta turns from X towards
            // -Z. With rho 3 and both angles at pi/2 the point is about (0, 0, -3).
            z = -r * sinP * std::sin(t);
        } else {
            x = r * sinP * std::cos(t);
            y = r * sinP * std::sin(t);
            z = r * std::cos(p);
        }
        return HandOutVector(FbxVec3(x, y, z), outKind, outValue);
    }
    // The radius and the two angles that evaluate back to the wanted vector
    // under the operator's own "YUp".
    bool Reverse(const FbxBindingOperator& op, FbxObject& object, const void* wanted,
                 std::int32_t* outKind, void** outValue, bool, int) const override {
        bool yUp = false;
        {
            const Operand operand(op, object, "YUp");
            // Unlike the forward direction, a "YUp" that cannot be evaluated is accepted here and
            // counts as false, which selects the Z-up formulas.
            yUp = operand.Evaluated() && operand.ToBool();
        }
        const auto& v = *static_cast<const FbxVec3*>(wanted);
        const auto x = static_cast<float>(v.x());
        const auto y = static_cast<float>(v.y());
        const auto z = static_cast<float>(v.z());
        const float r = std::sqrt(x * x + y * y + z * z);
        float theta = 0.0f;
        float phi = 0.0f;
        if (yUp) {
            // Each formula mirrors its forward branch, including the negated z. atan2 keeps the
            // quadrant and accepts a zero x. For (0, 0, -3) the radius is 3, and theta and phi are
            // both atan2(3, 0), or pi/2.
            theta = std::atan2(-z, x);
            phi = std::atan2(std::sqrt(x * x + z * z), y);
        } else {
            theta = std::atan2(y, x);
            phi = std::atan2(std::sqrt(x * x + y * y), z);
        }
        // The three answers travel in one vector as radius, theta, phi. No property is written,
        // since the flag and the mode are ignored here.
        return HandOutVector(FbxVec3(r, theta, phi), outKind, outValue);
    }
};

class IsSceneYUp final : public Function {
    bool Compute(const FbxBindingOperator&, FbxObject& object, std::int32_t* outKind,
                 void** outValue) const override {
        // The scene is found through the object's connections, so an object that is not connected
        // to one makes the function fail instead of assuming an axis.
        auto* scene =
            dynamic_cast<FbxScene*>(object.FirstDestinationOfClass(FbxScene::StaticClassId()));
        if (scene == nullptr) return false;
        FbxGlobalSettings* settings = scene->GlobalSettings();
        if (settings == nullptr) return false;
        const int up = settings->AxisConvention().UpAxis();
        // The test is against Z alone, so an up axis of X also gives true.
        return HandOutBool(up != FbxAxisConvention::kAxisZ, outKind, outValue);
    }
};

// The process-wide numbering of UV set names.
constexpr const char* kUVMapTable = "UVMapName";

class SymbolIDOp final : public Function {
    bool Compute(const FbxBindingOperator& op, FbxObject& object, std::int32_t* outKind,
                 void** outValue) const override {
        // Declared outside the block because the text is still needed after the operand has been
        // freed.
        FbxCharString text;
        {
            const Operand entry(op, object, "StringEntry");
            if (!entry.Evaluated()) return false;
            // A kind without a text form counts as the empty text.
            if (!FbxOperandToText(entry.Kind(), entry.Value(), text)) text = FbxCharString();
        }
        // The registry numbers names per table, so equal texts get the same number wherever they
        // are asked for under this table.
        const int id = FbxPairIdRegistry::GlobalIdFor(text.Text(), kUVMapTable).Value();
        return HandOutInt(id, outKind, outValue);
    }
    bool Reverse(const FbxBindingOperator& op, FbxObject& object, const void* wanted,
                 std::int32_t* outKind, void** outValue, bool setFlag, int) const override {
        // The prefix, the longest int and the terminator need 22 bytes, so the buffer cannot cut a
        // name short. The wanted value is read as an int.
        char name[32];
        (void)platform::FormatText(name, sizeof name, "UVChannel_%d",
                                   *static_cast<const int*>(wanted));
        const int id = FbxPairIdRegistry::GlobalIdFor(name, kUVMapTable).Value();
        if (!HandOutInt(id, outKind, outValue)) return false;
        if (!setFlag) return true;
        FbxPropertyRef entry;
        // The number has been handed out by now, so the caller owns a value even when the missing
        // property makes this return false.
        if (!op.EntryProperty(&object, "StringEntry", &entry)) return false;
        (void)platform::FormatText(name, sizeof name, "UVChannel_%d", id);
        // A text property is written from an FbxCharString, so the character array cannot be
        // passed under that kind directly.
        const FbxCharString text(name);
        (void)Writes(entry, &text, K::kKString);
        return true;
    }
};

class SpotDistributionChooser final : public Function {
    bool Compute(const FbxBindingOperator& op, FbxObject& object, std::int32_t* outKind,
                 void** outValue) const override {
        const Operand x(op, object, "X");
        if (!x.Evaluated()) return false;
        const int value = x.ToInt();
        // Only 1 is remapped, to 4; other numbers pass unchanged, so 0 stays 0 and 2 stays 2. The
        // operand is converted to an int first, and a Float of 1.9 therefore also gives 4.
        return HandOutInt(value == 1 ? 4 : value, outKind, outValue);
    }
};

// The node connected to the property that the operand of the function's own
// name ("NodePosition", "NodeDirection") names, and its global transform at
// time 0 turned towards its targets.
template <bool Position>
class NodeTransformPart final : public Function {
    bool Compute(const FbxBindingOperator& op, FbxObject& object, std::int32_t* outKind,
                 void** outValue) const override {
        FbxPropertyRef property;
        // The property itself is fetched, not its value, because what matters is the node
        // connected to it.
        if (!op.EntryProperty(&object, Position ? "NodePosition" : "NodeDirection", &property)) {
            return false;
        }
        auto* node =
            dynamic_cast<FbxNode*>(property.SourceObjectOfClassAt(FbxNode::StaticClassId(), 0));
        // Covers both a property with nothing connected and a source that is not a node. Only the
        // first connected node is considered.
        if (node == nullptr) return false;
        const FbxAffine4 global =
            node->GlobalTransformAt(FbxTimeValue(0), FbxNode::kSourcePivot, true, false);
        // Both parts come from the same transform, and the template argument picks one. The
        // rotation is handed out as Euler angles, not as a direction vector.
        const FbxVec4 value = Position ? global.Translation() : global.RotationEuler();
        return HandOut<FbxVec4>(K::kVector4, value, outKind, outValue);
    }
};

template <typename F>
class BuiltInMaker final : public FbxOperatorFunctionMaker {
public:
    // Only the pointer is kept, so the name has to outlive the maker; the string literals passed
    // below do.
    explicit BuiltInMaker(const char* name) : name_(name) {}
    const char* Name() const noexcept override { return name_; }
    // Each call creates a new F. The function classes in this file add no fields, so one instance
    // behaves like another.
    FbxBindingOperatorFunction* Make() const override { return FbxNew<F>(); }

private:
    const char* name_;
};

}  // namespace

std::span<const FbxOperatorFunctionMaker* const> FbxBuiltInOperatorMakers() {
    // Local statics are built on the first call, once even if several threads arrive together, and
    // later calls return the same objects.
    static const BuiltInMaker<AssignOp> assign("AssignOp");
    static const BuiltInMaker<ConditionalOperator> conditional("ConditionalOperator");
    static const BuiltInMaker<SwitchOperator> switchOperator("SwitchOperator");
    static const BuiltInMaker<TRSToMatrix> trsToMatrix("TRSToMatrix");
    static const BuiltInMaker<FloatPair<Add>> add("AddOp");
    // The string is the key by which operators name the function, so its exact spelling has to be
    // kept for existing bindings to resolve.
    static const BuiltInMaker<FloatPair<Subtract>> subtract("SubstractOp");
    static const BuiltInMaker<FloatPair<Multiply>> multiply("MultiplyOp");
    static const BuiltInMaker<MultiplyDistOp> multiplyDistance("MultiplyDistOp");
    static const BuiltInMaker<FloatOfX<OneOver, OneOver>> oneOverX("OneOverXOp");
    static const BuiltInMaker<FloatPair<Power>> power("PowerOp");
    // The template arguments go forward first, then backward; swapping them would turn this into a
    // degrees function.
    static const BuiltInMaker<FloatOfX<ToRadians, ToDegrees>> degreeToRadian("DegreeToRadian");
    static const BuiltInMaker<VectorDegreeToVectorRadian> vectorDegrees(
        "VectorDegreeToVectorRadian");
    static const BuiltInMaker<SphericalToCartesian> spherical("SphericalToCartesian");
    static const BuiltInMaker<IsSceneYUp> sceneYUp("IsSceneYUp");
    static const BuiltInMaker<SymbolIDOp> symbolId("SymbolIDOp");
    static const BuiltInMaker<SpotDistributionChooser> spotDistribution("SpotDistributionChooser");
    static const BuiltInMaker<NodeTransformPart<true>> nodePosition("NodePosition");
    static const BuiltInMaker<NodeTransformPart<false>> nodeDirection("NodeDirection");
    // A maker has to be listed here as well as declared above, otherwise it is not handed out. The
    // array is static because the returned span only points into it.
    static const FbxOperatorFunctionMaker* const makers[] = {
        &assign,           &conditional,   &switchOperator,   &trsToMatrix, &add,
        &subtract,         &multiply,      &multiplyDistance, &oneOverX,    &power,
        &degreeToRadian,   &vectorDegrees, &spherical,        &sceneYUp,    &symbolId,
        &spotDistribution, &nodePosition,  &nodeDirection,
    };
    return makers;
}

}  // namespace rezida
