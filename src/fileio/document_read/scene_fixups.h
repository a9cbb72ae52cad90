// The passes that the FBX readers of every version run over a scene once its
// objects and connections are read: producer camera models hand their
// cameras to the scene, older light and constraint layouts take their
// current form, trimmed surfaces rebuild their regions, and the objects of
// sub-documents lose their document's prefix.
#pragma once

#include "foundation/containers/ordered_map.h"
#include "foundation/containers/pair_table.h"
#include "foundation/strings/char_string.h"
#include "object/classes/class_info.h"
#include "object/objects/object.h"
#include "object/objects/object_criterion.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxClassInfo;
class FbxDocument;
class FbxNode;
class FbxScene;

// The scene's members of a class, in source order.
template <typename T, typename Visit>
void FbxForEachSceneMember(const FbxObject& scene, FbxClassInfo* classId, Visit&& visit) {
    // No live object of the class: the scene holds none.
    if (!FbxClassInfo::HasLiveObjects(classId)) return;
    const FbxPropertyRef root = scene.RootProperty();
    const FbxObjectCriterion criterion = FbxObjectCriterion::ClassIsA(classId);
    const int count = root.CountSourceObjectsMatching(criterion);
    for (int i = 0; i < count; ++i) {
        if (T* member = dynamic_cast<T*>(root.SourceObjectMatchingAt(criterion, i))) visit(*member);
    }
}

// Told of every object a pass destroys, before it goes, so that a reader's
// maps let go of it.
struct FbxForgetObject {
    void (*forget)(void* context, FbxObject* object) = nullptr;
    void* context = nullptr;
    void operator()(FbxObject* object) const {
        if (forget != nullptr && object != nullptr) forget(context, object);
    }
};

// A forget that takes out every entry of a map keyed by the names of the
// file ("Model::Producer Top") that holds the object. The keys are not the
// object's own name, so the entries are found by value.
FbxForgetObject FbxForgetInObjectMap(FbxOrderedMap<FbxCharString, FbxObject*>& objects);

// Nodes of the reader's node table (only those without a parent, when
// asked) whose camera is named like a producer camera give the producer
// camera their settings and are destroyed; the last node carrying a camera
// switcher gives the scene its switcher and stays, the nodes of the earlier
// switchers are destroyed. Every destroyed node leaves the table.
void FbxTakeProducerCameraNodes(FbxScene& scene, FbxNamedPairTable<FbxNode*>& nodes,
                                bool parentlessOnly, const FbxForgetObject& forget);

// "HotSpot" into "InnerAngle" and "Cone angle" into "OuterAngle" of every
// light that has the older property; with `keepOwnAngles` an angle the file
// set itself is left alone.
void FbxUpgradeLightAngles(FbxScene& scene, bool keepOwnAngles);

// Older files linked the object a constraint constrains as a destination of
// the constraint's property; it becomes the property's source.
void FbxTurnConstrainedObjectsRound(FbxScene& scene);

// Producer cameras whose node is not animated are placed at their
// "Position".
void FbxPlaceProducerCameras(FbxScene& scene);

// What FBX 5 and FBX 6 files keep in older forms, after their read: light
// angles (the file's own left to none), characters with their stamp
// cleared (they store their rolls the older way whatever stamp they carry)
// and their properties upgraded, constraint references turned round, and
// the producer cameras placed.
void FbxUpgradeOlderSceneSettings(FbxScene& scene);

// Files that kept the alphas of a layered texture's layers on the textures:
// every layered texture of the scene takes, as the alpha of each layer, the
// "Texture alpha" of the texture there.
void FbxUpgradeLayeredTextureAlphas(FbxScene& scene);

// Every trimmed NURBS surface of the scene rebuilds its region table.
void FbxRebuildTrimRegions(FbxScene& scene);

// The objects of every document held below `document` (each visited once,
// however the documents hold each other) lose the prefix "<document>::" of
// the document that holds them. Objects of a document no document holds
// keep their names.
void FbxStripDocumentPrefixes(FbxDocument* document);

}  // namespace rezida
