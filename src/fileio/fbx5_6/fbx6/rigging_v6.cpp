// Characters and constraints of FBX 6 files. A character's section holds its
// property block, three flags and its links, each in a block of its own or
// in the group blocks; the nodes of the links come with the connections.
// Parent constraints of the oldest FBX 6 version keep the offsets of their
// first source beside the property block.
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fields/rigging_fields.h"
#include "scene/rigging/character.h"

namespace rezida {

void FbxReaderV6::ReadCharacter(FbxCharacter* character) {
    if (character == nullptr) return;
    (void)ReadObjectPropertyBlock(character, *codec_, true);
    FbxReadCharacterFlags(*codec_, *character, true);
    FbxReadCharacterLinks(*codec_, *character);
}

bool FbxReaderV6::ReadConstraint(FbxObject* constraint) {
    if (!BoolOption(kFbxConstraintOption, true)) return false;
    if (constraint == nullptr) return true;
    (void)ReadObjectPropertyBlock(constraint, *codec_, true);
    FbxReadParentConstraintOffsets(*codec_, *constraint, false);
    return true;
}

}  // namespace rezida
