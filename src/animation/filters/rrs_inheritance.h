// The scene fix-up that bakes inherit type "Rrs" (the parent's scaling not
// inherited) into the node's own scaling and its animation, so that the
// node can inherit as "RSrs": the static scaling is divided by the
// parent's, and each scaling curve is compensated by the parent's curve or
// scaled by the parent's static value. The animation library installs it
// as the scene's hook when it binds its classes.
#pragma once

namespace rezida {

class FbxIOSettings;
class FbxNode;
class FbxScene;

class FbxRrsInheritanceConversion {
public:
    static void Install() noexcept;
    // The node's children first (recursively, in order), then the node.
    static void Convert(FbxScene& scene, FbxNode& node, const FbxIOSettings* settings);
};

}  // namespace rezida
