// The four texts of an object's names.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxNameRecord {
public:
    FbxNameRecord() = default;
    // Initial and current name set to the text (a null text leaves them empty).
    explicit FbxNameRecord(const char* text);

    // Free text of the record's owner.
    const FbxCharString& AuxiliaryText() const noexcept { return auxiliaryText_; }
    // The name the object was created with.
    const FbxCharString& InitialName() const noexcept { return initialName_; }
    // The name after renaming (by the name-clash rules of the readers, for one).
    const FbxCharString& CurrentName() const noexcept { return currentName_; }
    // Levels joined by a separator character.
    const FbxCharString& NameSpace() const noexcept { return nameSpace_; }

    void SetAuxiliaryText(const char* text) { auxiliaryText_.AssignText(text); }
    void SetBothNames(const char* text);
    void SetCurrentName(const char* text) { currentName_.AssignText(text); }
    void SetNameSpace(const char* text) { nameSpace_.AssignText(text); }

    // Copies the initial and the current name of the other record.
    void CopyNames(const FbxNameRecord& other);
    // A new record with the initial and current names of the given one, and
    // neither auxiliary text nor name space.
    static FbxNameRecord CopyNamesOnly(const FbxNameRecord& record);
    // True when the initial name equals the current name.
    bool NamesEqual() const noexcept { return initialName_ == currentName_; }

    // The name space split at the separator, last part first: "a:b:c" gives
    // "c", "b", "a". The strings belong to the caller
    // (FbxDynArray::DeleteOwnedStrings); an empty name space gives no part,
    // and a part that cannot be allocated is dropped.
    FbxDynArray<FbxCharString*> NameSpaceParts(char separator) const;

private:
    FbxCharString auxiliaryText_;
    FbxCharString initialName_;
    FbxCharString currentName_;
    FbxCharString nameSpace_;
};

}  // namespace rezida
