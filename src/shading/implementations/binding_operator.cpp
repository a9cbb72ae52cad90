/*
 * Evaluates binding operators, whose operands are looked up among the operator's own entries and
 * may themselves be operators. Evaluate makes the function instance on first use and passes the
 * operator to it, so the function can ask EvaluateEntry for an operand; an operand of the operator
 * kind leads back into Evaluate on another operator. That recursion shares one set of thread-local
 * counters, which bounds both its depth and its total work. Values travel as a kind and an
 * allocated block that the caller takes over. The built-in makers must be in the function registry
 * before one of their functions can be instantiated.
 */
#include "shading/implementations/binding_operator.h"

#include "foundation/memory/memory_hooks.h"
#include "object/classes/binding_function_registry.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"
#include "shading/implementations/implementation.h"
#include "shading/implementations/operator_functions.h"

namespace rezida {
namespace {

constexpr FbxPropertyRow kOperatorRows[] = {
    {0, "FunctionName", "KString", FbxValueKind::kKString},
    {1, "TargetName", "KString", FbxValueKind::kKString},
};

// How deep evaluations are nested on this thread, how many the outermost
// one has made, and whether one of them went past a limit: the outermost
// evaluation then fails as a whole, so that a cycle hands out no value
// through the functions that pass operands through or evaluate one after a
// failed other. Once a limit is passed no further operand is evaluated: a
// cycle through both operands of an operator would otherwise be walked
// 2^depth times before the failure reaches the top.
struct Nesting {
    // Evaluations now running on this thread; at 0 the next one is the outermost.
    int depth = 0;
    // Not lowered when a nested evaluation returns, so it measures total work where depth measures
    // the current chain.
    int evaluations = 0;
    // Stays set while the calls unwind, until the outermost evaluation clears it.
    bool exceeded = false;
};
thread_local Nesting tNesting;

// Reads a property or a constant into a new value of its own kind.
bool ReadOperand(const FbxPropertyRef& property, std::int32_t* outKind, void** outValue) {
    if (!property.IsUsable()) return false;
    const std::int32_t kind = property.ValueKind();
    // References are refused before a block is allocated, so this exit has nothing to free.
    if (kind == FbxValueKind::kReference) return false;
    void* value = FbxValueKind::AllocateValue(kind);
    if (value == nullptr) return false;
    // The out parameters are written on success alone, so a block whose read failed has to be
    // freed here: the caller would never learn of it.
    if (!property.ReadValue(value, kind)) {
        (void)FbxValueKind::FreeValue(kind, value);
        return false;
    }
    *outKind = kind;
    *outValue = value;
    return true;
}

// Looks at the source side, the one that says where an operand's value comes from.
bool IsKind(const FbxBindingEntry& entry, const char* kind) {
    return FbxCharString(entry.EntryKind(true)).EqualsText(kind);
}

}  // namespace

// The destructor, InitStorage and TearDown all null the pointer after deleting, so whichever runs
// later does not delete the instance twice.
FbxBindingOperator::~FbxBindingOperator() {
    FbxDelete(function_);
    function_ = nullptr;
}

FbxClassInfo* FbxBindingOperator::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::BindingOperator);
}

FbxClassInfo* FbxBindingOperator::ClassIdOf() const { return StaticClassId(); }

FbxBindingOperator* FbxBindingOperator::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxBindingOperator>(manager, name);
}

FbxBindingOperator* FbxBindingOperator::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxBindingOperator>(container, name);
}

bool FbxBindingOperator::InitStorage(FbxObject* cloneSource) {
    const bool result = FbxBindingTableBase::InitStorage(cloneSource);
    // A clone makes its own instance at its first evaluation.
    FbxDelete(function_);
    function_ = nullptr;
    return result;
}

void FbxBindingOperator::BuildProperties(bool forceSet) {
    FbxBindingTableBase::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kOperatorRows, properties_, forceSet);
}

void FbxBindingOperator::TearDown(bool recursive) {
    FbxDelete(function_);
    function_ = nullptr;
    FbxBindingTableBase::TearDown(recursive);
}

// Keeps an existing instance, so a change of "FunctionName" after the first success does not
// change the function in use.
void FbxBindingOperator::InstantiateFunction() {
    if (function_ != nullptr) return;
    const FbxCharString name = FunctionNameProperty().GetString();
    const FbxOperatorFunctionMaker* maker = FbxBindingFunctionRegistry::Find(name.Text());
    if (maker != nullptr) function_ = maker->Make();
}

bool FbxBindingOperator::Evaluate(FbxObject* object, std::int32_t* outKind, void** outValue) {
    if (object == nullptr || outKind == nullptr || outValue == nullptr) return false;
    *outKind = FbxValueKind::kUndefined;
    *outValue = nullptr;
    // This comes before the counters are touched, so an operator without a function fails alone
    // and uses up none of the limits.
    if (function_ == nullptr) InstantiateFunction();
    if (function_ == nullptr) return false;
    Nesting& nesting = tNesting;
    if (nesting.exceeded) return false;
    // A straight chain of 64 operators enters at depths 0 to 63 and passes; a 65th finds depth 64
    // and fails. A chain of 12 operators that each evaluate the next one twice needs 1 + 2 + ... +
    // 2048 = 4095 evaluations and passes, while 13 would need 8191 and fail.
    if (nesting.depth >= kMaxNesting || nesting.evaluations >= kMaxEvaluations) {
        nesting.exceeded = true;
        return false;
    }
    ++nesting.depth;
    ++nesting.evaluations;
    bool result = function_->Evaluate(this, object, outKind, outValue);
    --nesting.depth;
    // The evaluation count covers one outermost call; without this reset, unrelated evaluations on
    // the thread would add up to the limit.
    if (nesting.depth == 0) nesting.evaluations = 0;
    if (nesting.depth == 0 && nesting.exceeded) {
        nesting.exceeded = false;
        // The function may have produced a value in spite of the failure below it, so that value
        // is freed and the out parameters cleared before the caller sees them.
        FreeValue(*outKind, *outValue);
        *outKind = FbxValueKind::kUndefined;
        *outValue = nullptr;
        result = false;
    }
    return result;
}

bool FbxBindingOperator::ReverseEvaluate(FbxObject* object, const void* wanted, void** outValue,
                                         std::int32_t* outKind, bool setFlag, int mode) {
    // Unlike in Evaluate, both out pointers may be null here; each is cleared only when given.
    if (object == nullptr || wanted == nullptr) return false;
    if (outValue != nullptr) *outValue = nullptr;
    if (outKind != nullptr) *outKind = FbxValueKind::kUndefined;
    if (function_ == nullptr) InstantiateFunction();
    if (function_ == nullptr) return false;
    return function_->ReverseEvaluate(this, object, wanted, outValue, outKind, setFlag, mode);
}

FbxObject* FbxBindingOperator::OwningImplementation() const {
    return FirstDestinationOfClass(FbxImplementation::StaticClassId());
}

bool FbxBindingOperator::EvaluateEntry(FbxObject* object, const char* name, std::int32_t* outKind,
                                       void** outValue) const {
    if (object == nullptr || outKind == nullptr || outValue == nullptr) return false;
    *outKind = FbxValueKind::kUndefined;
    *outValue = nullptr;
    const FbxBindingEntry* entry = FindEntryByDestination(name);
    if (entry == nullptr) return false;
    // A property operand is read from the object itself, so it works even for an operator that
    // belongs to no implementation.
    if (IsKind(*entry, FbxBindingEntryKind::kProperty)) {
        return ReadOperand(object->PropertyByPath(entry->Source(), true), outKind, outValue);
    }
    const bool byOperator = IsKind(*entry, FbxBindingEntryKind::kOperator);
    const bool byConstant = IsKind(*entry, FbxBindingEntryKind::kConstant);
    if (!byOperator && !byConstant) return false;
    // Operator names and constant paths have meaning only within the owning implementation, so
    // without one these two kinds fail.
    FbxImplementation* implementation = AsImplementation(OwningImplementation());
    if (implementation == nullptr) return false;
    if (byOperator) {
        FbxBindingOperator* other = implementation->FindBindingOperator(entry->Source());
        // The nested call goes through Evaluate rather than straight to the function, which is
        // what makes it count against the limits.
        return other != nullptr && other->Evaluate(object, outKind, outValue);
    }
    return ReadOperand(implementation->ConstantsProperty().DescendantByPath(entry->Source(), true),
                       outKind, outValue);
}

bool FbxBindingOperator::EntryProperty(const FbxObject* object, const char* name,
                                       FbxPropertyRef* outProperty) const {
    if (object == nullptr || outProperty == nullptr) return false;
    const FbxBindingEntry* entry = FindEntryByDestination(name);
    if (entry == nullptr || !IsKind(*entry, FbxBindingEntryKind::kProperty)) return false;
    const FbxPropertyRef property = object->PropertyByPath(entry->Source(), true);
    // Refuses the same properties as ReadOperand, so a property that cannot be read as an operand
    // is not offered for writing. On failure the caller's reference keeps its earlier value.
    if (!property.IsUsable() || property.ValueKind() == FbxValueKind::kReference) return false;
    *outProperty = property;
    return true;
}

void FbxBindingOperator::FreeValue(std::int32_t kind, void* value) {
    if (value != nullptr) (void)FbxValueKind::FreeValue(kind, value);
}

void FbxBindingOperator::RegisterBuiltInFunctions() {
    for (const FbxOperatorFunctionMaker* maker : FbxBuiltInOperatorMakers()) {
        // A name that is taken keeps its maker; registration goes on.
        (void)FbxBindingFunctionRegistry::Insert(maker);
    }
}

void FbxBindingOperator::UnregisterBuiltInFunctions() {
    for (const FbxOperatorFunctionMaker* maker : FbxBuiltInOperatorMakers()) {
        FbxBindingFunctionRegistry::Remove(maker);
    }
}

}  // namespace rezida
