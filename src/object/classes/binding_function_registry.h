// The process-wide registry of the functions that binding operators apply by
// name. The functions belong to the shading library, which fills the registry
// when the first object manager registers the binding operator class and
// empties it when the last manager empties the class registry.
#pragma once

namespace rezida {

class FbxBindingOperatorFunction;

// Makes the instances of one function. Makers are static objects that live
// until the process ends, so the registry keeps their name texts and
// pointers without owning them.
class FbxOperatorFunctionMaker {
public:
    virtual ~FbxOperatorFunctionMaker() = default;
    // The function's name, case-sensitive; the text lives as long as the maker.
    virtual const char* Name() const noexcept = 0;
    // A new instance from the memory hooks, which the caller destroys with
    // FbxDelete; null when it cannot be had.
    virtual FbxBindingOperatorFunction* Make() const = 0;
};

class FbxBindingFunctionRegistry {
public:
    // Registers the maker under its name. A name already registered keeps
    // its maker and the new one is left out; false then, and when the maker
    // is null, has no name or memory runs out.
    static bool Insert(const FbxOperatorFunctionMaker* maker);
    // The maker registered under exactly this name (byte for byte); null when
    // there is none.
    static const FbxOperatorFunctionMaker* Find(const char* name);
    // Removes the entry of the maker's name, whichever maker holds it; an
    // absent name changes nothing.
    static void Remove(const FbxOperatorFunctionMaker* maker);
    static int Count();
};

}  // namespace rezida
