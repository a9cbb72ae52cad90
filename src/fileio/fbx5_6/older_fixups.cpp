// Fix-ups of FBX 5 and FBX 6 scenes after their objects are read.
#include "fileio/fbx5_6/older_fixups.h"

#include "foundation/dyn_array.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/settings/producer_cameras.h"
#include "shading/camera.h"
#include "shading/camera_switcher.h"

namespace rezida {

namespace {

// The entries of the map that hold the object. The map is keyed by names
// as written ("Model::Producer Top"), not by the node's own name, so the
// entries are found by value: none may outlive the node.
void ForgetObject(FbxOrderedMap<FbxCharString, FbxObject*>* objects, const FbxObject* object) {
    if (objects == nullptr) return;
    FbxDynArray<FbxCharString*> keys;
    for (auto& entry : *objects) {
        if (entry.Value() != object) continue;
        auto* key = FbxNew<FbxCharString>(entry.Key());
        if (key != nullptr && !keys.Append(key)) FbxDelete(key);
    }
    for (FbxCharString* key : keys) (void)objects->EraseKey(*key);
    keys.DeleteAll();
}

// The table's entry of the node, found by value: a switcher node may be
// gone already, so neither its name nor anything else of it is read.
void ForgetNode(FbxNamedPairTable<FbxNode*>& nodes, const FbxNode* node) {
    for (int i = 0; i < nodes.Count(); ++i) {
        if (nodes.ItemAt(i) == node) {
            (void)nodes.RemoveAt(i);
            return;
        }
    }
}

}  // namespace

void FbxMoveProducerCamerasFromNodes(FbxScene& scene, FbxNamedPairTable<FbxNode*>& nodes,
                                     FbxOrderedMap<FbxCharString, FbxObject*>* objects) {
    FbxProducerCameras* cameras = scene.ProducerCameras();
    if (cameras == nullptr) return;
    FbxDynArray<FbxNode*> copied;
    FbxDynArray<FbxNode*> switchers;
    const int count = nodes.Count();
    for (int i = 0; i < count; ++i) {
        FbxNode* node = nodes.ItemAt(i);
        if (node == nullptr) continue;
        if (FbxCamera* camera = node->Camera()) {
            if (cameras->CopyIntoProducerCamera(node->NameText(), camera)) {
                (void)copied.Append(node);
            }
        }
        if (FbxCameraSwitcher* switcher = node->CameraSwitcher()) {
            // Replacing the switcher destroys the node of the one before.
            cameras->ReplaceCameraSwitcher(switcher);
            (void)switchers.Append(node);
        }
    }
    for (int i = copied.Count() - 1; i >= 0; --i) {
        FbxNode* node = copied[i];
        ForgetNode(nodes, node);
        ForgetObject(objects, node);
        node->Dispose();
    }
    // Every switcher node but the last was destroyed by the replacement
    // that followed it.
    for (int i = 0; i + 1 < switchers.Count(); ++i) {
        ForgetNode(nodes, switchers[i]);
        ForgetObject(objects, switchers[i]);
    }
}

}  // namespace rezida
