// The scene's passes over the material and texture channels of its
// geometries, which readers run after reading a file: references by index
// into a node's materials or textures become positions in the channel's own
// direct array, and the textures a channel names become the node's. The
// scene reaches them through its fix-up hooks, which the geometry classes
// install when they are bound.
#pragma once

namespace rezida {

class FbxNode;
class FbxObject;
class FbxScene;

class FbxSceneChannelFixups {
public:
    // Puts the passes into the scene's fix-up hooks.
    static void Install() noexcept;

    // Material channels in "Index" mode become "IndexToDirect" over the
    // materials of the first node using each geometry.
    static void ConvertMaterialIndexChannels(FbxScene& scene);
    // The same for "Index" and "IndexToDirect" channels; "Direct" channels
    // are completed with the node's materials they lack.
    static void ConvertMaterialChannels(FbxScene& scene);
    // The texture channels of one kind (14 to 30) of a geometry, over the
    // textures of its first node.
    static void ConvertTextureChannel(FbxObject& geometry, int kind);
    // The textures of one kind of texture channel become sources of the
    // node; indices past the direct array become -1.
    static void LinkChannelTexturesToNode(FbxObject& geometry, int kind, FbxNode& node);
    // Destroys the texture channels of every kind and layer of a geometry.
    static void DestroyTextureChannels(FbxObject& geometry);
    // Every node using a geometry gets the materials its material channels
    // name; a material that only refers to an asset ("ZIVUAssetReferenceID")
    // is replaced on the nodes by a plain object of its name holding the
    // reference, and destroyed. Geometry no node uses loses its material
    // channels.
    static void LinkChannelMaterialsToNodes(FbxScene& scene);
};

}  // namespace rezida
