/* A caller built the way MSVC builds one: compiled for the MSVC target and
 * linked by an MSVC-compatible linker against rezida.lib alone, with no C
 * runtime of its own (it imports nothing but rezida.dll). It reads the
 * example model and walk through the DLL, with the record layouts of the MSVC
 * compiler, and exits with 0 when everything is as the example prints it, or
 * with the number of the first check that failed.
 *
 * Built with REZIDA_DELAY_LOADED, it is linked with /delayload:rezida.dll:
 * the DLL is loaded at the first call, not at start, which the program checks
 * through the kernel's own list of loaded modules. */
#include "rezida.h"

#ifdef REZIDA_DELAY_LOADED
/* The one kernel function the check needs, declared here: the caller has no
 * system headers. */
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* name);
#endif

/* The linker's marker that a program uses floating point, which the C
 * runtime would otherwise define. */
int _fltused = 0;

static int SameText(const char* a, const char* b) {
    if (a == 0 || b == 0) return 0;
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

static int Near(float value, float expected) {
    const float difference = value - expected;
    return difference < 1e-5f && difference > -1e-5f;
}

/* The bone's matrix at frame 30 of the walk: the hip has moved by 1 along x
 * and 0.25 along z, unturned. */
static int MovedByTheWalk(const float* m) {
    static const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0.25f, 1};
    int i;
    for (i = 0; i < 16; ++i) {
        if (!Near(m[i], expected[i])) return 0;
    }
    return 1;
}

static int Check(RezidaModel* model) {
    RezidaMesh mesh;
    RezidaMaterial material;
    const RezidaVertex* vertices;
    const char* const* bones;
    float matrices[2 * 16];

    if (rezidaGetMeshCount(model) != 1 || rezidaGetMaterialCount(model) != 1) return 2;
    if (rezidaGetMesh(model, 0, &mesh) != REZIDA_OK) return 3;
    if (mesh.vertices.elementSize != (int32_t)sizeof(RezidaVertex) || mesh.vertices.count != 8 ||
        mesh.indices.elementSize != 4 || mesh.indices.count != 36) {
        return 4;
    }
    bones = (const char* const*)mesh.boneNames.data;
    if (mesh.boneNames.count != 2 || !SameText(bones[0], "Hip") || !SameText(bones[1], "Top") ||
        mesh.boneInverseGlobals.count != 2) {
        return 5;
    }
    vertices = (const RezidaVertex*)mesh.vertices.data;
    if (vertices[0].boneIndex[0] < 0 || vertices[0].boneWeight[0] <= 0.0f) return 6;
    if (!SameText(mesh.materialName, "CrateWood") ||
        rezidaGetMaterialId(model, mesh.materialName) != 0) {
        return 7;
    }
    if (rezidaGetMaterial(model, 0, &material) != REZIDA_OK ||
        !SameText(material.diffuseTexture, "wood_diffuse.png")) {
        return 8;
    }
    if (rezidaLoadAnimation(model, 0, REZIDA_EXAMPLE_DATA "/crate_walk.fbx") != REZIDA_OK) return 9;
    if (rezidaGetAnimationStartFrame(model, 0) != 0.0f ||
        rezidaGetAnimationEndFrame(model, 0) != 60.0f) {
        return 10;
    }
    if (rezidaGetBoneMatrix(model, 30.0f, 0, 0, matrices, 2) != REZIDA_OK ||
        !MovedByTheWalk(matrices)) {
        return 11;
    }
    return 0;
}

int RezidaMsvcCaller(void) {
    RezidaModel* model = 0;
    int result;
#ifdef REZIDA_DELAY_LOADED
    if (GetModuleHandleA("rezida.dll") != 0) return 12;
#endif
    if (rezidaInitialize(REZIDA_EXAMPLE_DATA "/crate.fbx", &model) != REZIDA_OK) return 1;
#ifdef REZIDA_DELAY_LOADED
    if (GetModuleHandleA("rezida.dll") == 0) return 13;
#endif
    result = Check(model);
    rezidaFinalize(model);
    return result;
}
