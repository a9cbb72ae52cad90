// The process-wide indexes of class records: by class name, and by (FBX type
// name, subtype) for the readers, which create objects from the type names
// they find in a file.
#pragma once

#include "object/classes/class_info.h"

namespace rezida {

// One registry per process, filled by the first object manager and by the
// readers (run-time classes), emptied by the last manager. Every live manager
// answers its lookups from it, so two managers alive at once find the same
// classes. Not guarded: managers are made and used on one thread at a time.
class FbxClassRegistry {
public:
    // Takes a new record (from FbxClassInfo::Create) into the registry: it is
    // registered under its name unless the name is taken, and indexed under
    // its (type name, subtype) when it has a type name and no earlier record
    // holds the pair. The registry owns the record from then on, registered
    // or not, and deletes it when it is emptied. False, with the record
    // deleted, when memory runs out.
    static bool Adopt(FbxClassInfo* record);
    // Where a caller that knows the order of what it registers expects a
    // record in each index (-1 for no guess), and, on return, whether the
    // record entered each. A wrong guess costs the search it would have
    // saved, nothing else.
    struct Placement {
        int byName = -1;
        int byType = -1;
        bool named = false;
        bool typed = false;
    };
    static bool Adopt(FbxClassInfo* record, Placement& placement);
    // Registers a caller's record under its name (and pair); when the name is
    // taken the record stays the caller's and false is returned.
    static bool RegisterExisting(FbxClassInfo* record);
    // Unregisters the record and deletes it; a record of the pair registered
    // after it takes its place in the type index.
    static void Remove(FbxClassInfo* record);
    // Deletes every record.
    static void Clear() noexcept;

    static FbxClassInfo* FindByName(const char* className);
    static FbxClassInfo* FindByType(const char* typeName, const char* subtype);
    // In class-name order: the first record for null, null after the last.
    static FbxClassInfo* Next(const FbxClassInfo* record);
    static int Count() noexcept;
    // Records indexed by (type name, subtype).
    static int TypeIndexCount() noexcept;
};

}  // namespace rezida
