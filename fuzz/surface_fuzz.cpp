// Fuzz target of the surface conversions: the input bytes become a patch or
// a NURBS (orders, kinds, counts, steps, forms and flags of any value, points
// and knots as raw doubles with their NaNs), with a skin whose indices may lie
// outside the grid and blend-shape targets that may be short. Each
// conversion must give null or a mesh whose indices stay inside it, and free
// everything with the manager.
//
// Built with libFuzzer under clang; otherwise (REZIDA_FUZZ_REPLAY) a program
// that runs a fixed series of generated inputs and then the files it is
// given.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "animation/animation_classes.h"
#include "conversion/geometry_conversion.h"
#include "fuzz_bytes.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/deformers/weighted_map.h"
#include "geometry/geometry_classes.h"
#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/patch.h"
#include "object/objects/object_manager.h"
#include "scene/scene_classes.h"
#include "shading/shading_classes.h"

namespace {

using namespace rezida;

using rezida::fuzzing::FuzzBytes;

// Walks each corner of each polygon and compares its point index with the mesh's own point count.
// A null mesh passes, since a conversion may refuse its input. It calls abort rather than assert,
// so the check also holds in builds with NDEBUG.
void Check(const FbxMesh* mesh) {
    if (mesh == nullptr) return;
    for (int p = 0; p < mesh->PolygonCount(); ++p) {
        for (int k = 0; k < mesh->PolygonSize(p); ++k) {
            const int point = mesh->PolygonVertex(p, k);
            if (point < 0 || point >= mesh->ControlPointCount()) std::abort();
        }
    }
}

// Needs a geometry whose grid is already allocated, because the number of points to fill is read
// from it. The points take their bytes first, then one byte each decides on the skin and the blend
// shape.
void Decorate(FbxObjectManager* manager, FbxGeometry& geometry, FuzzBytes& in) {
    const int points = geometry.ControlPointCount();
    for (int i = 0; i < points; ++i)
        geometry.StoreControlPoint(
            FbxVec4(in.TameDouble(), in.TameDouble(), in.TameDouble(), in.TameDouble()), i);
    if (in.Byte() % 2 == 0) {
        FbxSkin* skin = FbxSkin::Create(manager, "skin");
        FbxCluster* cluster = FbxCluster::Create(manager, "cluster");
        cluster->StoreLinkMode(in.Small(0, 3));
        // The indices are drawn between -2 and 80 without regard to the number of points, so on a
        // small grid many of them lie past the end.
        const int links = in.Small(0, 6);
        for (int i = 0; i < links; ++i)
            (void)cluster->AppendControlPoint(in.Small(-2, 80), in.TameDouble());
        (void)skin->AttachCluster(cluster);
        (void)geometry.AttachDeformer(skin);
    }
    if (in.Byte() % 2 == 0) {
        FbxBlendShape* blendShape = FbxBlendShape::Create(manager, "blend");
        FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(manager, "channel");
        FbxShape* shape = FbxShape::Create(manager, "target");
        // The target has as many points as the geometry or slightly fewer. With 1 point and a draw
        // of 2 the count is -1: nothing is allocated, and the target is attached without points.
        const int count = points - in.Small(0, 2);
        if (count > 0 && shape->AllocateControlPoints(count)) {
            for (int i = 0; i < count; ++i)
                shape->StoreControlPoint(FbxVec4(in.TameDouble(), 0, 0, 1), i);
        }
        (void)geometry.AttachDeformer(blendShape);
        (void)blendShape->AttachChannel(channel);
        (void)channel->AttachTargetShape(shape, 100.0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A static initializer runs once per process, so the classes are bound before the first
    // manager is made and not again for later inputs.
    static const bool bound = [] {
        FbxSceneClasses::Bind();
        FbxShadingClasses::Bind();
        FbxGeometryClasses::Bind();
        FbxAnimationClasses::Bind();
        return true;
    }();
    (void)bound;
    FbxObjectManager* manager = FbxObjectManager::MakeManager();
    if (manager == nullptr) return 0;
    FuzzBytes in(data, size);
    FbxGeometryConversion converter(manager);
    const int uCount = in.Small(0, 9);
    const int vCount = in.Small(0, 9);
    if (in.Byte() % 2 == 0) {
        FbxPatch* patch = FbxPatch::Create(manager, "patch");
        patch->AllocateControlPoints(uCount, in.Small(-1, 5), vCount, in.Small(-1, 5));
        patch->StoreSteps(in.Small(-1, 5), in.Small(-1, 5));
        patch->StoreClosed(in.Byte() % 2 == 0, in.Byte() % 2 == 0);
        Decorate(manager, *patch, in);
        Check(converter.PatchToMesh(patch));
        // The result of PatchToNurbs goes on unchecked, so NurbsToMesh has to cope with null here.
        Check(converter.NurbsToMesh(converter.PatchToNurbs(patch)));
    } else {
        // Remembered for the downcast below: static_cast does not check the class, so it must
        // match the one created here.
        const bool surfaceKind = in.Byte() % 2 == 0;
        FbxNurbsGridGeometry* grid =
            surfaceKind ? static_cast<FbxNurbsGridGeometry*>(FbxNurbsSurface::Create(manager, "s"))
                        : static_cast<FbxNurbsGridGeometry*>(FbxNurbs::Create(manager, "n"));
        // Orders and point counts come before the knots, because the knot loops take their lengths
        // from the grid.
        grid->StoreOrders(in.Small(0, 5), in.Small(0, 5));
        grid->AllocateControlPoints(uCount, in.Small(0, 3), vCount, in.Small(0, 3));
        grid->StoreSteps(in.Small(-1, 5), in.Small(-1, 5));
        // Integer division gives the knots 0, 0, 1, 1, 2, 2 and so on, a rising series of pairs. A
        // byte divisible by four puts a drawn value there instead, which may break the order.
        for (int i = 0; i < grid->UKnotCount(); ++i)
            grid->UKnots()[i] = in.Byte() % 4 == 0 ? in.TameDouble() : i / 2;
        for (int i = 0; i < grid->VKnotCount(); ++i)
            grid->VKnots()[i] = in.Byte() % 4 == 0 ? in.TameDouble() : i / 2;
        Decorate(manager, *grid, in);
        FbxNurbs* nurbs = surfaceKind
                              ? converter.NurbsSurfaceToNurbs(static_cast<FbxNurbsSurface*>(grid))
                              : static_cast<FbxNurbs*>(grid);
        FbxMesh* mesh = converter.NurbsToMesh(nurbs);
        Check(mesh);
        // The table is sized from both point counts, so this step needs a mesh. The deformers are
        // those Decorate attached to the grid.
        if (mesh != nullptr) {
            FbxWeightedMappingTable table(grid->ControlPointCount(), mesh->ControlPointCount());
            (void)converter.RetargetDeformers(grid, mesh, &table, in.Byte() % 2 == 0);
        }
    }
    // The objects made for this input are not released one by one, so none of their pointers may
    // be used after this.
    manager->Dispose();
    return 0;
}

#ifdef REZIDA_FUZZ_REPLAY
int main(int argc, char** argv) {
    // A fixed series of generated inputs, then the files given.
    std::mt19937 random(34);
    for (int i = 0; i < 600; ++i) {
        // Lengths run from 32 to 511 bytes. The standard fixes the output of mt19937 for a given
        // seed, so the series is the same on every platform.
        std::vector<std::uint8_t> bytes(32 + random() % 480);
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    for (int i = 1; i < argc; ++i) {
        std::FILE* file = std::fopen(argv[i], "rb");
        if (file == nullptr) continue;
        std::vector<std::uint8_t> bytes;
        // The character stays an int until after the comparison, so a 0xFF byte is not taken for
        // EOF.
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
            bytes.push_back(static_cast<std::uint8_t>(c));
        std::fclose(file);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    // Reached only when no input aborted, as the results of the calls are not looked at.
    std::printf("surface fuzz replay done\n");
    return 0;
}
#endif
