// The suffixes FBX 5 and FBX 6 writers append to keep object names apart,
// decoded after a read: a uniqueness suffix ("_ncl1_" and a number, or a
// number in parentheses) is removed, and a case suffix ("_ncl2_" with "ul"
// and "lu" masks of positions to lower- and upper-case) restores the letter
// case of names that differed only in case. Every visited object also loses
// its name space.
//
// The writing side makes such names: a repeated name gets "_ncl1_" and its
// repeat count, a name that differs from another only in letter case can be
// written as the other with a case suffix, and names can carry bytes
// outside letters and digits as "FBXASC" (a byte, three decimal digits) or
// "FBXCHR" (a UTF-16 unit, five hexadecimal digits) escapes.
#pragma once

#include "foundation/containers/pair_table.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxNameRecord;
class FbxObject;
class FbxScene;

class FbxNameClashRule {
public:
    virtual ~FbxNameClashRule();
    FbxNameClashRule(const FbxNameClashRule&) = delete;
    FbxNameClashRule& operator=(const FbxNameClashRule&) = delete;

    // Every member of the scene of the ten named classes (nodes, node
    // attributes, poses, global settings, materials, textures, videos,
    // deformers, sub-deformers, constraints) gets its name decoded and its
    // name space cleared. True when any name changed.
    virtual bool ResolveAfterRead(FbxScene* scene);
    // The same members, in the same order, each given a name no earlier one
    // holds (EncodeName) and the name space the name names. True when any
    // name changed.
    virtual bool PrepareForWrite(FbxScene* scene);
    // The record's current name without its suffixes; true when it changed.
    virtual bool DecodeName(FbxNameRecord& record);
    // The record's current name made unique among the names encoded so far
    // (a repeat gets "_ncl1_" and its count) and registered; the name space
    // is the text before the last name-space symbol. True when the name
    // changed.
    virtual bool EncodeName(FbxNameRecord& record, bool keepSceneName);
    // Forgets the names encoded so far.
    virtual void Clear();

    // Removes "_ncl1_<n>" or a last "(<digits>)" (a case suffix after it
    // stays); true when something was removed.
    static bool StripUniqueSuffix(FbxCharString& text);
    // Applies and removes a case suffix; true when the text had one.
    static bool DecodeCaseSuffix(FbxCharString& text);
    // Appends "_ncl1_" and the number; always true.
    static bool AppendUniqueSuffix(FbxCharString& text, int number);
    // When the name differs from the other text only in the letter case of
    // some of its first 32 characters (or not at all), it becomes the other
    // text with the case suffix that turns it back into the name; false and
    // unchanged otherwise.
    static bool EncodeCaseSuffix(FbxCharString& name, const char* other);
    // Bytes that are neither ASCII letters nor digits nor among the allowed
    // characters (and, when the flag is set, a first byte that is no ASCII
    // letter nor allowed) are written as "FBXASC" and three decimal digits.
    // True when anything was escaped.
    static bool EscapeName(FbxCharString& text, bool firstMustBeLetter, const char* allowed);
    // Mode 1: EscapeName. Otherwise the same on the UTF-16 units of the
    // text, written as "FBXCHR" and five upper-case hexadecimal digits; the
    // first unit, under the flag, is kept when it is a letter of any script.
    static bool EscapeNameWide(FbxCharString& text, bool firstMustBeLetter, const char* allowed,
                               int mode);
    // Decodes the escapes of the kind met first ("FBXASC" before "FBXCHR");
    // a code that names no byte or unit other than 0 stays as it is. True
    // when a code was found.
    static bool UnescapeName(FbxCharString& text);
    // The position of the unit in the zero-terminated UTF-16 text; -1 when it
    // does not occur or the text is null.
    static int FindWideUnit(const char16_t* text, char16_t unit);

    char NameSpaceSymbol() const { return nameSpaceSymbol_; }

protected:
    explicit FbxNameClashRule(char nameSpaceSymbol = ':') : nameSpaceSymbol_(nameSpaceSymbol) {}

    // Objects the writers' walk leaves alone.
    virtual bool KeepsNameOnWrite(const FbxScene& /*scene*/, const FbxObject& /*object*/) const {
        return false;
    }

private:
    struct UsedName {
        FbxCharString name;
        int count = 0;
    };
    // True when the name is taken; the entry of the name when `entry` is
    // given.
    bool IsUsed(const char* name, UsedName** entry = nullptr);
    void Register(const FbxCharString& name);

    char nameSpaceSymbol_;
    FbxNamedPairTable<UsedName*> usedNames_{20};
};

// The rules of the FBX 5 and FBX 6 readers; they read alike.
class FbxNameClashRuleV5 final : public FbxNameClashRule {
public:
    FbxNameClashRuleV5() = default;
};

// Writes a name "SCENE" (in any letter case) with a suffix of a counter the
// whole process shares, unless told to keep it, and leaves shapes alone.
class FbxNameClashRuleV6 final : public FbxNameClashRule {
public:
    FbxNameClashRuleV6() = default;
    bool EncodeName(FbxNameRecord& record, bool keepSceneName) override;

protected:
    bool KeepsNameOnWrite(const FbxScene& scene, const FbxObject& object) const override;
};

}  // namespace rezida
