// The suffixes FBX 5 and FBX 6 writers append to keep object names apart,
// decoded after a read: a uniqueness suffix ("_ncl1_" and a number, or a
// number in parentheses) is removed, and a case suffix ("_ncl2_" with "ul"
// and "lu" masks of positions to lower- and upper-case) restores the letter
// case of names that differed only in case. Every visited object also loses
// its name space.
#pragma once

#include "foundation/char_string.h"

namespace rezida {

class FbxNameRecord;
class FbxScene;

class FbxNameClashRule {
public:
    virtual ~FbxNameClashRule() = default;
    FbxNameClashRule(const FbxNameClashRule&) = delete;
    FbxNameClashRule& operator=(const FbxNameClashRule&) = delete;

    // Every member of the scene of the ten named classes (nodes, node
    // attributes, poses, global settings, materials, textures, videos,
    // deformers, sub-deformers, constraints) gets its name decoded and its
    // name space cleared. True when any name changed.
    virtual bool ResolveAfterRead(FbxScene* scene);
    // The record's current name without its suffixes; true when it changed.
    virtual bool DecodeName(FbxNameRecord& record);

    // Removes "_ncl1_<n>" or a last "(<digits>)" (a case suffix after it
    // stays); true when something was removed.
    static bool StripUniqueSuffix(FbxCharString& text);
    // Applies and removes a case suffix; true when the text had one.
    static bool DecodeCaseSuffix(FbxCharString& text);

    char NameSpaceSymbol() const { return nameSpaceSymbol_; }

protected:
    explicit FbxNameClashRule(char nameSpaceSymbol = ':') : nameSpaceSymbol_(nameSpaceSymbol) {}

private:
    char nameSpaceSymbol_;
};

// The rules of the FBX 5 and FBX 6 readers; they read alike.
class FbxNameClashRuleV5 final : public FbxNameClashRule {
public:
    FbxNameClashRuleV5() = default;
};

class FbxNameClashRuleV6 final : public FbxNameClashRule {
public:
    FbxNameClashRuleV6() = default;
};

}  // namespace rezida
