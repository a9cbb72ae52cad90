// Fuzz target of the polygon triangulator: the input bytes become points
// (on a coarse grid, where collinear runs, repeated points and crossings are
// common, or as raw doubles with their NaNs and extremes), an insertion
// start and contours (the mesh triangulation's single closed one, or any
// lengths and indexes, valid or not). Every call must end with triangles on
// the input points, or false with none; the single closed contour gives
// n - 2 triangles or none.
//
// Built with libFuzzer under clang; otherwise (REZIDA_FUZZ_REPLAY) a program
// that runs a fixed series of generated inputs and then the files it is
// given.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz_bytes.h"
#include "conversion/element_array.h"
#include "conversion/kernel/geom_vector.h"
#include "conversion/triangulator/polygon_triangulator.h"

namespace {

using rezida::FbxElementArray;
using rezida::FbxGeomVec2;
using rezida::FbxGeomVec3;

using rezida::fuzzing::FuzzBytes;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "triangulator_fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzBytes in(data, size);
    const std::uint8_t mode = in.Byte();
    const bool counterClockwise = (mode & 1) == 0;
    const bool rawDoubles = (mode & 2) != 0;
    const bool freeContours = (mode & 4) != 0;
    const bool threeD = (mode & 8) != 0;
    const int n = in.Byte() % 48;

    FbxElementArray points(rezida::FbxPoint2ElementTraits);
    FbxElementArray points3(rezida::FbxTripleElementTraits);
    for (int i = 0; i < n; ++i) {
        FbxGeomVec3 p;
        if (rawDoubles) {
            p = {in.RawDouble(), in.RawDouble(), threeD ? in.RawDouble() : 0.0};
        } else {
            p = {(in.Byte() % 9) * 0.5, (in.Byte() % 9) * 0.5, threeD ? (in.Byte() % 5) * 0.5 : 0.0};
        }
        Check(points.Push(FbxGeomVec2{p.x, p.y}) && points3.Push(p), "out of memory");
    }

    FbxElementArray indexes(rezida::FbxInt32ElementTraits);
    FbxElementArray lengths(rezida::FbxInt32ElementTraits);
    if (freeContours) {
        // Lengths and indexes as they come, a few past the ends.
        const int contours = in.Byte() % 4;
        for (int k = 0; k < contours; ++k) {
            const int length = in.Byte() % 12 - 1;
            (void)lengths.Push(static_cast<std::int32_t>(length));
            for (int j = 0; j < length; ++j) {
                (void)indexes.Push(static_cast<std::int32_t>(in.Byte() % (n + 2)) - 1);
            }
        }
    } else {
        for (int i = 0; i < n; ++i) (void)indexes.Push(static_cast<std::int32_t>(i));
        (void)indexes.Push(std::int32_t{0});
        (void)lengths.Push(static_cast<std::int32_t>(n + 1));
    }
    const int insertionStart = n == 0 ? 0 : in.Byte() % (n + 1);

    rezida::FbxPolygonTriangulator triangulator;
    FbxElementArray triangles(rezida::FbxInt32ElementTraits);
    const bool ok = threeD ? triangulator.Triangulate3D(points3, indexes, lengths, triangles)
                           : triangulator.Triangulate(points, insertionStart, indexes, lengths,
                                                      counterClockwise, triangles);
    Check(ok || triangles.IsEmpty(), "false with triangles");
    Check(triangles.Count() % 3 == 0, "a partial triangle");
    for (int i = 0; i < triangles.Count(); ++i) {
        const std::int32_t index = triangles.Get<std::int32_t>(i);
        Check(index >= 0 && index < n, "a corner that is no input point");
    }
    if (ok && !freeContours && n >= 3) {
        Check(triangles.Count() == 0 || triangles.Count() == 3 * (n - 2),
              "a closed contour over all points without n - 2 triangles");
    }
    return 0;
}

#ifdef REZIDA_FUZZ_REPLAY
int main(int argc, char** argv) {
    // A fixed series of generated inputs, so that the replay tests something
    // even before any reproducer is committed.
    std::uint32_t state = 20240611u;
    std::vector<std::uint8_t> input;
    for (int round = 0; round < 3000; ++round) {
        input.resize(16 + round % 400);
        for (std::uint8_t& b : input) {
            state = state * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(state >> 24);
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    // Then each file named on the command line (missing ones are skipped).
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        std::FILE* file = std::fopen(argv[i], "rb");
        if (file == nullptr) continue;
        input.clear();
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
            input.push_back(static_cast<std::uint8_t>(c));
        }
        std::fclose(file);
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++files;
    }
    std::printf("replayed 3000 generated inputs and %d files\n", files);
    return 0;
}
#endif
