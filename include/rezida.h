/* Rezida: load a 3D model from an FBX file and hand it out ready to draw.
 *
 * A model is loaded by rezidaInitialize, which gives an opaque handle. From it
 * the caller copies triangle meshes (unique vertices and a triangle index
 * list) and materials (a name and up to five texture file names) by index,
 * loads up to ten animation files into numbered slots and asks for the mesh
 * and bone matrices of any frame, for skinning. Frames are always counted at
 * 60 per second. rezidaFinalize releases everything the handle holds.
 *
 * Records are copied into caller memory; the pointers in them lead into
 * buffers and names the handle owns, valid until rezidaFinalize. Matrices are
 * 16 floats, row-major, for row vectors (a point is multiplied on the left),
 * with the translation in elements 12 to 14.
 *
 * Every path, of a model or of an animation file, is zero-terminated UTF-8,
 * on Windows too (not the ANSI code page): a file of any name opens.
 *
 * A handle must not be used from two threads at once, and handles must not be
 * created or finalized on two threads at the same time.
 *
 * The header compiles as C89 and later and as C++98 and later, with any
 * compiler for Windows (MSVC's too) or for other systems. */
#ifndef REZIDA_H
#define REZIDA_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(REZIDA_BUILDING)
#    define REZIDA_API __declspec(dllexport)
#  else
#    define REZIDA_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define REZIDA_API __attribute__((visibility("default")))
#else
#  define REZIDA_API
#endif

/* The calling convention of the twelve functions: the C one (on 64-bit
 * Windows the one convention there is). */
#if defined(_WIN32)
#  define REZIDA_CALL __cdecl
#else
#  define REZIDA_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The opaque model handle. */
typedef struct RezidaModel RezidaModel;

/* A buffer of fixed-size elements owned by the handle. */
typedef struct RezidaArray {
    void* data;          /* first element; null when empty */
    int32_t elementSize; /* bytes per element */
    int32_t count;       /* elements held */
    int32_t capacity;    /* elements the buffer can hold */
    int32_t growStep;    /* always 0 in records handed out */
} RezidaArray;

/* One unique vertex of a mesh. A vertex of a mesh without skin carries bone
 * 0 with weight 1.0 in its first slot; unused slots hold bone -1 and weight
 * 0.0. Weights are as the file gives them: neither normalised nor sorted. */
typedef struct RezidaVertex {
    float position[3];
    float normal[3];
    float uv[2];
    int32_t boneIndex[8]; /* positions in the mesh's boneNames */
    float boneWeight[8];
} RezidaVertex;

/* One triangle mesh. */
typedef struct RezidaMesh {
    const char* nodeName;           /* the first node that uses the mesh */
    const char* materialName;       /* that node's one material */
    RezidaArray vertices;           /* RezidaVertex */
    RezidaArray indices;            /* int32_t, three per triangle */
    float inverseGlobal[16];        /* inverse of the node's static global transform */
    RezidaArray boneNames;          /* const char*, one per cluster of the skin */
    RezidaArray boneInverseGlobals; /* float[16] per cluster: inverse of the bone's
                                       static global transform */
} RezidaMesh;

/* One material: its name and the base file names (the text after the last
 * '/') of the textures bound through its CGFX implementation; null when none
 * is bound. */
typedef struct RezidaMaterial {
    const char* name;
    const char* diffuseTexture;
    const char* normalTexture;
    const char* specularTexture;
    const char* falloffTexture;
    const char* reflectionTexture;
} RezidaMaterial;

/* Results: 0 is success, failures are negative. */
enum RezidaStatus {
    REZIDA_OK = 0,
    REZIDA_BAD_CONTROL_POINT_W = -101,      /* a control point's w is not 0.0 */
    REZIDA_NORMAL_LAYER_COUNT = -102,       /* not exactly one normal layer */
    REZIDA_UNSUPPORTED_REFERENCE_MODE = -103,
    REZIDA_BAD_NORMAL_W = -104,             /* a normal's w is not 1.0 */
    REZIDA_UNSUPPORTED_MAPPING_MODE = -105,
    REZIDA_NO_UV_CHANNEL = -106,
    REZIDA_MULTIPLE_SKINS = -107,
    REZIDA_UNSUPPORTED_CLUSTER_MODE = -108, /* a cluster that does not normalize */
    REZIDA_OUT_OF_MEMORY = -109,
    REZIDA_IMPORT_INIT_FAILED = -110,       /* the file cannot be opened or read; a bad
                                               slot or path for rezidaLoadAnimation */
    REZIDA_TAKE_COUNT_NOT_ONE = -111,       /* an animation file without exactly one take */
    REZIDA_MISSING_MESH = -112,             /* also: a mesh index outside the table */
    REZIDA_MATERIAL_COUNT_NOT_ONE = -113,   /* a mesh's node has not exactly one material,
                                               or no node uses the mesh */
    REZIDA_NULL_MESH_RECORD = -114,
    REZIDA_CORNER_COUNT_MISMATCH = -115,    /* kept as a mesh without vertices */
    REZIDA_MISSING_MATERIAL = -116,         /* also: a material index outside the table */
    REZIDA_NULL_MATERIAL_RECORD = -117,
    REZIDA_NO_CGFX_IMPLEMENTATION = -118,
    REZIDA_NO_ROOT_BINDING_TABLE = -119,
    REZIDA_BONE_NOT_FOUND = -120,           /* a bone is not a node of the animation */
    REZIDA_BUFFER_TOO_SMALL = -122          /* fewer matrices than bones, or no buffer */
};

/* Loads the model file; on success stores a new handle in *outHandle. On
 * failure *outHandle is left as it was and nothing stays allocated. */
REZIDA_API int32_t REZIDA_CALL rezidaInitialize(const char* path, RezidaModel** outHandle);

/* Releases everything the handle holds, the handle included; null does
 * nothing. The handle must not be used again. */
REZIDA_API void REZIDA_CALL rezidaFinalize(RezidaModel* handle);

REZIDA_API int32_t REZIDA_CALL rezidaGetMeshCount(RezidaModel* handle);
/* Copies the record of mesh `index`; REZIDA_MISSING_MESH (nothing written)
 * for an index outside 0 .. count - 1 or a null argument. */
REZIDA_API int32_t REZIDA_CALL rezidaGetMesh(RezidaModel* handle, int32_t index, RezidaMesh* outRecord);

REZIDA_API int32_t REZIDA_CALL rezidaGetMaterialCount(RezidaModel* handle);
/* The index of the first material whose name is exactly `name`; -1 when none
 * is (or for a null argument). */
REZIDA_API int32_t REZIDA_CALL rezidaGetMaterialId(RezidaModel* handle, const char* name);
/* Copies the record of material `index`; REZIDA_MISSING_MATERIAL (nothing
 * written) for an index outside 0 .. count - 1 or a null argument. */
REZIDA_API int32_t REZIDA_CALL rezidaGetMaterial(RezidaModel* handle, int32_t index,
                                     RezidaMaterial* outRecord);

/* Loads an animation file, whose nodes carry the model's node names, into
 * slot 0 to 9 (a slot outside that range or a null path gives
 * REZIDA_IMPORT_INIT_FAILED). A file without exactly one take gives
 * REZIDA_TAKE_COUNT_NOT_ONE and leaves the slot without nodes and frames. */
REZIDA_API int32_t REZIDA_CALL rezidaLoadAnimation(RezidaModel* handle, int32_t slot, const char* path);
/* The slot's first and last frame at 60 frames per second; 0.0 for an
 * unloaded slot or a slot outside 0 to 9. */
REZIDA_API float REZIDA_CALL rezidaGetAnimationStartFrame(RezidaModel* handle, int32_t slot);
REZIDA_API float REZIDA_CALL rezidaGetAnimationEndFrame(RezidaModel* handle, int32_t slot);

/* The matrix that carries the mesh from its static pose to the frame of the
 * slot; the identity when the slot has no node of the mesh's node name. */
REZIDA_API int32_t REZIDA_CALL rezidaGetMeshMatrix(RezidaModel* handle, float frame, int32_t meshIndex,
                                       int32_t slot, float outMatrix[16]);
/* One such matrix per bone of the mesh, in boneNames order, into `capacity`
 * matrices; one identity for a mesh without bones. REZIDA_BUFFER_TOO_SMALL
 * (nothing written) when capacity is below the bone count or 0;
 * REZIDA_BONE_NOT_FOUND when a bone is not a node of the slot. */
REZIDA_API int32_t REZIDA_CALL rezidaGetBoneMatrix(RezidaModel* handle, float frame, int32_t meshIndex,
                                       int32_t slot, float* outMatrices, int32_t capacity);

#ifdef __cplusplus
}
#endif

/* The record layouts are part of the interface. On a 64-bit target they are
 * checked at compile time in every C and C++ a caller may use: C89 and C99
 * have no static assertion, so there a wrong layout makes an array of
 * negative size. */
#if defined(__cplusplus) && \
    (__cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L))
#  define REZIDA_LAYOUT(condition, name) static_assert(sizeof(void*) != 8 || (condition), #name)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#  define REZIDA_LAYOUT(condition, name) _Static_assert(sizeof(void*) != 8 || (condition), #name)
#else
#  define REZIDA_LAYOUT(condition, name) \
      typedef char name[(sizeof(void*) != 8 || (condition)) ? 1 : -1]
#endif
#define REZIDA_SIZE(record, bytes) REZIDA_LAYOUT(sizeof(record) == bytes, rezidaSizeOf##record)
#define REZIDA_OFFSET(record, field, at) \
    REZIDA_LAYOUT(offsetof(record, field) == at, rezidaOffsetOf##record##_##field)
REZIDA_SIZE(RezidaArray, 24);
REZIDA_OFFSET(RezidaArray, elementSize, 8);
REZIDA_OFFSET(RezidaArray, count, 12);
REZIDA_OFFSET(RezidaArray, capacity, 16);
REZIDA_OFFSET(RezidaArray, growStep, 20);
REZIDA_SIZE(RezidaVertex, 96);
REZIDA_OFFSET(RezidaVertex, normal, 12);
REZIDA_OFFSET(RezidaVertex, uv, 24);
REZIDA_OFFSET(RezidaVertex, boneIndex, 32);
REZIDA_OFFSET(RezidaVertex, boneWeight, 64);
REZIDA_SIZE(RezidaMesh, 176);
REZIDA_OFFSET(RezidaMesh, materialName, 8);
REZIDA_OFFSET(RezidaMesh, vertices, 16);
REZIDA_OFFSET(RezidaMesh, indices, 40);
REZIDA_OFFSET(RezidaMesh, inverseGlobal, 64);
REZIDA_OFFSET(RezidaMesh, boneNames, 128);
REZIDA_OFFSET(RezidaMesh, boneInverseGlobals, 152);
REZIDA_SIZE(RezidaMaterial, 48);
REZIDA_OFFSET(RezidaMaterial, diffuseTexture, 8);
REZIDA_OFFSET(RezidaMaterial, normalTexture, 16);
REZIDA_OFFSET(RezidaMaterial, specularTexture, 24);
REZIDA_OFFSET(RezidaMaterial, falloffTexture, 32);
REZIDA_OFFSET(RezidaMaterial, reflectionTexture, 40);
#undef REZIDA_OFFSET
#undef REZIDA_SIZE
#undef REZIDA_LAYOUT

#endif /* REZIDA_H */
