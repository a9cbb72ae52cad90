// Fields of poses, selection nodes, characters and constraints that every
// FBX layout writes alike; only the way an entry names its node differs (an
// id in FBX 7 files, the full name in older ones, and a model name in the
// character blocks of the oldest FBX 5 files).
#pragma once

#include "fileio/codec/file_codec.h"
#include "foundation/math/matrix44.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character.h"
#include "scene/rigging/pose.h"

namespace rezida {

class FbxSelectionNode;

// The "Matrix" field of the current block, row by row; a short array leaves
// the rest at 0, an absent field gives the identity.
FbxMatrix44 FbxReadPoseMatrix(FbxFileCodec& codec);

// "NbPoseNodes" and that many "PoseNode" entries of the current block into
// the pose. `findNode` reads the entry's "Node" field and answers the object
// it names (or null). Only rest poses hold local matrices; an entry naming
// no node adds nothing, and a node already in the pose keeps its first
// entry.
template <typename FindNode>
void FbxReadPoseNodes(FbxFileCodec& codec, FbxPose* pose, bool bindPose, FindNode&& findNode) {
    const int count = codec.ReadIntField("NbPoseNodes", 0);
    for (int i = 0; i < count; ++i) {
        // No further "PoseNode" means none of the rest can be read either,
        // so a huge count costs nothing.
        if (!codec.BeginField("PoseNode")) break;
        if (codec.EnterBlock()) {
            FbxObject* object = findNode(codec);
            const FbxMatrix44 matrix = FbxReadPoseMatrix(codec);
            const bool local = !bindPose && codec.ReadIntField("Local", 0) != 0;
            if (auto* node = dynamic_cast<FbxNode*>(object); node != nullptr && pose != nullptr) {
                (void)pose->AddNode(node, matrix, local, true);
            }
            codec.EndBlock();
        }
        codec.EndField();
    }
}

// The fields after a selection node's properties: "Node" (the node comes
// as a connection), "IsTheNodeInSet" and the three index arrays, appended
// in file order after what the node holds.
void FbxReadSelectionNodeFields(FbxFileCodec& codec, FbxSelectionNode* node);

// ---------------------------------------------------------------------------
// Characters and constraints.

// Constraints other than characters are read only when this import option
// (default on) is on.
inline constexpr char kFbxConstraintOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Constraint";

// The links a character block names by a field of their own, with their
// character node ids.
struct FbxCharacterLinkField {
    const char* field;
    int id;
};
inline constexpr FbxCharacterLinkField kFbxCharacterLinkFields[] = {
    {"REFERENCE", 67}, {"LEFT_FLOOR", 68}, {"RIGHT_FLOOR", 69},
    {"LEFT_HANDFLOOR", 96}, {"RIGHT_HANDFLOOR", 97}};

// The group blocks of a character, in the order they are read. The control
// sets of FBX 5 files hold all but the last.
struct FbxCharacterGroupField {
    const char* field;
    FbxCharacterGroup group;
};
inline constexpr FbxCharacterGroupField kFbxCharacterGroupFields[] = {
    {"BASE", FbxCharacterGroup::kBase},         {"AUXILIARY", FbxCharacterGroup::kAuxiliary},
    {"SPINE", FbxCharacterGroup::kSpine},       {"NECK", FbxCharacterGroup::kNeck},
    {"ROLL", FbxCharacterGroup::kRoll},         {"SPECIAL", FbxCharacterGroup::kSpecial},
    {"LEFTHAND", FbxCharacterGroup::kLeftHand}, {"RIGHTHAND", FbxCharacterGroup::kRightHand},
    {"LEFTFOOT", FbxCharacterGroup::kLeftFoot}, {"RIGHTFOOT", FbxCharacterGroup::kRightFoot},
    {"PROPS", FbxCharacterGroup::kProps}};

// Runs `read` inside the sub-block of the next `field` of the current block
// when there is one and it can be entered; the field is ended either way.
template <typename Read>
void FbxReadInFieldBlock(FbxFileCodec& codec, const char* field, Read&& read) {
    if (!codec.BeginField(field)) return;
    if (codec.EnterBlock()) {
        read();
        codec.EndBlock();
    }
    codec.EndField();
}

// "LOCK_XFORM", "LOCK_PICK" and, with `characterize`, "CHARACTERIZE": whether
// each is non-zero goes to the character's bool property of that name
// ("LockXForm", "LockPick", "Characterize"), when it has one.
void FbxReadCharacterFlags(FbxFileCodec& codec, FbxCharacter& character, bool characterize);

// The fields of a link block into the record: "NAME" (a blank one keeps the
// record's name), the twelve offsets (scaling 1 when absent, the others 0)
// and "ROTATIONSPACE" (absent: the rotation-space flag cleared, the rest
// kept). With `toProperties` the name, when not blank, and the four offsets
// also go to the link's own properties, those it has.
void FbxReadCharacterLinkFields(FbxFileCodec& codec, FbxCharacterLinkRecord& link,
                                bool toProperties);

// Whether the links of a group block are named: its first "LINK" field has a
// name. The block's fields are rewound.
bool FbxGroupLinksAreNamed(FbxFileCodec& codec);
// The character node id the current "LINK" field of a group block fills: the
// entry its name (type prefix dropped) has among groups 0 to `group`, which
// then becomes the group of that entry; or, for links without names, the
// entry at `position` of the group. -1 when there is none.
int FbxGroupLinkId(FbxFileCodec& codec, bool named, FbxCharacterGroup& group, int position);

// The "LINK" fields of a group block, each read by `readLink(node id)` inside
// its sub-block; links that fill no node id are passed over.
template <typename ReadLink>
void FbxReadGroupLinks(FbxFileCodec& codec, FbxCharacterGroup group, ReadLink&& readLink) {
    const bool named = FbxGroupLinksAreNamed(codec);
    const int count = codec.FieldInstanceCount("LINK");
    for (int i = 0; i < count; ++i) {
        if (!codec.BeginFieldInstance("LINK", i)) break;
        const int id = FbxGroupLinkId(codec, named, group, i);
        if (codec.FieldHasBlock() && codec.EnterBlock()) {
            if (id >= 0) readLink(id);
            codec.EndBlock();
        }
        codec.EndField();
    }
}

// The single links and the groups of links of a character block into the
// character's own link records, the names and offsets also into the links'
// properties. The nodes come with the connections.
void FbxReadCharacterLinks(FbxFileCodec& codec, FbxCharacter& character);

// Parent constraints written with "Version" 101 keep the offsets of their
// first source beside their properties, in an "Offset" field: rotation, then
// translation. They go to the first property whose name ends with ".Offset R"
// (with `anywhere`, as FBX 5 files name them: holds it anywhere) and to the
// property named like it with ".Offset T" in its place, when it exists.
// Nothing for other constraints and versions, or without "Offset".
void FbxReadParentConstraintOffsets(FbxFileCodec& codec, FbxObject& constraint, bool anywhere);

}  // namespace rezida
