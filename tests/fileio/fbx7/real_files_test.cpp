#include <cstdio>
#include <string>

#include "fbx7_test_support.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

using testing::Fbx7Test;

void Dump(FbxNode* node, int depth) {
    std::printf("%*s%s (attr %s)\n", depth * 2, "", node->NameText(),
                node->NodeAttribute() != nullptr ? node->NodeAttribute()->ClassIdOf() != nullptr ? FbxClassInfo::Name(node->NodeAttribute()->ClassIdOf()) : "?" : "-");
    for (int i = 0; i < node->ChildCount(); ++i) Dump(node->ChildAt(i), depth + 1);
}

TEST_F(Fbx7Test, Smoke) {
    for (const char* name : {"ok/blender_skinned_cylinder_7400_binary.fbx", "ok/assimp_hierarchy_7500_ascii.fbx", "ok/blender_default_scene_7400_binary.fbx"}) {
        FbxScene* scene = Import(testing::DataPath(name));
        ASSERT_NE(scene, nullptr) << StatusText();
        std::printf("%s: %s\n", name, scene->NameText());
        Dump(scene->RootNode(), 0);
        const FbxPropertyRef root = scene->RootProperty();
        for (int i = 0; i < root.CountSourceObjects(); ++i) {
            FbxObject* o = root.SourceObjectAt(i);
            std::printf("  src %s %s\n", FbxClassInfo::Name(o->StoredClassId()), o->NameText());
        }
    }
}

}  // namespace
}  // namespace rezida
