// The property templates of a file's "Definitions": per class, one template
// object whose properties carry the values and flags the file gave the
// objects of that class. The map owns its template objects; they belong to
// no document and are taken off the manager's list when they are made.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxCharString;
class FbxClassInfo;
class FbxObject;
class FbxObjectManager;

class FbxTemplateMap {
public:
    FbxTemplateMap() = default;
    ~FbxTemplateMap() { DisposeAll(); }
    FbxTemplateMap(const FbxTemplateMap&) = delete;
    FbxTemplateMap& operator=(const FbxTemplateMap&) = delete;

    // The map takes the object: it keeps it as the template of the class
    // when the class has none yet (a class keeps its first template);
    // otherwise, and for a null class, the object is destroyed and the
    // answer is false.
    bool Add(const FbxClassInfo* classId, FbxObject* templateObject);
    FbxObject* Find(const FbxClassInfo* classId) const;
    int Count() const { return map_.Count(); }
    // Destroys every template object and empties the map.
    void DisposeAll();

    // A new template object of the class, named "<class name>_TemplateObject"
    // and taken off the manager's list; null when none can be made.
    static FbxObject* NewTemplateObject(FbxObjectManager& manager, FbxClassInfo* classId,
                                        const FbxCharString& className);

    // The object of a record: with a referenced object, that object itself
    // when its content was never loaded and cannot be, else an instance of
    // it whose values fall back to it, named `name` (initial and current
    // name; with `rename` also through the rename operation); otherwise, or
    // when no instance can be made, a new object of the class made through
    // the manager. The template applies to the object; null when none
    // results.
    FbxObject* GetOrCreateObject(FbxObjectManager* manager, const char* name,
                                 FbxObject* referenced, FbxClassInfo* classId, bool rename) const;

    // The template of exactly the object's stored class onto it: each
    // template property whose value or flags the template sets itself
    // reaches the object, a value the object sets itself stays, and a
    // property the object lacks is made like the template's under the same
    // parent. False for a null object, one without a class or a class
    // without a template.
    bool Apply(FbxObject* object) const;

    // Whether any of the 23 flag bits is set on the property itself.
    static bool HasOwnFlags(const FbxPropertyRef& property);

private:
    // A template property that reaches the objects of the class: one whose
    // value or flags the template sets itself.
    struct Pick {
        FbxPropertyRef entry;
        bool ownValue = false;
        std::uint32_t ownFlags = 0;
    };
    // A template and its picks, in the order they apply (parents first).
    // They are listed when the template first applies: a template does not
    // change once it is in the map, and most of its properties only repeat
    // the class, so every further object of the class walks the few picks.
    struct Template {
        FbxObject* object = nullptr;
        FbxDynArray<Pick> picks;
        bool listed = false;
    };
    // The pick a template property makes; false when it reaches no object.
    static bool MakePick(const FbxPropertyRef& entry, Pick* pick);
    static bool ListPicks(Template& model);
    static void ApplyPick(FbxObject* object, const FbxPropertyRef& root,
                          const FbxPropertyRef& modelRoot, const Pick& pick);

    FbxOrderedMap<const FbxClassInfo*, Template*> map_;
};

}  // namespace rezida
