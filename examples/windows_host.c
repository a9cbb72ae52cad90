/* The example program as a Windows caller that loads rezida.dll at run time:
 * LoadLibrary, the twelve functions by name through GetProcAddress, then the
 * same job and the same output as rezida_model_info. The records stay owned
 * by the handle (rezidaFinalize releases them), so the host frees nothing
 * itself.
 *
 *   rezida_windows_host path\to\rezida.dll model.fbx [animation.fbx]
 */
#include <windows.h>

#include <stdio.h>

#include "rezida.h"

#define REZIDA_FUNCTIONS(X)                                                                    \
    X(rezidaInitialize)                                                                        \
    X(rezidaFinalize)                                                                          \
    X(rezidaLoadAnimation)                                                                     \
    X(rezidaGetMeshCount)                                                                      \
    X(rezidaGetMesh)                                                                           \
    X(rezidaGetMaterialCount)                                                                  \
    X(rezidaGetMaterialId)                                                                     \
    X(rezidaGetMaterial)                                                                       \
    X(rezidaGetAnimationStartFrame)                                                            \
    X(rezidaGetAnimationEndFrame)                                                              \
    X(rezidaGetMeshMatrix)                                                                     \
    X(rezidaGetBoneMatrix)

/* One pointer per function, of the function's own type (CheckPointerTypes
 * holds each to the header's declaration). */
static int32_t(REZIDA_CALL* p_rezidaInitialize)(const char*, RezidaModel**);
static void(REZIDA_CALL* p_rezidaFinalize)(RezidaModel*);
static int32_t(REZIDA_CALL* p_rezidaLoadAnimation)(RezidaModel*, int32_t, const char*);
static int32_t(REZIDA_CALL* p_rezidaGetMeshCount)(RezidaModel*);
static int32_t(REZIDA_CALL* p_rezidaGetMesh)(RezidaModel*, int32_t, RezidaMesh*);
static int32_t(REZIDA_CALL* p_rezidaGetMaterialCount)(RezidaModel*);
static int32_t(REZIDA_CALL* p_rezidaGetMaterialId)(RezidaModel*, const char*);
static int32_t(REZIDA_CALL* p_rezidaGetMaterial)(RezidaModel*, int32_t, RezidaMaterial*);
static float(REZIDA_CALL* p_rezidaGetAnimationStartFrame)(RezidaModel*, int32_t);
static float(REZIDA_CALL* p_rezidaGetAnimationEndFrame)(RezidaModel*, int32_t);
static int32_t(REZIDA_CALL* p_rezidaGetMeshMatrix)(RezidaModel*, float, int32_t, int32_t, float*);
static int32_t(REZIDA_CALL* p_rezidaGetBoneMatrix)(RezidaModel*, float, int32_t, int32_t, float*,
                                                   int32_t);

/* Compiles only where each pointer's type is its function's. It does
 * nothing when run: sizeof does not evaluate the assignment, so nothing here
 * refers to the DLL's imports either. */
#define CHECK_POINTER_TYPE(name) (void)sizeof(p_##name = name);
static void CheckPointerTypes(void) { REZIDA_FUNCTIONS(CHECK_POINTER_TYPE) }
#undef CHECK_POINTER_TYPE

/* The example's calls go through the pointers. */
#define rezidaInitialize p_rezidaInitialize
#define rezidaFinalize p_rezidaFinalize
#define rezidaLoadAnimation p_rezidaLoadAnimation
#define rezidaGetMeshCount p_rezidaGetMeshCount
#define rezidaGetMesh p_rezidaGetMesh
#define rezidaGetMaterialCount p_rezidaGetMaterialCount
#define rezidaGetMaterialId p_rezidaGetMaterialId
#define rezidaGetMaterial p_rezidaGetMaterial
#define rezidaGetAnimationStartFrame p_rezidaGetAnimationStartFrame
#define rezidaGetAnimationEndFrame p_rezidaGetAnimationEndFrame
#define rezidaGetMeshMatrix p_rezidaGetMeshMatrix
#define rezidaGetBoneMatrix p_rezidaGetBoneMatrix
/* model_info.c's main is renamed out of the way; the host's own main below
 * takes the arguments as it does, from the wide command line in UTF-8. */
#define main ModelInfoMain
#include "model_info.c"
#undef main

/* The DLL's path is UTF-8 like the others; LoadLibraryW takes any name. */
static HMODULE LoadRezida(const char* path) {
    wchar_t* wide = WideText(path);
    HMODULE library = wide != NULL ? LoadLibraryW(wide) : NULL;
    free(wide);
    return library;
}

static int Host(int argc, char** argv) {
    HMODULE library;
    int result;
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: %s rezida.dll model.fbx [animation.fbx]\n", argv[0]);
        return 2;
    }
    CheckPointerTypes();
    library = LoadRezida(argv[1]);
    if (library == NULL) {
        fprintf(stderr, "cannot load %s: error %lu\n", argv[1], (unsigned long)GetLastError());
        return 1;
    }
#define RESOLVE(name)                                                                          \
    {                                                                                          \
        FARPROC address = GetProcAddress(library, #name);                                      \
        if (address == NULL) {                                                                 \
            fprintf(stderr, "%s does not export %s\n", argv[1], #name);                       \
            FreeLibrary(library);                                                              \
            return 1;                                                                          \
        }                                                                                      \
        memcpy(&p_##name, &address, sizeof address);                                           \
    }
    REZIDA_FUNCTIONS(RESOLVE)
#undef RESOLVE
    result = ModelInfo(argc - 1, argv + 1);
    FreeLibrary(library);
    return result;
}

int main(void) { return RunWithUtf8Arguments(Host); }
