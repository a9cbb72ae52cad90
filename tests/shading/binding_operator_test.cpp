/*
 * Exercises operators that compute a shading value from named operands. An operator holds entries,
 * each tying an operand name to a property, a constant or another operator, and a registered
 * function combines them. The tests declare properties on a shaded object, build an implementation
 * from short descriptions, evaluate one operator and check success, kind and value. Reverse
 * evaluation starts from a wanted result, computes the operand for it and can write that back. The
 * function registry and the symbol ids are shared by the process, so tests that change them must
 * put them back.
 */
#include "shading/implementations/binding_operator.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundation/containers/pair_id_registry.h"
#include "foundation/memory/memory_hooks.h"
#include "object/classes/binding_function_registry.h"
#include "object/values/distance_value.h"
#include "object/values/value_kind.h"
#include "scene/documents/property_declare.h"
#include "scene/documents/scene.h"
#include "scene/scene_wide/axis_convention.h"
#include "scene/scene_wide/global_settings.h"
#include "shading/implementations/implementation.h"
#include "shading/implementations/operand_conversion.h"
#include "shading_test_support.h"

namespace rezida {
namespace {

using K = FbxValueKind;
using EntryKind = FbxBindingEntryKind;

constexpr double kPi = 3.141592653589793;

// One operand of an operator: its name and where its value comes from.
struct OperandDesc {
    const char* name;
    const char* kind;
    const char* source;
};
// Shorthands for the three sources of an operand: a property of the evaluated object, a constant
// of the implementation by its path with bars, or another operator by its target name.
OperandDesc P(const char* name, const char* path) { return {name, EntryKind::kProperty, path}; }
OperandDesc C(const char* name, const char* path) { return {name, EntryKind::kConstant, path}; }
OperandDesc O(const char* name, const char* target) { return {name, EntryKind::kOperator, target}; }

// Keeps pointers only, so names put together at run time must stay alive for as long as the
// description is used.
struct OperatorDesc {
    const char* target;
    const char* function;
    std::vector<OperandDesc> operands;
};

// What an evaluation handed out; freed with the holder.
struct Outcome {
    bool ok = false;
    std::int32_t kind = K::kUndefined;
    void* value = nullptr;
    Outcome() = default;
    // The holder owns the value; a copy would free the same pointer a second time.
    Outcome(const Outcome&) = delete;
    Outcome& operator=(const Outcome&) = delete;
    // The kind goes along because a void pointer does not tell how its value is to be freed. This
    // also runs after failed evaluations, with a null value.
    ~Outcome() { FbxBindingOperator::FreeValue(kind, value); }

    // Component i of a numeric result, whatever its kind.
    double At(int i) const {
        // The value must not be null, as the numeric cases dereference it unchecked. Scalar kinds
        // ignore i, so the index matters for the two vector kinds only, where the caller keeps it
        // in range.
        switch (kind) {
            case K::kBool:
                // A bool is read as a single byte and comes out as 0.0 or 1.0.
                return *static_cast<const std::uint8_t*>(value);
            case K::kInteger:
                return *static_cast<const std::int32_t*>(value);
            case K::kFloat:
                return *static_cast<const float*>(value);
            case K::kNumber:
                return *static_cast<const double*>(value);
            case K::kVector:
                return (*static_cast<const FbxVec3*>(value))[i];
            case K::kVector4:
                return (*static_cast<const FbxVec4*>(value))[i];
            default:
                // Texts, matrices and distances end up here: the test is marked as failed but runs
                // on with 0.0.
                ADD_FAILURE() << "no numeric component in kind " << kind;
                return 0.0;
        }
    }
};

class BindingOperatorTest : public testing::ShadingTest {
protected:
    void SetUp() override {
        ShadingTest::SetUp();
        // An assertion that fails in the base set-up returns from that function only; without this
        // check the code below would go on with a manager that may not be there.
        if (HasFatalFailure()) return;
        shaded = FbxObject::Create(manager, "shaded");
        // 2.5 and 2.0 are exact in float as well as double, so their product 5.0 and difference
        // 0.5 carry no rounding.
        Number("Num", 2.5);
        Number("Two", 2.0);
        Number("Zero", 0.0);
        Number("Angle", 180.0);
        Number("Half", kPi / 2);
        // Lies far beyond the int range, for the rows where a conversion has to saturate.
        Number("Big", 1e12);
        Integer("IntZero", 0);
        Integer("IntOne", 1);
        Integer("IntTwo", 2);
        Text("Caps", "TRUE");
        Text("TrueText", "true");
        Text("Word", "abc");
        Declare("Bool", "Flag").SetBool(true);
        Declare("Bool", "NoFlag").SetBool(false);
        Declare("Vector", "Vec").SetVec3(FbxVec3(1.0, 2.0, 3.0));
        // 250 centimetres are 2.5 metres, so the product with "Two" is 5.0 when the function works
        // in metres.
        Declare("Distance", "Dist")
            .SetDistance(FbxDistanceValue(250.0f, FbxUnitScale::Centimeter()));
        Declare("object", "Ref");
    }

    // The tests declare each name once, so the created flag is not looked at. The property lands
    // on the shaded object, which must exist by then.
    FbxPropertyRef Declare(const char* type, const char* name) {
        bool created = false;
        return FbxDeclareProperty(shaded, type, name, created);
    }
    void Number(const char* name, double value) { (void)Declare("Number", name).SetDouble(value); }
    void Integer(const char* name, int value) { (void)Declare("Integer", name).SetInteger(value); }
    void Text(const char* name, const char* value) {
        (void)Declare("KString", name).SetString(FbxCharString(value));
    }

    // An implementation with the constants "Three" and "Group|Deep".
    FbxImplementation* MakeImplementation() {
        FbxImplementation* implementation = FbxImplementation::Create(manager, "impl");
        bool created = false;
        const FbxPropertyRef constants = implementation->ConstantsProperty();
        (void)FbxDeclareChildProperty(constants, "Number", "Three", created).SetDouble(3.0);
        // The compound adds a level to the path: "Group|Deep" finds 7.0, while "Deep" alone finds
        // nothing.
        const FbxPropertyRef group =
            FbxDeclareChildProperty(constants, "Compound", "Group", created);
        (void)FbxDeclareChildProperty(group, "Number", "Deep", created).SetDouble(7.0);
        return implementation;
    }

    static FbxBindingOperator* AddOperator(FbxImplementation* implementation,
                                           const OperatorDesc& desc) {
        FbxBindingOperator* op = implementation->AddBindingOperator(desc.target, desc.function);
        for (const OperandDesc& operand : desc.operands) {
            // The destination is the operand name the function asks for, such as "X"; the source
            // says where its value is read.
            FbxBindingEntry* entry = op->AddNewEntry();
            entry->SetDestination(operand.name);
            entry->SetSource(operand.source);
            entry->SetEntryKind(operand.kind, true);
        }
        return op;
    }

    // The operators of a case in one new implementation; the first is the
    // one evaluated.
    FbxBindingOperator* Build(const std::vector<OperatorDesc>& descs) {
        // A new implementation for each case keeps equal target names apart: the row "a missing
        // operator" expects no "inner", although an earlier row defined one.
        FbxImplementation* implementation = MakeImplementation();
        FbxBindingOperator* first = nullptr;
        for (const OperatorDesc& desc : descs) {
            FbxBindingOperator* op = AddOperator(implementation, desc);
            // The order of the descriptions therefore decides what is evaluated. An empty list
            // gives null.
            if (first == nullptr) first = op;
        }
        return first;
    }

    // Expects an unused holder: a second evaluation into the same one would overwrite its pointer
    // and the first value would never be freed.
    void Evaluate(FbxBindingOperator* op, Outcome& outcome) {
        outcome.ok = op->Evaluate(shaded, &outcome.kind, &outcome.value);
    }
    // The wanted value is untyped, so the caller must point at the type the function reads, for
    // example an int for a conditional and a float for one over x. With setFlag the operand found
    // is also written into its property. The value comes before the kind here, the other way round
    // from Evaluate.
    void Reverse(FbxBindingOperator* op, const void* wanted, Outcome& outcome, bool setFlag,
                 int mode = 0) {
        outcome.ok =
            op->ReverseEvaluate(shaded, wanted, &outcome.value, &outcome.kind, setFlag, mode);
    }

    void TearDown() override {
        // Symbol ids are numbered for the process; the table is emptied so
        // that no test ends holding its blocks.
        FbxPairIdRegistry::Global().Clear();
        ShadingTest::TearDown();
    }

    FbxObject* shaded = nullptr;
};

TEST_F(BindingOperatorTest, TheRegistryHoldsTheBuiltInsWhileManagersLive) {
    const FbxOperatorFunctionMaker* assign = FbxBindingFunctionRegistry::Find("AssignOp");
    ASSERT_NE(assign, nullptr);
    EXPECT_STREQ(assign->Name(), "AssignOp");
    EXPECT_EQ(FbxBindingFunctionRegistry::Find("assignop"), nullptr);
    // The 18 are AssignOp, found above, and the 17 names in the loop below. A new built-in changes
    // this number and belongs in that list.
    EXPECT_EQ(FbxBindingFunctionRegistry::Count(), 18);
    for (const char* name :
         {"ConditionalOperator", "SwitchOperator", "TRSToMatrix", "AddOp", "SubstractOp",
          "MultiplyOp", "MultiplyDistOp", "OneOverXOp", "PowerOp", "DegreeToRadian",
          "VectorDegreeToVectorRadian", "SphericalToCartesian", "IsSceneYUp", "SymbolIDOp",
          "SpotDistributionChooser", "NodePosition", "NodeDirection"}) {
        EXPECT_NE(FbxBindingFunctionRegistry::Find(name), nullptr) << name;
    }
    // A second maker under a registered name is left out.
    EXPECT_FALSE(FbxBindingFunctionRegistry::Insert(FbxBindingFunctionRegistry::Find("AddOp")));
    EXPECT_EQ(FbxBindingFunctionRegistry::Count(), 18);

    // A second manager changes nothing; the last one empties the registry.
    FbxObjectManager* second = FbxObjectManager::MakeManager();
    ASSERT_NE(second, nullptr);
    second->Dispose();
    // The same pointer as before shows that disposing of one manager left the makers in place
    // while another still lives.
    EXPECT_EQ(FbxBindingFunctionRegistry::Find("AssignOp"), assign);
    manager->Dispose();
    // The manager is gone, so the pointer is cleared before the tear-down gets to see it.
    manager = nullptr;
    EXPECT_EQ(FbxBindingFunctionRegistry::Count(), 0);
    EXPECT_EQ(FbxBindingFunctionRegistry::Find("AssignOp"), nullptr);
}

// One row of the table below. An empty list of values means that no value may be handed out, and
// the kind is then not compared.
struct EvaluationCase {
    const char* trace;
    std::vector<OperatorDesc> operators;
    bool ok;
    std::int32_t kind;
    std::vector<double> values;
};

// The switch rows show how a case is found: the operand is converted to an int and looked up as
// "case_" with that number. The text "abc" gives 0 and picks case_0; 2 has no case in its row and
// falls back to the default; 1e12 saturates to 2147483647 and picks the case of that number. The
// spot rows map 1 to 4 and leave 0 and 2 as they are.
TEST_F(BindingOperatorTest, EvaluationsGiveKindAndValueOrFalse) {
    // Expected values that stem from float arithmetic start from the float pi. The cosine of its
    // half is about -4.4e-8 rather than zero, well within the tolerance of 1e-6.
    const float pi = static_cast<float>(kPi);
    // clang-format off
    const EvaluationCase cases[] = {
        {"a property", {{"op", "AssignOp", {P("X", "Num")}}}, true, K::kNumber, {2.5}},
        {"a constant", {{"op", "AssignOp", {C("X", "Three")}}}, true, K::kNumber, {3.0}},
        {"a constant two levels down", {{"op", "AssignOp", {C("X", "Group|Deep")}}},
         true, K::kNumber, {7.0}},
        {"a missing constant", {{"op", "AssignOp", {C("X", "Deep")}}}, false, 0, {}},
        {"a reference property", {{"op", "AssignOp", {P("X", "Ref")}}}, false, 0, {}},
        {"a missing property", {{"op", "AssignOp", {P("X", "num")}}}, false, 0, {}},
        {"no operand", {{"op", "AssignOp", {P("Y", "Num")}}}, false, 0, {}},
        {"an unknown entry kind", {{"op", "AssignOp", {{"X", EntryKind::kBindings, "Num"}}}},
         false, 0, {}},
        {"a nested operator",
         {{"op", "AssignOp", {O("X", "inner")}}, {"inner", "MultiplyOp", {P("X", "Num"), P("Y", "Two")}}},
         true, K::kFloat, {5.0}},
        {"a missing operator", {{"op", "AssignOp", {O("X", "inner")}}}, false, 0, {}},
        {"an unknown function", {{"op", "NoSuchOp", {P("X", "Num")}}}, false, 0, {}},
        {"a function name in other case", {{"op", "assignOp", {P("X", "Num")}}}, false, 0, {}},

        {"a predicate in capitals is not true",
         {{"op", "ConditionalOperator", {P("predicate", "Caps"), P("ifTrue", "Num"), P("ifFalse", "Two")}}},
         true, K::kNumber, {2.0}},
        {"a predicate of exactly true",
         {{"op", "ConditionalOperator", {P("predicate", "TrueText"), P("ifTrue", "Num"), P("ifFalse", "Two")}}},
         true, K::kNumber, {2.5}},
        {"a Bool predicate",
         {{"op", "ConditionalOperator", {P("predicate", "Flag"), P("ifTrue", "Vec"), P("ifFalse", "Two")}}},
         true, K::kVector, {1.0, 2.0, 3.0}},
        {"no predicate", {{"op", "ConditionalOperator", {P("ifTrue", "Num"), P("ifFalse", "Two")}}},
         false, K::kNumber, {2.0}},

        {"a switch with no case of its value takes the default",
         {{"op", "SwitchOperator", {P("switch", "IntTwo"), P("case_0", "Num"), P("default", "Two"), P("case_1", "Vec")}}},
         true, K::kNumber, {2.0}},
        {"a switch text without a number takes case 0",
         {{"op", "SwitchOperator", {P("switch", "Word"), P("case_0", "Num"), P("default", "Two")}}},
         true, K::kNumber, {2.5}},
        {"a switch of 1",
         {{"op", "SwitchOperator", {P("switch", "IntOne"), P("case_0", "Num"), P("case_1", "Vec")}}},
         true, K::kVector, {1.0, 2.0, 3.0}},
        {"a switch far beyond the int range saturates",
         {{"op", "SwitchOperator", {P("switch", "Big"), P("case_2147483647", "Two"), P("default", "Num")}}},
         true, K::kNumber, {2.0}},
        {"no switch", {{"op", "SwitchOperator", {P("case_0", "Num"), P("default", "Two")}}},
         false, 0, {}},

        {"TRS without S", {{"op", "TRSToMatrix", {P("T", "Vec"), P("R", "Zero")}}}, false, 0, {}},
        {"a text is no float", {{"op", "AddOp", {P("X", "Word"), P("Y", "Two")}}},
         true, K::kFloat, {2.0}},
        {"subtraction", {{"op", "SubstractOp", {P("X", "Num"), P("Y", "Two")}}},
         true, K::kFloat, {0.5}},
        {"an operand missing", {{"op", "MultiplyOp", {P("X", "Num")}}}, false, 0, {}},
        {"a distance in metres", {{"op", "MultiplyDistOp", {P("X", "Dist"), P("Y", "Two")}}},
         true, K::kFloat, {5.0}},
        {"no distance counts as zero", {{"op", "MultiplyDistOp", {P("X", "Num"), P("Y", "Two")}}},
         true, K::kFloat, {0.0}},
        {"one over x", {{"op", "OneOverXOp", {P("X", "Two")}}}, true, K::kFloat, {0.5}},
        {"power", {{"op", "PowerOp", {P("X", "Two"), P("Y", "Num")}}},
         true, K::kFloat, {static_cast<float>(std::exp(std::log(2.0) * 2.5))}},
        {"degrees to radians", {{"op", "DegreeToRadian", {P("X", "Angle")}}}, true, K::kFloat, {pi}},
        {"vector degrees", {{"op", "VectorDegreeToVectorRadian", {P("X", "Vec")}}},
         true, K::kVector, {kPi / 180, 2 * kPi / 180, 3 * kPi / 180}},
        {"spherical, y up",
         {{"op", "SphericalToCartesian", {P("rho", "IntOne"), P("theta", "IntZero"), P("phi", "Half"), P("YUp", "Flag")}}},
         true, K::kVector, {1.0, std::cos(pi / 2), 0.0}},
        {"spherical, z up",
         {{"op", "SphericalToCartesian", {P("rho", "IntOne"), P("theta", "IntZero"), P("phi", "Half"), P("YUp", "NoFlag")}}},
         true, K::kVector, {1.0, 0.0, std::cos(pi / 2)}},
        {"spherical without YUp",
         {{"op", "SphericalToCartesian", {P("rho", "IntOne"), P("theta", "IntZero"), P("phi", "Half")}}},
         false, 0, {}},
        {"no scene", {{"op", "IsSceneYUp", {}}}, false, 0, {}},
        {"spot 1", {{"op", "SpotDistributionChooser", {P("X", "IntOne")}}}, true, K::kInteger, {4}},
        {"spot 0", {{"op", "SpotDistributionChooser", {P("X", "IntZero")}}}, true, K::kInteger, {0}},
        {"spot 2", {{"op", "SpotDistributionChooser", {P("X", "IntTwo")}}}, true, K::kInteger, {2}},
        {"spot saturates", {{"op", "SpotDistributionChooser", {P("X", "Big")}}},
         true, K::kInteger, {INT_MAX}},
        {"no node", {{"op", "NodePosition", {P("NodePosition", "Num")}}}, false, 0, {}},
    };
    // clang-format on
    for (const EvaluationCase& c : cases) {
        SCOPED_TRACE(c.trace);
        FbxBindingOperator* op = Build(c.operators);
        ASSERT_NE(op, nullptr);
        Outcome outcome;
        Evaluate(op, outcome);
        EXPECT_EQ(outcome.ok, c.ok);
        // Looks at the values and not at the success flag, since a failed evaluation may still
        // hand one out: without a predicate the conditional reports false and yet gives ifFalse,
        // 2.0.
        if (c.values.empty()) {
            EXPECT_EQ(outcome.value, nullptr);
            continue;
        }
        ASSERT_NE(outcome.value, nullptr);
        // AssignOp passes on the kind of its operand, here kNumber, whereas the arithmetic
        // functions give kFloat even for operands stored as double. A change of either would show
        // here.
        EXPECT_EQ(outcome.kind, c.kind);
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_NEAR(outcome.At(static_cast<int>(i)), c.values[i], 1e-6) << "component " << i;
        }
    }
}

TEST_F(BindingOperatorTest, FunctionResultsBeyondNumbers) {
    {
        SCOPED_TRACE("a text passes through");
        FbxBindingOperator* op = Build({{"op", "AssignOp", {P("X", "Word")}}});
        Outcome outcome;
        Evaluate(op, outcome);
        ASSERT_TRUE(outcome.ok);
        // Fatal, because the cast below relies on the kind alone.
        ASSERT_EQ(outcome.kind, K::kKString);
        EXPECT_STREQ(static_cast<const FbxCharString*>(outcome.value)->Text(), "abc");
    }
    {
        SCOPED_TRACE("TRS");
        FbxBindingOperator* op =
            Build({{"op", "TRSToMatrix", {P("T", "Vec"), P("R", "Zero"), P("S", "Two")}}});
        Outcome outcome;
        Evaluate(op, outcome);
        ASSERT_TRUE(outcome.ok);
        ASSERT_EQ(outcome.kind, K::kMatrix);
        // The scalar operands are spread over three components: "Zero" becomes a rotation of (0,
        // 0, 0) and "Two" a scaling of (2, 2, 2), each with 1 as the fourth component.
        const FbxAffine4 expected =
            FbxAffine4::FromTRS(FbxVec4(1, 2, 3, 1), FbxVec4(0, 0, 0, 1), FbxVec4(2, 2, 2, 1));
        EXPECT_FALSE(static_cast<const FbxAffine4*>(outcome.value)->DiffersFrom(expected));
    }
    {
        SCOPED_TRACE("a UV set name gets its process-wide id");
        FbxBindingOperator* op = Build({{"op", "SymbolIDOp", {P("StringEntry", "Word")}}});
        Outcome outcome;
        Evaluate(op, outcome);
        ASSERT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.kind, K::kInteger);
        // The evaluation has already asked for this pair, so the lookup has to give the same id
        // again.
        EXPECT_EQ(outcome.At(0), FbxPairIdRegistry::GlobalIdFor("abc", "UVMapName").Value());
    }
}

TEST_F(BindingOperatorTest, TheSceneTellsItsUpAxis) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    ASSERT_NE(scene, nullptr);
    // The function finds the scene through the object it evaluates, so the object is made inside
    // one. The fixture's own object is not, which is why the row "no scene" fails.
    FbxObject* material = FbxObject::CreateIn(scene, "material");
    FbxImplementation* implementation = MakeImplementation();
    FbxBindingOperator* op = AddOperator(implementation, {"op", "IsSceneYUp", {}});
    for (const int up : {FbxAxisConvention::kAxisY, FbxAxisConvention::kAxisZ}) {
        // The first argument is numbered one higher than the axis constants, hence the addition.
        scene->GlobalSettings()->StoreAxisConvention(FbxAxisConvention(up + 1, 1, 0));
        Outcome outcome;
        outcome.ok = op->Evaluate(material, &outcome.kind, &outcome.value);
        ASSERT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.kind, K::kBool);
        EXPECT_EQ(outcome.At(0), up == FbxAxisConvention::kAxisY ? 1.0 : 0.0);
    }
}

TEST_F(BindingOperatorTest, NodeOperandsReadTheConnectedNode) {
    FbxNode* node = MakeNode("node");
    node->Property(FbxNodeProperty::kLclTranslation).SetVec3(FbxVec3(4.0, 5.0, 6.0));
    node->Property(FbxNodeProperty::kLclRotation).SetVec3(FbxVec3(0.0, 30.0, 0.0));
    // The operand names a plain property the node is connected to; a
    // reference property would not be read.
    const FbxPropertyRef light = Declare("Number", "LightNode");
    ASSERT_TRUE(light.LinkSourceObject(node));
    FbxImplementation* implementation = MakeImplementation();
    FbxBindingOperator* position =
        AddOperator(implementation, {"p", "NodePosition", {P("NodePosition", "LightNode")}});
    FbxBindingOperator* direction =
        AddOperator(implementation, {"d", "NodeDirection", {P("NodeDirection", "LightNode")}});
    Outcome at;
    Evaluate(position, at);
    ASSERT_TRUE(at.ok);
    EXPECT_EQ(at.kind, K::kVector4);
    // The translation comes back with 0 as its fourth component, unlike the 1 used for the matrix
    // operands.
    EXPECT_VEC4_EQ(*static_cast<const FbxVec4*>(at.value), FbxVec4(4.0, 5.0, 6.0, 0.0));
    Outcome towards;
    Evaluate(direction, towards);
    ASSERT_TRUE(towards.ok);
    // The direction carries the rotation angle itself, 30 in the second component, and not a
    // vector of length one.
    EXPECT_NEAR(towards.At(1), 30.0, 1e-9);
    EXPECT_NEAR(towards.At(0), 0.0, 1e-9);
}

TEST_F(BindingOperatorTest, TheFunctionInstanceIsTheOperatorsOwn) {
    // Both operators have the target "op", but only the first has 2.5 as its "X", so the result
    // tells them apart. AssignOp has no use for "Y"; it is there for the clone, which multiplies.
    FbxBindingOperator* op = Build(
        {{"op", "AssignOp", {P("X", "Num"), P("Y", "Two")}}, {"op", "AssignOp", {P("X", "Two")}}});
    // The function is looked up and made by the first evaluation, not when the operator is built.
    EXPECT_EQ(op->Function(), nullptr);
    {
        Outcome outcome;
        Evaluate(op, outcome);
        EXPECT_EQ(outcome.At(0), 2.5);  // the operator connected first
    }
    const FbxBindingOperatorFunction* instance = op->Function();
    ASSERT_NE(instance, nullptr);

    // A later name change keeps the first function.
    (void)op->FunctionNameProperty().SetString(FbxCharString("NoSuchOp"));
    {
        Outcome outcome;
        Evaluate(op, outcome);
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(op->Function(), instance);
    }
    // A clone starts without one and makes its own from its name.
    (void)op->FunctionNameProperty().SetString(FbxCharString("MultiplyOp"));
    auto* clone =
        dynamic_cast<FbxBindingOperator*>(op->Duplicate(FbxObject::kCloneCopy, nullptr, nullptr));
    ASSERT_NE(clone, nullptr);
    // Sharing the instance would tie the clone to AssignOp, whatever its name property says by
    // now.
    EXPECT_EQ(clone->Function(), nullptr);
    ASSERT_EQ(clone->EntryCount(), 2);
    Outcome outcome;
    EXPECT_TRUE(clone->Evaluate(shaded, &outcome.kind, &outcome.value));
    ASSERT_EQ(outcome.kind, K::kFloat);
    // 2.5 times 2.0. The original still holds its AssignOp instance and would give 2.5 under the
    // same name.
    EXPECT_EQ(outcome.At(0), 5.0);
    EXPECT_NE(clone->Function(), instance);

    // Null arguments are refused before anything is made.
    FbxBindingOperator* fresh = Build({{"op", "AssignOp", {P("X", "Num")}}});
    // Plain variables are enough, since a refused call hands out nothing that would have to be
    // freed.
    std::int32_t kind = 0;
    void* value = nullptr;
    EXPECT_FALSE(fresh->Evaluate(nullptr, &kind, &value));
    EXPECT_FALSE(fresh->Evaluate(shaded, nullptr, &value));
    EXPECT_FALSE(fresh->Evaluate(shaded, &kind, nullptr));
    EXPECT_FALSE(fresh->ReverseEvaluate(shaded, nullptr, &value, &kind, false, 0));
    EXPECT_EQ(fresh->Function(), nullptr);

    // An operator outside any implementation reaches no other operator.
    FbxBindingOperator* loose = FbxBindingOperator::Create(manager, "loose");
    (void)loose->FunctionNameProperty().SetString(FbxCharString("AssignOp"));
    FbxBindingEntry* entry = loose->AddNewEntry();
    entry->SetDestination("X");
    // Implementations made by the fixture have this constant, but it is reached through the owner,
    // and this operator has none.
    entry->SetSource("Three");
    entry->SetEntryKind(EntryKind::kConstant, true);
    Outcome none;
    EXPECT_FALSE(loose->Evaluate(shaded, &none.kind, &none.value));
    EXPECT_EQ(none.value, nullptr);
}

TEST_F(BindingOperatorTest, CyclesAndDeepChainsFailCleanly) {
    {
        SCOPED_TRACE("an operator that is its own operand");
        FbxBindingOperator* op = Build({{"self", "AssignOp", {O("X", "self")}}});
        Outcome outcome;
        Evaluate(op, outcome);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.value, nullptr);
        // The failure leaves nothing behind for the next evaluation.
        FbxBindingOperator* plain = Build({{"op", "AssignOp", {P("X", "Num")}}});
        Outcome next;
        Evaluate(plain, next);
        EXPECT_TRUE(next.ok);
    }
    {
        SCOPED_TRACE("a cycle under a function that still evaluates its other operand");
        // At the depth where the predicate is refused, the conditional still evaluates ifFalse and
        // could hand out 2.5 along with its failure, as the row "no predicate" does. After a cycle
        // no such value may reach the caller.
        FbxBindingOperator* op =
            Build({{"self", "ConditionalOperator", {O("predicate", "self"), P("ifFalse", "Num")}}});
        Outcome outcome;
        Evaluate(op, outcome);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.value, nullptr);
    }
    // A chain of `length` operators, each the operand of the one before.
    auto chain = [&](int length) {
        std::vector<std::string> names;
        // All names are in place before the first c_str() is taken. Adding more later could move
        // the strings and leave the descriptions with dangling pointers.
        for (int i = 0; i <= length; ++i) names.push_back("op" + std::to_string(i));
        std::vector<OperatorDesc> descs;
        // Links each operator to the next; the last one, added after the loop, reads "Num" and
        // ends the chain. For a length of 1 the loop does not run.
        for (int i = 0; i + 1 < length; ++i) {
            descs.push_back({names[i].c_str(), "AssignOp", {O("X", names[i + 1].c_str())}});
        }
        descs.push_back({names[length - 1].c_str(), "AssignOp", {P("X", "Num")}});
        FbxBindingOperator* op = Build(descs);
        Outcome outcome;
        Evaluate(op, outcome);
        // 2.5 has to travel up through the whole chain, so a success flag without the value does
        // not count.
        return outcome.ok && outcome.value != nullptr && outcome.At(0) == 2.5;
    };
    // The limit counts operators, the evaluated one included: exactly that many succeed and one
    // more fails.
    EXPECT_TRUE(chain(FbxBindingOperator::kMaxNesting));
    EXPECT_FALSE(chain(FbxBindingOperator::kMaxNesting + 1));
    EXPECT_FALSE(chain(100));
}

// A function that counts its evaluations and, like the built-in pairs,
// evaluates both "X" and "Y" whatever the first gave; it hands out "X".
int countedEvaluations = 0;
class CountingPair final : public FbxBindingOperatorFunction {
public:
    bool Evaluate(const FbxBindingOperator* op, FbxObject* object, std::int32_t* outKind,
                  void** outValue) const override {
        // Counted outside the instance, because each operator makes its own and Evaluate is const.
        // Calls that go on to fail are counted too.
        ++countedEvaluations;
        std::int32_t kind = K::kUndefined;
        void* value = nullptr;
        // "X" goes straight into the caller's outputs, which makes the caller its owner.
        const bool x = op->EvaluateEntry(object, "X", outKind, outValue);
        const bool y = op->EvaluateEntry(object, "Y", &kind, &value);
        // "Y" is evaluated for the count only, so its value is freed here, whether or not the
        // evaluation succeeded.
        FbxBindingOperator::FreeValue(kind, value);
        return x && y;
    }
    bool ReverseEvaluate(const FbxBindingOperator*, FbxObject*, const void*, void**,
                         std::int32_t*, bool, int) const override {
        return false;
    }
};
class CountingPairMaker final : public FbxOperatorFunctionMaker {
public:
    const char* Name() const noexcept override { return "CountingPair"; }
    FbxBindingOperatorFunction* Make() const override { return FbxNew<CountingPair>(); }
};

// Operands that name the same operator twice: an operator that is both its
// own operands, and chains whose operators both name the next one. A cycle
// stops at once when the nesting limit trips; a chain stops at the
// evaluation limit, and one short enough to stay under it still evaluates.
TEST_F(BindingOperatorTest, OperatorsNamedTwiceAsOperandsAreEvaluatedWithinALimit) {
    // The registry is given the address of the maker, so the object is static and lasts beyond
    // this function.
    static const CountingPairMaker maker;
    ASSERT_TRUE(FbxBindingFunctionRegistry::Insert(&maker));
    struct Case {
        const char* what;
        int length;  // 0: the operator whose operands are itself
        bool ok;
        // An upper bound for rows that fail and the exact number for rows that succeed.
        int maxEvaluations;
    };
    const int limit = FbxBindingOperator::kMaxEvaluations;
    // In a chain the work doubles at each step: the first operator runs once, the second twice,
    // and the eighth 128 times, which makes 1 + 2 + ... + 128 = 255, or (1 << 8) - 1. A chain of
    // 13 would need 8191 evaluations, so it passes only as long as the limit is below that, while
    // the chain of 8 needs a limit of at least 255.
    const Case cases[] = {
        {"its own operands", 0, false, 2 * FbxBindingOperator::kMaxNesting},
        {"a chain of 8", 8, true, (1 << 8) - 1},
        {"a chain of 13", 13, false, limit},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (int i = 0; i <= c.length; ++i) names.push_back("op" + std::to_string(i));
        std::vector<OperatorDesc> descs;
        // The row of length 0 gets its single operator here; the loop and the closing block below
        // add nothing for it.
        if (c.length == 0) {
            descs.push_back({"self", "CountingPair", {O("X", "self"), O("Y", "self")}});
        }
        for (int i = 0; i + 1 < c.length; ++i) {
            descs.push_back({names[i].c_str(), "CountingPair",
                             {O("X", names[i + 1].c_str()), O("Y", names[i + 1].c_str())}});
        }
        // The last operator reads properties, so the doubling ends here and its "X", 2.5, is
        // handed up the chain.
        if (c.length > 0) {
            descs.push_back(
                {names[c.length - 1].c_str(), "CountingPair", {P("X", "Num"), P("Y", "Two")}});
        }
        FbxBindingOperator* op = Build(descs);
        // The counter is shared by all rows and has to start from zero right before the evaluation
        // it measures.
        countedEvaluations = 0;
        Outcome outcome;
        Evaluate(op, outcome);
        EXPECT_EQ(outcome.ok, c.ok) << c.what;
        EXPECT_LE(countedEvaluations, c.maxEvaluations) << c.what;
        if (c.ok) {
            // The exact number also shows that results are not kept: an operator named twice is
            // evaluated twice.
            EXPECT_EQ(countedEvaluations, c.maxEvaluations) << c.what;
            EXPECT_EQ(outcome.At(0), 2.5) << c.what;
        } else {
            EXPECT_EQ(outcome.value, nullptr) << c.what;
        }
    }
    // The limits hold per evaluation: the next one starts afresh.
    FbxBindingOperator* plain = Build({{"op", "AssignOp", {P("X", "Num")}}});
    Outcome next;
    Evaluate(plain, next);
    EXPECT_TRUE(next.ok);
    // The registry belongs to the process and another test expects exactly the 18 built-ins, so
    // the extra maker is taken out again.
    FbxBindingFunctionRegistry::Remove(&maker);
}

TEST_F(BindingOperatorTest, OperandConversionsSaturate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double big = 1e12;
    const double small = -1e12;
    const float fraction = -3.7f;
    // 2 to the power of 40, too large for an int but exact in a double, which the vector check
    // below relies on.
    const std::int64_t wide = std::int64_t{1} << 40;
    const std::uint64_t widest = ~std::uint64_t{0};
    const std::uint32_t unsignedMax = ~std::uint32_t{0};
    const FbxCharString huge("99999999999");
    // Parsing skips the leading blanks, takes the sign and the digits and stops at the first other
    // character, which gives -12.
    const FbxCharString signedText("  -12x");
    struct IntCase {
        std::int32_t kind;
        const void* value;
        int expected;
    };
    // Values out of range stop at the nearest int limit, fractions are cut towards zero (-3.7
    // gives -3), and a NaN or a null pointer gives 0. The kVector row points at a lone double, so
    // it relies on the conversion not reading a whole vector from it.
    const IntCase ints[] = {
        {K::kNumber, &nan, 0},
        {K::kNumber, &big, INT_MAX},
        {K::kNumber, &small, INT_MIN},
        {K::kFloat, &fraction, -3},
        {K::kLongLong, &wide, INT_MAX},
        {K::kULongLong, &widest, INT_MAX},
        {K::kUInteger, &unsignedMax, INT_MAX},
        {K::kKString, &huge, INT_MAX},
        {K::kKString, &signedText, -12},
        {K::kVector, &big, 0},
        {K::kNumber, nullptr, 0},
    };
    for (const IntCase& c : ints) {
        EXPECT_EQ(FbxOperandToInt(c.kind, c.value), c.expected) << "kind " << c.kind;
    }
    // A NaN is true; 64-bit integers are no floats.
    EXPECT_TRUE(FbxOperandToBool(K::kNumber, &nan));
    EXPECT_EQ(FbxOperandToFloat(K::kLongLong, &wide), 0.0f);
    // The vector conversion does accept 64-bit integers, in contrast to the float conversion
    // above.
    EXPECT_EQ(FbxOperandToVector(K::kLongLong, &wide).x(), static_cast<double>(wide));
    const FbxDistanceValue inch(1.0f, FbxUnitScale::Inch());
    // Gives the magnitude in the distance's own unit: one inch stays 1.0 and is not turned into
    // metres.
    EXPECT_FLOAT_EQ(FbxOperandToFloat(K::kDistance, &inch), 1.0f);
    FbxCharString text;
    EXPECT_TRUE(FbxOperandToText(K::kULongLong, &widest, text));
    EXPECT_STREQ(text.Text(), "18446744073709551615");
    const void* reference = nullptr;
    EXPECT_FALSE(FbxOperandToText(K::kReference, &reference, text));
}

TEST_F(BindingOperatorTest, ReverseEvaluations) {
    {
        SCOPED_TRACE("spherical angles evaluate back to the wanted vector in both forms");
        Number("R", 0.0);
        Number("T", 0.0);
        Number("Ph", 0.0);
        // Runs the round trip once with y up and once with z up, over the same three properties.
        for (const char* up : {"Flag", "NoFlag"}) {
            FbxBindingOperator* op =
                Build({{"op",
                        "SphericalToCartesian",
                        {P("rho", "R"), P("theta", "T"), P("phi", "Ph"), P("YUp", up)}}});
            // Three different components, one of them negative, so that swapped axes or a lost
            // sign would show up in the comparison.
            const FbxVec3 wanted(1.0, -2.0, 3.0);
            // The result is one vector with rho, theta and phi in this order. The test stores them
            // in the operands itself before it evaluates forward.
            Outcome angles;
            Reverse(op, &wanted, angles, true);
            ASSERT_TRUE(angles.ok);
            ASSERT_EQ(angles.kind, K::kVector);
            (void)shaded->PropertyByName("R").SetDouble(angles.At(0));
            (void)shaded->PropertyByName("T").SetDouble(angles.At(1));
            (void)shaded->PropertyByName("Ph").SetDouble(angles.At(2));
            Outcome back;
            Evaluate(op, back);
            ASSERT_TRUE(back.ok);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(back.At(i), wanted[i], 1e-5) << up;
        }
    }
    {
        SCOPED_TRACE("a conditional writes its predicate");
        // Only the predicate is bound: the reverse needs neither ifTrue nor ifFalse, as the wanted
        // value is itself the predicate to store.
        FbxBindingOperator* op =
            Build({{"op", "ConditionalOperator", {P("predicate", "IntZero")}}});
        const int wanted = 1;
        Outcome outcome;
        Reverse(op, &wanted, outcome, true);
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.kind, K::kInteger);
        EXPECT_EQ(shaded->PropertyByName("IntZero").GetInteger(), 1);
        (void)shaded->PropertyByName("IntZero").SetInteger(0);
    }
    {
        SCOPED_TRACE("a switch finds the case of the wanted vector");
        Integer("Selector", 0);
        Declare("Vector", "Other").SetVec3(FbxVec3(9.0, 9.0, 9.0));
        // The first two cases hold (9, 9, 9) and do not match. The third holds the wanted (1, 2,
        // 3), so the selector goes from 0 to 2.
        FbxBindingOperator* op = Build({{"op",
                                         "SwitchOperator",
                                         {P("switch", "Selector"), P("case_0", "Other"),
                                          P("case_1", "Other"), P("case_2", "Vec")}}});
        const double wanted[3] = {1.0, 2.0, 3.0};
        Outcome found;
        Reverse(op, wanted, found, true);
        EXPECT_TRUE(found.ok);
        EXPECT_EQ(found.At(0), 2.0);
        EXPECT_EQ(shaded->PropertyByName("Selector").GetInteger(), 2);
        // With no case bound nothing can match, so the call fails and hands out no value.
        FbxBindingOperator* noCase = Build({{"op", "SwitchOperator", {P("switch", "Selector")}}});
        Outcome none;
        Reverse(noCase, wanted, none, false);
        EXPECT_FALSE(none.ok);
        EXPECT_EQ(none.value, nullptr);
    }
    {
        SCOPED_TRACE("one over x and degrees write back into X when asked");
        Number("Value", 4.0);
        FbxBindingOperator* op = Build({{"op", "OneOverXOp", {P("X", "Value")}}});
        // The operand that gives 0.5 is 1 / 0.5 = 2.0, which replaces the 4.0 stored before.
        const float wanted = 0.5f;
        Outcome outcome;
        Reverse(op, &wanted, outcome, true);
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.At(0), 2.0);
        EXPECT_EQ(shaded->PropertyByName("Value").GetDouble(), 2.0);
        // "X" is a constant here and cannot be written. With the flag set the call still hands out
        // 180 degrees but reports failure; without it the same computation succeeds.
        FbxBindingOperator* noX = Build({{"op", "DegreeToRadian", {C("X", "Three")}}});
        const float radians = static_cast<float>(kPi);
        Outcome degrees;
        Reverse(noX, &radians, degrees, true);
        EXPECT_FALSE(degrees.ok);
        EXPECT_NEAR(degrees.At(0), 180.0, 1e-4);
        Outcome quiet;
        Reverse(noX, &radians, quiet, false);
        EXPECT_TRUE(quiet.ok);
    }
    {
        SCOPED_TRACE("a distance for a product of distance and factor");
        Declare("Distance", "Length").SetDistance(FbxDistanceValue(1.0f, FbxUnitScale::Inch()));
        Number("Factor", 3.0);
        FbxBindingOperator* op =
            Build({{"op", "MultiplyDistOp", {P("X", "Length"), P("Y", "Factor")}}});
        // Mode 1 takes plain metres and answers in the unit the operand already has: 0.254 m are
        // 10 inches. The factor is set from 3 to 1, so the product of the two operands is the
        // wanted length again.
        const float metres = 0.254f;
        Outcome inches;
        Reverse(op, &metres, inches, true, 1);
        ASSERT_TRUE(inches.ok);
        EXPECT_NEAR(inches.At(0), 10.0, 1e-4);
        const FbxDistanceValue written = shaded->PropertyByName("Length").GetDistance();
        EXPECT_NEAR(written.Magnitude(), 10.0f, 1e-4);
        EXPECT_EQ(written.Unit(), FbxUnitScale::Inch());
        EXPECT_EQ(shaded->PropertyByName("Factor").GetDouble(), 1.0);

        // In mode 0 the wanted value is a distance itself and comes back unchanged, unit included.
        const FbxDistanceValue wanted(2.0f, FbxUnitScale::Meter());
        Outcome copy;
        Reverse(op, &wanted, copy, false, 0);
        ASSERT_TRUE(copy.ok);
        ASSERT_EQ(copy.kind, K::kDistance);
        EXPECT_EQ(*static_cast<const FbxDistanceValue*>(copy.value), wanted);
        Outcome other;
        // A mode the function does not know counts as success but hands out no value, so callers
        // have to check the pointer as well.
        Reverse(op, &wanted, other, true, 7);
        EXPECT_TRUE(other.ok);
        EXPECT_EQ(other.value, nullptr);
    }
    {
        SCOPED_TRACE("a UV channel number for its symbol id");
        Text("UVName", "map1");
        FbxBindingOperator* op = Build({{"op", "SymbolIDOp", {P("StringEntry", "UVName")}}});
        const int channel = 3;
        Outcome outcome;
        Reverse(op, &channel, outcome, true);
        ASSERT_TRUE(outcome.ok);
        // The id belongs to the name built from the channel number, "UVChannel_3". The text
        // written into the operand ends in that id, not in the channel number.
        const int id = FbxPairIdRegistry::GlobalIdFor("UVChannel_3", "UVMapName").Value();
        EXPECT_EQ(outcome.At(0), id);
        EXPECT_EQ(std::string(shaded->PropertyByName("UVName").GetString().Text()),
                  "UVChannel_" + std::to_string(id));
    }
    {
        SCOPED_TRACE("functions without a reverse");
        // AssignOp can be evaluated forward only; even with the write flag set the call reports
        // failure and hands out nothing.
        FbxBindingOperator* op = Build({{"op", "AssignOp", {P("X", "Num")}}});
        const double wanted = 1.0;
        Outcome outcome;
        Reverse(op, &wanted, outcome, true);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.value, nullptr);
    }
}

}  // namespace
}  // namespace rezida
