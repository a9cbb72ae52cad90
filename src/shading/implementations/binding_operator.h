// Binding operators: a named built-in function of an implementation whose
// entries say where each operand comes from. An operand named N is the first
// entry whose destination is N. The operator belongs to the implementation it
// is a source of; entries of kind "FbxOperatorEntry" use it by "TargetName",
// so operators nest.
//
// Values are handed out as a value kind and a block made for that kind
// (FbxValueKind::AllocateValue). The caller owns the block and frees it with
// FbxBindingOperator::FreeValue whenever one was handed out, whatever the
// result; out pointers are cleared first, so a null value means none.
#pragma once

#include <cstdint>

#include "object/properties/property_ref.h"
#include "shading/implementations/binding_table.h"

namespace rezida {

class FbxBindingOperator;

// One built-in function (operator_functions.h has the eighteen). Functions
// hold no data; an operator owns the instance it evaluates with.
class FbxBindingOperatorFunction {
public:
    virtual ~FbxBindingOperatorFunction() = default;
    // The function's value for the object, from the operator's operands.
    virtual bool Evaluate(const FbxBindingOperator* op, FbxObject* object, std::int32_t* outKind,
                          void** outValue) const = 0;
    // The operand value that gives the wanted result (its form depends on
    // the function and on `mode`), handed out; with `setFlag` it is also
    // written into the property the operand names.
    virtual bool ReverseEvaluate(const FbxBindingOperator* op, FbxObject* object,
                                 const void* wanted, void** outValue, std::int32_t* outKind,
                                 bool setFlag, int mode) const = 0;
};

class FbxBindingOperator : public FbxBindingTableBase {
public:
    // Nested operators evaluate recursively; a chain deeper than this, or a
    // cycle in the data, fails the whole evaluation and hands nothing out.
    static constexpr int kMaxNesting = 64;
    // Operators that share operands are evaluated once per use, so a short
    // chain whose operators name the next one twice asks for 2^length
    // evaluations; past this many within one outermost evaluation, it fails
    // as a cycle does. Real shading networks stay far below.
    static constexpr int kMaxEvaluations = 1 << 12;

    FbxBindingOperator(FbxObjectManager* manager, const char* name)
        : FbxBindingTableBase(manager, name) {}
    ~FbxBindingOperator() override;

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxBindingOperator* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxBindingOperator* CreateIn(FbxObject* container, const char* name);

    // A new or cloned operator starts without a function instance.
    bool InitStorage(FbxObject* cloneSource) override;
    // "FunctionName" and "TargetName", both empty.
    void BuildProperties(bool forceSet) override;
    // Destroys the function instance before the object's own teardown.
    void TearDown(bool recursive) override;

    // The name of the built-in function the operator evaluates.
    const FbxPropertyRef& FunctionNameProperty() const noexcept { return properties_[0]; }
    // The operator's name within its implementation.
    const FbxPropertyRef& TargetNameProperty() const noexcept { return properties_[1]; }

    // ---- Evaluation. ----

    // The function's value for the object. False for a null object or out
    // pointer, and while "FunctionName" names no registered function.
    bool Evaluate(FbxObject* object, std::int32_t* outKind, void** outValue);
    // The operand values that give `wanted`; see FbxBindingOperatorFunction.
    // False for a null object or wanted value, and without a function.
    bool ReverseEvaluate(FbxObject* object, const void* wanted, void** outValue,
                         std::int32_t* outKind, bool setFlag, int mode);
    // Makes the function instance from the maker registered under
    // "FunctionName" (exact case). An instance, once made, stays for the
    // operator's life; an unknown name leaves none, and each evaluation
    // looks again.
    void InstantiateFunction();
    const FbxBindingOperatorFunction* Function() const noexcept { return function_; }

    // The value of the operand `name` for the object: an object property
    // ("FbxPropertyEntry"), another operator of the implementation
    // ("FbxOperatorEntry") or a constant below its "Constants"
    // ("FbxConstantEntry"). False when there is no such operand, when what
    // it names is missing or a reference, or for any other kind.
    bool EvaluateEntry(FbxObject* object, const char* name, std::int32_t* outKind,
                       void** outValue) const;
    // The object's property an operand of kind "FbxPropertyEntry" names,
    // for reverse evaluation to write; false for every other operand.
    bool EntryProperty(const FbxObject* object, const char* name,
                       FbxPropertyRef* outProperty) const;
    // Frees a value handed out by an evaluation; nothing for null.
    static void FreeValue(std::int32_t kind, void* value);

    // The implementation the operator belongs to: its first destination
    // that is one; null when none is.
    FbxObject* OwningImplementation() const;

    // ---- The function registry's built-ins. ----

    // Registers the makers of the eighteen built-in functions; the object
    // system runs it right after it registers this class.
    static void RegisterBuiltInFunctions();
    // Removes them again when the last manager empties the class registry.
    static void UnregisterBuiltInFunctions();

private:
    FbxPropertyRef properties_[2];
    FbxBindingOperatorFunction* function_ = nullptr;
};

}  // namespace rezida
