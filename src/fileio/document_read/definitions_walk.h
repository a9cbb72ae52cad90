// The object types a file's "Definitions" declares, shared by the readers
// of every layout that has them: the types fix the order in which the
// objects pass reads "Objects", and each type's block may carry the
// property templates of its classes. The older layouts, which name their
// objects rather than number them, also walk "Objects" alike.
#pragma once

#include <type_traits>

#include "fileio/codec/file_codec.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/char_string.h"
#include "object/objects/object.h"

namespace rezida {

// From the current block: the "ObjectType" names of "Definitions", each
// once, appended to `typeNames` in file order ("Character" becomes
// "Constraint" with `charactersAsConstraints`: those readers read
// characters with the constraints). For a type met the first time,
// `readTemplate(className)` runs at each "PropertyTemplate" field of its
// block, the field begun and its class name read; the walk ends the field.
// With `readTemplate` null the blocks are not entered. Always true.
template <typename ReadTemplate>
bool FbxReadDefinitionTypes(FbxFileCodec& codec, FbxDynArray<FbxCharString*>& typeNames,
                            bool charactersAsConstraints, ReadTemplate&& readTemplate) {
    constexpr bool kTemplates = !std::is_same_v<std::decay_t<ReadTemplate>, std::nullptr_t>;
    if (!codec.BeginField("Definitions")) return true;
    if (!codec.EnterBlock()) {
        codec.EndField();
        return true;
    }
    if constexpr (kTemplates) (void)codec.ReadIntField("Version", 0);
    // The names listed so far, indexed so that many entries stay linear;
    // when the index cannot be kept the list itself is searched.
    FbxOrderedMap<FbxCharString, void, FbxTextOrder> listed;
    bool indexed = true;
    for (const FbxCharString* entry : typeNames) {
        indexed = indexed && listed.FindOrInsert(*entry).node != nullptr;
    }
    while (codec.BeginField("ObjectType")) {
        FbxCharString name(codec.ReadNextString());
        if (charactersAsConstraints && name.EqualsText("Character")) name = "Constraint";
        bool known = false;
        if (indexed) {
            known = listed.Find(name) != nullptr;
        } else {
            for (const FbxCharString* entry : typeNames) {
                known = known || entry->EqualsText(name.Text());
            }
        }
        if (known) {
            codec.EndField();
            continue;
        }
        auto* copy = FbxNew<FbxCharString>(name);
        if (copy != nullptr && !typeNames.Append(copy)) {
            FbxDelete(copy);
        } else if (copy != nullptr && indexed) {
            indexed = listed.FindOrInsert(name).node != nullptr;
        }
        if constexpr (kTemplates) {
            if (codec.EnterBlock()) {
                while (codec.BeginField("PropertyTemplate")) {
                    const FbxCharString className(codec.ReadNextString());
                    readTemplate(className);
                    codec.EndField();
                }
                codec.EndBlock();
            }
        }
        codec.EndField();
    }
    codec.EndBlock();
    codec.EndField();
    return true;
}

// From the current block: the records of "Objects" type by type in the
// order of `typeNames` (not of the file), for files that name their objects
// ("Model::Cube"). Each record's first two values give its full name and
// subtype; `readMore()` reads what follows them and its answer is passed
// on; inside the record's block, `readObject(type, subtype, name, full
// name, more)` reads the object (the name lost its "Type::" prefix).
// Always true.
template <typename ReadMore, typename ReadObject>
bool FbxReadNamedObjects(FbxFileCodec& codec, const FbxDynArray<FbxCharString*>& typeNames,
                         ReadMore&& readMore, ReadObject&& readObject) {
    if (!codec.BeginField("Objects")) return true;
    if (!codec.EnterBlock()) {
        codec.EndField();
        return true;
    }
    for (const FbxCharString* typeName : typeNames) {
        while (codec.BeginField(typeName->Text())) {
            const FbxCharString fullName(codec.ReadNextString());
            const FbxCharString name = FbxObject::DropTypePrefix(fullName);
            const FbxCharString subtype(codec.ReadNextString());
            auto more = readMore();
            if (codec.EnterBlock()) {
                readObject(typeName->Text(), subtype.Text(), name.Text(), fullName.Text(), more);
                codec.EndBlock();
            }
            codec.EndField();
        }
    }
    codec.EndBlock();
    codec.EndField();
    return true;
}

}  // namespace rezida
