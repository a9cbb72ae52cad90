/* Loads a model through the exported functions and prints what a renderer
 * would take from it: every mesh with its node, material, vertex and index
 * counts and bones, every material with its texture names and, given an
 * animation file, the animation's frame range and the first bone matrices
 * of each skinned mesh at a few frames.
 *
 *   rezida_model_info model.fbx [animation.fbx]
 */
#include <stdio.h>
#include <stdlib.h>

#include "rezida.h"

static const char* Text(const char* text) { return text != NULL ? text : "-"; }

static void PrintMatrix(const float* m) {
    int row;
    for (row = 0; row < 4; ++row) {
        printf("      %10.4f %10.4f %10.4f %10.4f\n", m[4 * row], m[4 * row + 1], m[4 * row + 2],
               m[4 * row + 3]);
    }
}

static void PrintMeshes(RezidaModel* model) {
    const int32_t count = rezidaGetMeshCount(model);
    int32_t i;
    printf("%d mesh(es)\n", (int)count);
    for (i = 0; i < count; ++i) {
        RezidaMesh mesh;
        int32_t b;
        if (rezidaGetMesh(model, i, &mesh) != 0) continue;
        printf("  mesh %d: node \"%s\", material \"%s\", %d vertices, %d indices, %d bone(s)\n",
               (int)i, Text(mesh.nodeName), Text(mesh.materialName), (int)mesh.vertices.count,
               (int)mesh.indices.count, (int)mesh.boneNames.count);
        for (b = 0; b < mesh.boneNames.count; ++b) {
            printf("    bone %d: %s\n", (int)b, Text(((const char* const*)mesh.boneNames.data)[b]));
        }
    }
}

static void PrintMaterials(RezidaModel* model) {
    const int32_t count = rezidaGetMaterialCount(model);
    int32_t i;
    printf("%d material(s)\n", (int)count);
    for (i = 0; i < count; ++i) {
        RezidaMaterial material;
        if (rezidaGetMaterial(model, i, &material) != 0) continue;
        printf("  material %d \"%s\" (id %d): diffuse %s, normal %s, specular %s, falloff %s, "
               "reflection %s\n",
               (int)i, Text(material.name), (int)rezidaGetMaterialId(model, material.name),
               Text(material.diffuseTexture), Text(material.normalTexture),
               Text(material.specularTexture), Text(material.falloffTexture),
               Text(material.reflectionTexture));
    }
}

static int PrintAnimation(RezidaModel* model, const char* path) {
    const int32_t loaded = rezidaLoadAnimation(model, 0, path);
    const int32_t meshes = rezidaGetMeshCount(model);
    float start, end;
    int32_t i;
    if (loaded != 0) {
        fprintf(stderr, "cannot load the animation %s: %d\n", path, (int)loaded);
        return 1;
    }
    start = rezidaGetAnimationStartFrame(model, 0);
    end = rezidaGetAnimationEndFrame(model, 0);
    printf("animation %s: frames %.1f to %.1f\n", path, start, end);
    for (i = 0; i < meshes; ++i) {
        RezidaMesh mesh;
        float frames[3];
        float* matrices;
        int f;
        if (rezidaGetMesh(model, i, &mesh) != 0 || mesh.boneNames.count == 0) continue;
        frames[0] = start;
        frames[1] = (start + end) / 2.0f;
        frames[2] = end;
        matrices = (float*)malloc(sizeof(float) * 16 * (size_t)mesh.boneNames.count);
        if (matrices == NULL) return 1;
        for (f = 0; f < 3; ++f) {
            int32_t b;
            const int32_t status = rezidaGetBoneMatrix(model, frames[f], i, 0, matrices,
                                                       mesh.boneNames.count);
            printf("  mesh %d at frame %.1f: status %d\n", (int)i, frames[f], (int)status);
            if (status != 0) continue;
            for (b = 0; b < mesh.boneNames.count && b < 2; ++b) {
                printf("    bone %s\n", Text(((const char* const*)mesh.boneNames.data)[b]));
                PrintMatrix(matrices + 16 * b);
            }
        }
        free(matrices);
    }
    return 0;
}

int main(int argc, char** argv) {
    RezidaModel* model = NULL;
    int32_t status;
    int result = 0;
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s model.fbx [animation.fbx]\n", argv[0]);
        return 2;
    }
    status = rezidaInitialize(argv[1], &model);
    if (status != 0) {
        fprintf(stderr, "cannot load %s: %d\n", argv[1], (int)status);
        return 1;
    }
    printf("model %s\n", argv[1]);
    PrintMeshes(model);
    PrintMaterials(model);
    if (argc == 3) result = PrintAnimation(model, argv[2]);
    rezidaFinalize(model);
    return result;
}
