/* The example program: loads a model through the twelve exported functions,
 * in the order a renderer calls them, and prints what the renderer would take
 * from it.
 *
 *   rezida_model_info model.fbx [animation.fbx]
 *
 * 1. rezidaInitialize loads the model file and hands out a handle.
 * 2. rezidaGetMaterialCount, rezidaGetMaterial: every material with the names
 *    of the texture files a renderer would load for it.
 * 3. rezidaGetMeshCount, rezidaGetMesh: every mesh with its vertices (position,
 *    normal, UV, eight bone influences) and its triangles as vertex indices;
 *    rezidaGetMaterialId finds the mesh's material by the mesh's material
 *    name.
 * 4. Given an animation file: rezidaLoadAnimation into slot 0,
 *    rezidaGetAnimationStartFrame and rezidaGetAnimationEndFrame, and at a few
 *    frames the matrices that move each mesh, rezidaGetMeshMatrix (the mesh's
 *    node) and rezidaGetBoneMatrix (one per bone, for skinning).
 * 5. rezidaFinalize releases everything the handle holds.
 *
 * Who frees what: a record is copied into the caller's variable, but the
 * names and arrays it points to belong to the handle. The caller frees none of
 * them; they stay valid until rezidaFinalize. Only the buffer that receives
 * the bone matrices is the caller's own.
 *
 * Exit status: 0 when everything loaded; 1 when the library refused the model
 * or the animation (the code is printed with its name and meaning); 2 for
 * wrong arguments or a file that cannot be opened at all.
 *
 * Every path the library takes is UTF-8. On Windows, main's argv is in the
 * ANSI code page, which holds only some of the characters a file name may
 * have, so the program takes its arguments from the wide command line and
 * converts them (Utf8Arguments, at the end).
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
/* windows.h first: shellapi.h builds on it. */
#include <shellapi.h>
#endif

#include "rezida.h"

/* How many vertices, triangles and bones the listing shows per mesh. */
enum { kShownVertices = 4, kShownTriangles = 4, kShownBones = 4 };

/* Every code of enum RezidaStatus with its meaning. */
#define STATUS(code, meaning) \
    { code, #code, meaning }
static const struct StatusText {
    int32_t code;
    const char* name;
    const char* meaning;
} kStatusTexts[] = {
    STATUS(REZIDA_OK, "success"),
    STATUS(REZIDA_BAD_CONTROL_POINT_W,
           "a mesh's control point has a w other than 0.0 (NURBS surfaces and patches "
           "turned into meshes have 1.0)"),
    STATUS(REZIDA_NORMAL_LAYER_COUNT, "a mesh has not exactly one layer of normals"),
    STATUS(REZIDA_UNSUPPORTED_REFERENCE_MODE,
           "a mesh's normals or UVs are referenced neither directly nor through an index"),
    STATUS(REZIDA_BAD_NORMAL_W, "a mesh's normal has a w other than 1.0"),
    STATUS(REZIDA_UNSUPPORTED_MAPPING_MODE,
           "a mesh's normals or UVs are mapped neither by control point nor by polygon vertex"),
    STATUS(REZIDA_NO_UV_CHANNEL, "a mesh has no UV channel"),
    STATUS(REZIDA_MULTIPLE_SKINS, "a mesh has more than one skin"),
    STATUS(REZIDA_UNSUPPORTED_CLUSTER_MODE,
           "a bone's cluster does not normalize its weights (link mode other than 0)"),
    STATUS(REZIDA_OUT_OF_MEMORY, "the handle cannot be allocated"),
    STATUS(REZIDA_IMPORT_INIT_FAILED,
           "the file cannot be opened or read as FBX, or an animation slot outside 0 to 9"),
    STATUS(REZIDA_TAKE_COUNT_NOT_ONE, "the animation file does not hold exactly one take"),
    STATUS(REZIDA_MISSING_MESH, "a mesh cannot be fetched, or a mesh index outside the table"),
    STATUS(REZIDA_MATERIAL_COUNT_NOT_ONE,
           "a mesh's node has no material or several, or no node uses the mesh"),
    STATUS(REZIDA_NULL_MESH_RECORD, "no mesh record to fill"),
    STATUS(REZIDA_CORNER_COUNT_MISMATCH,
           "a mesh's positions, normals, UVs and influences differ in number (the mesh is "
           "kept without vertices)"),
    STATUS(REZIDA_MISSING_MATERIAL,
           "a material cannot be fetched, or a material index outside the table"),
    STATUS(REZIDA_NULL_MATERIAL_RECORD, "no material record to fill"),
    STATUS(REZIDA_NO_CGFX_IMPLEMENTATION, "a material has no CGFX shading implementation"),
    STATUS(REZIDA_NO_ROOT_BINDING_TABLE,
           "a material's CGFX implementation has no root binding table"),
    STATUS(REZIDA_BONE_NOT_FOUND, "a bone of the mesh is not a node of the animation"),
    STATUS(REZIDA_BUFFER_TOO_SMALL, "the buffer holds fewer matrices than the mesh has bones"),
};
#undef STATUS

static const struct StatusText* FindStatus(int32_t code) {
    static const struct StatusText unknown = {0, "unknown code", "not a code of rezida.h"};
    size_t i;
    for (i = 0; i < sizeof kStatusTexts / sizeof kStatusTexts[0]; ++i) {
        if (kStatusTexts[i].code == code) return &kStatusTexts[i];
    }
    return &unknown;
}

/* "cannot load the model crate.fbx: -118 REZIDA_NO_CGFX_IMPLEMENTATION (...)" */
static void PrintFailure(const char* what, const char* subject, int32_t code) {
    const struct StatusText* text = FindStatus(code);
    fprintf(stderr, "%s %s: %d %s (%s)\n", what, subject, (int)code, text->name, text->meaning);
}

#ifdef _WIN32
/* A UTF-8 text as UTF-16, for the wide functions of Windows; free releases
 * it. NULL when the text is not UTF-8 or memory runs out. */
static wchar_t* WideText(const char* text) {
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, NULL, 0);
    wchar_t* wide = length > 0 ? (wchar_t*)malloc(sizeof(wchar_t) * (size_t)length) : NULL;
    if (wide != NULL &&
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, length) != length) {
        free(wide);
        wide = NULL;
    }
    return wide;
}
#endif

/* fopen takes the ANSI code page on Windows, the wide _wfopen any name. */
static FILE* OpenForReading(const char* path) {
#ifdef _WIN32
    wchar_t* wide = WideText(path);
    FILE* file = NULL;
    if (wide != NULL) {
        file = _wfopen(wide, L"rb");
        free(wide);
    } else {
        errno = EILSEQ;
    }
    return file;
#else
    return fopen(path, "rb");
#endif
}

/* The library answers REZIDA_IMPORT_INIT_FAILED both for a file it cannot
 * open and for one it cannot read; trying the file after such a failure tells
 * the user which. Returns the exit status: 2 for a file that cannot be
 * opened, 1 for one the library refused. */
static int ReportLoadFailure(const char* what, const char* path, int32_t code) {
    if (code == REZIDA_IMPORT_INIT_FAILED) {
        FILE* file = OpenForReading(path);
        if (file == NULL) {
            fprintf(stderr, "cannot open %s: %s\n", path, strerror(errno));
            return 2;
        }
        fclose(file);
    }
    PrintFailure(what, path, code);
    return 1;
}

static const char* Text(const char* text) { return text != NULL ? text : "-"; }

static const char* BoneName(const RezidaMesh* mesh, int32_t bone) {
    if (bone < 0 || bone >= mesh->boneNames.count) return "(no skin)";
    return Text(((const char* const*)mesh->boneNames.data)[bone]);
}

/* Matrices are row-major for row vectors (a point is multiplied on the left);
 * printed row by row, the translation is the last row. Rounding noise below
 * the fourth decimal shows as 0. */
static void PrintMatrix(const char* title, const float* m) {
    int i;
    printf("    %-16s", title);
    for (i = 0; i < 16; ++i) {
        const float value = m[i] > -5e-5f && m[i] < 5e-5f ? 0.0f : m[i];
        printf("%s%.4g", i == 0 ? " " : i % 4 == 0 ? " | " : " ", value);
    }
    printf("\n");
}

static void PrintMaterials(RezidaModel* model) {
    const int32_t count = rezidaGetMaterialCount(model);
    int32_t i;
    for (i = 0; i < count; ++i) {
        RezidaMaterial material;
        const int32_t status = rezidaGetMaterial(model, i, &material);
        if (status != REZIDA_OK) {
            PrintFailure("cannot copy", "a material", status);
            continue;
        }
        /* Base file names: the renderer finds the images in its own folders. */
        printf(
            "material %d \"%s\": diffuse %s, normal %s, specular %s, falloff %s, "
            "reflection %s\n",
            (int)i, Text(material.name), Text(material.diffuseTexture),
            Text(material.normalTexture), Text(material.specularTexture),
            Text(material.falloffTexture), Text(material.reflectionTexture));
    }
}

static void PrintVertex(const RezidaMesh* mesh, int32_t index) {
    const RezidaVertex* v = (const RezidaVertex*)mesh->vertices.data + index;
    int slot;
    printf(
        "    vertex %d: position (%.3f, %.3f, %.3f), normal (%.3f, %.3f, %.3f), "
        "uv (%.3f, %.3f), bones",
        (int)index, v->position[0], v->position[1], v->position[2], v->normal[0], v->normal[1],
        v->normal[2], v->uv[0], v->uv[1]);
    /* Unused slots hold bone -1; a mesh without skin has bone 0, weight 1. */
    for (slot = 0; slot < 8 && v->boneIndex[slot] >= 0; ++slot) {
        printf(" %d %s %.3f", (int)v->boneIndex[slot], BoneName(mesh, v->boneIndex[slot]),
               v->boneWeight[slot]);
    }
    printf("\n");
}

static void PrintMesh(RezidaModel* model, int32_t index, const RezidaMesh* mesh) {
    const RezidaVertex* vertices = (const RezidaVertex*)mesh->vertices.data;
    const int32_t* indices = (const int32_t*)mesh->indices.data;
    const int32_t materialId = rezidaGetMaterialId(model, mesh->materialName);
    RezidaMaterial material;
    float low[3], high[3];
    int32_t i;
    int axis;

    printf("mesh %d on node \"%s\": %d vertices, %d indices (%d triangles), %d bone(s)", (int)index,
           Text(mesh->nodeName), (int)mesh->vertices.count, (int)mesh->indices.count,
           (int)(mesh->indices.count / 3), (int)mesh->boneNames.count);
    for (i = 0; i < mesh->boneNames.count && i < kShownBones; ++i) {
        printf("%s %s", i == 0 ? ":" : ",", BoneName(mesh, i));
    }
    printf("%s\n", mesh->boneNames.count > kShownBones ? ", ..." : "");

    /* The material by the mesh's material name; -1 when no material has it. */
    if (materialId >= 0 && rezidaGetMaterial(model, materialId, &material) == REZIDA_OK) {
        printf("    material \"%s\" is material %d, diffuse %s\n", Text(mesh->materialName),
               (int)materialId, Text(material.diffuseTexture));
    } else {
        printf("    material \"%s\" is not in the material table\n", Text(mesh->materialName));
    }

    if (mesh->vertices.count == 0) {
        /* REZIDA_CORNER_COUNT_MISMATCH keeps the mesh, but without vertices. */
        printf("    no vertices: %s\n", FindStatus(REZIDA_CORNER_COUNT_MISMATCH)->meaning);
        return;
    }
    for (axis = 0; axis < 3; ++axis) low[axis] = high[axis] = vertices[0].position[axis];
    for (i = 1; i < mesh->vertices.count; ++i) {
        for (axis = 0; axis < 3; ++axis) {
            const float value = vertices[i].position[axis];
            if (value < low[axis]) low[axis] = value;
            if (value > high[axis]) high[axis] = value;
        }
    }
    printf("    bounding box (%.3f, %.3f, %.3f) to (%.3f, %.3f, %.3f)\n", low[0], low[1], low[2],
           high[0], high[1], high[2]);
    for (i = 0; i < mesh->vertices.count && i < kShownVertices; ++i) PrintVertex(mesh, i);
    printf("    triangles:");
    for (i = 0; i + 2 < mesh->indices.count && i < 3 * kShownTriangles; i += 3) {
        printf(" (%d %d %d)", (int)indices[i], (int)indices[i + 1], (int)indices[i + 2]);
    }
    printf("%s\n", mesh->indices.count > 3 * kShownTriangles ? " ..." : "");
}

static void PrintMeshes(RezidaModel* model) {
    const int32_t count = rezidaGetMeshCount(model);
    int32_t i;
    for (i = 0; i < count; ++i) {
        RezidaMesh mesh;
        const int32_t status = rezidaGetMesh(model, i, &mesh);
        if (status != REZIDA_OK) {
            PrintFailure("cannot copy", "a mesh", status);
            continue;
        }
        PrintMesh(model, i, &mesh);
    }
}

/* Skinning on the CPU, as a vertex shader would do it: the position as a row
 * vector times the bone matrices, blended by the weights. The weights come as
 * the file gives them, so they are normalised here. */
static void SkinPosition(const RezidaVertex* v, const float* boneMatrices, int32_t boneCount,
                         float out[3]) {
    float total = 0.0f;
    int slot, axis;
    out[0] = out[1] = out[2] = 0.0f;
    for (slot = 0; slot < 8; ++slot) {
        const int32_t bone = v->boneIndex[slot];
        const float* m;
        if (bone < 0 || bone >= boneCount) continue;
        m = boneMatrices + 16 * bone;
        for (axis = 0; axis < 3; ++axis) {
            out[axis] +=
                v->boneWeight[slot] * (v->position[0] * m[axis] + v->position[1] * m[4 + axis] +
                                       v->position[2] * m[8 + axis] + m[12 + axis]);
        }
        total += v->boneWeight[slot];
    }
    if (total != 0.0f) {
        for (axis = 0; axis < 3; ++axis) out[axis] /= total;
    }
}

/* The matrices of one mesh at one frame of slot 0. Returns the first failure
 * code, or REZIDA_OK. */
static int32_t PrintMeshAtFrame(RezidaModel* model, int32_t index, float frame, float* boneMatrices,
                                int32_t capacity) {
    RezidaMesh mesh;
    float meshMatrix[16];
    int32_t status, b;
    char title[48];

    status = rezidaGetMesh(model, index, &mesh);
    if (status != REZIDA_OK) return status;
    printf("  frame %.1f, mesh %d \"%s\"\n", frame, (int)index, Text(mesh.nodeName));

    /* The identity when the animation has no node of the mesh's node name. */
    status = rezidaGetMeshMatrix(model, frame, index, 0, meshMatrix);
    if (status != REZIDA_OK) return status;
    PrintMatrix("mesh matrix:", meshMatrix);

    /* One matrix per bone, in boneNames order; a mesh without bones gets one
     * identity, so the buffer holds at least one. */
    status = rezidaGetBoneMatrix(model, frame, index, 0, boneMatrices, capacity);
    if (status != REZIDA_OK) return status;
    for (b = 0; b < mesh.boneNames.count && b < kShownBones; ++b) {
        snprintf(title, sizeof title, "bone %d %s:", (int)b, BoneName(&mesh, b));
        PrintMatrix(title, boneMatrices + 16 * b);
    }
    if (mesh.vertices.count > 0) {
        /* A mesh without skin moves with its node: its vertices carry bone 0
         * with weight 1, so the mesh matrix takes the place of the bones. */
        const int skinned = mesh.boneNames.count > 0;
        float moved[3];
        SkinPosition((const RezidaVertex*)mesh.vertices.data, skinned ? boneMatrices : meshMatrix,
                     skinned ? mesh.boneNames.count : 1, moved);
        printf("    vertex 0 moves to (%.3f, %.3f, %.3f)\n", moved[0], moved[1], moved[2]);
    }
    return REZIDA_OK;
}

static int PrintAnimation(RezidaModel* model, const char* path) {
    const int32_t meshes = rezidaGetMeshCount(model);
    int32_t capacity = 1, status, i;
    float start, end, frames[3];
    float* boneMatrices;
    int f, result = 0;

    status = rezidaLoadAnimation(model, 0, path);
    if (status != REZIDA_OK) return ReportLoadFailure("cannot load the animation", path, status);
    start = rezidaGetAnimationStartFrame(model, 0);
    end = rezidaGetAnimationEndFrame(model, 0);
    printf("animation %s in slot 0: frames %.1f to %.1f (60 per second)\n", path, start, end);

    /* One buffer, large enough for the mesh with the most bones. */
    for (i = 0; i < meshes; ++i) {
        RezidaMesh mesh;
        if (rezidaGetMesh(model, i, &mesh) == REZIDA_OK && mesh.boneNames.count > capacity) {
            capacity = mesh.boneNames.count;
        }
    }
    boneMatrices = (float*)malloc(sizeof(float) * 16 * (size_t)capacity);
    if (boneMatrices == NULL) {
        fprintf(stderr, "out of memory\n");
        return 1;
    }
    frames[0] = start;
    frames[1] = (start + end) / 2.0f;
    frames[2] = end;
    for (f = 0; f < 3; ++f) {
        for (i = 0; i < meshes; ++i) {
            status = PrintMeshAtFrame(model, i, frames[f], boneMatrices, capacity);
            if (status != REZIDA_OK) {
                char subject[64];
                snprintf(subject, sizeof subject, "%d at frame %.1f", (int)i, frames[f]);
                PrintFailure("no matrices for mesh", subject, status);
                result = 1;
            }
        }
    }
    free(boneMatrices);
    return result;
}

/* The program's job, with its arguments in UTF-8. */
static int ModelInfo(int argc, char** argv) {
    RezidaModel* model = NULL;
    int32_t status;
    int result = 0;
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s model.fbx [animation.fbx]\n", argv[0]);
        return 2;
    }
    status = rezidaInitialize(argv[1], &model);
    if (status != REZIDA_OK) return ReportLoadFailure("cannot load the model", argv[1], status);
    printf("model %s: %d material(s), %d mesh(es)\n", argv[1], (int)rezidaGetMaterialCount(model),
           (int)rezidaGetMeshCount(model));
    PrintMaterials(model);
    PrintMeshes(model);
    if (argc == 3) result = PrintAnimation(model, argv[2]);
    rezidaFinalize(model);
    return result;
}

#ifdef _WIN32
/* The arguments from the wide command line, in UTF-8: one block, the
 * pointers (ending with NULL) and then the texts, that free releases. NULL
 * when an argument cannot be UTF-8 (a lone surrogate) or memory runs out. */
static char** Utf8Arguments(int* count) {
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), count);
    char** arguments = NULL;
    size_t pointers = 0, texts = 0;
    int i, ok = wide != NULL;
    /* First the size of each text with its terminating zero, then the copy. */
    for (i = 0; ok && i < *count; ++i) {
        const int bytes =
            WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[i], -1, NULL, 0, NULL, NULL);
        ok = bytes > 0;
        texts += (size_t)bytes;
    }
    if (ok) {
        pointers = sizeof(char*) * ((size_t)*count + 1);
        arguments = (char**)malloc(pointers + texts);
    }
    if (arguments != NULL) {
        char* text = (char*)arguments + pointers;
        const char* const end = text + texts;
        for (i = 0; i < *count; ++i) {
            arguments[i] = text;
            text += WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[i], -1, text,
                                        (int)(end - text), NULL, NULL);
        }
        arguments[*count] = NULL;
    }
    LocalFree(wide);
    return arguments;
}

/* Runs a job with the arguments in UTF-8; returns its exit status. */
static int RunWithUtf8Arguments(int (*job)(int argc, char** argv)) {
    int argc, result;
    char** argv = Utf8Arguments(&argc);
    if (argv == NULL) {
        fprintf(stderr, "cannot read the command line as UTF-8\n");
        return 2;
    }
    result = job(argc, argv);
    free(argv);
    return result;
}

int main(void) { return RunWithUtf8Arguments(ModelInfo); }
#else
int main(int argc, char** argv) { return ModelInfo(argc, argv); }
#endif
