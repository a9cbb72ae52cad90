// Material and texture channels refer to scene objects directly; a copied
// geometry's channels must refer to the copies made along with it.
#pragma once

namespace rezida {

class FbxDuplicateSet;
class FbxObject;

class FbxLayerReferences {
public:
    // Points the material and texture channels of `copy` (made from
    // `copied`) at the copies `set` records for the objects the original's
    // channels refer to. An element whose object was not copied keeps what
    // the copy already holds. False when the copy's layers or arrays do not
    // match the original's; true for objects that are not layer containers.
    static bool Remap(const FbxObject& copied, FbxObject& copy, const FbxDuplicateSet& set);
};

}  // namespace rezida
