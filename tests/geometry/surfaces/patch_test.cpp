/*
 * Checks patches, which are grids of control points with a kind, count, step, closed flag and caps
 * in each direction. One helper builds a patch with values away from the defaults; the tests write
 * it to a memory stream, read it back or copy it, and compare the members. The stream holds a
 * fixed-size header followed by the points. Sizes that are negative or overflow must leave an
 * empty patch, whether they come from a call or from a stream.
 */
#include "geometry/surfaces/patch.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "geometry/layers/memory_stream.h"
#include "geometry/registered_types.h"

namespace rezida {
namespace {

class PatchTest : public testing::RegisteredTypesTest {
protected:
    FbxPatch* NewPatch() {
        FbxPatch* patch = FbxPatch::Create(registered_.Manager(), "patch");
        EXPECT_NE(patch, nullptr);
        return patch;
    }

    // A patch with every member away from its default.
    FbxPatch* ConfiguredPatch() {
        FbxPatch* patch = NewPatch();
        patch->AllocateControlPoints(4, FbxPatch::kBSpline, 5, FbxPatch::kCardinal);
        patch->StoreSteps(6, 7);
        patch->StoreClosed(true, false);
        patch->StoreUCaps(false, true);
        patch->StoreVCaps(true, true);
        patch->StoreDisplayMode(2);
        // Index 19 is the last of the 4 * 5 = 20 points, so finding it after a round trip shows
        // that the points were carried over to the end.
        patch->StoreControlPoint(FbxVec4(1, 2, 3, 1), 19);
        return patch;
    }

    // Compares the settings and the number of points but not their coordinates, so a caller that
    // cares about positions has to check a point itself.
    static void ExpectSameMembers(const FbxPatch& a, const FbxPatch& b) {
        EXPECT_EQ(a.UKind(), b.UKind());
        EXPECT_EQ(a.VKind(), b.VKind());
        EXPECT_EQ(a.UCount(), b.UCount());
        EXPECT_EQ(a.VCount(), b.VCount());
        EXPECT_EQ(a.UStep(), b.UStep());
        EXPECT_EQ(a.VStep(), b.VStep());
        EXPECT_EQ(a.UClosed(), b.UClosed());
        EXPECT_EQ(a.VClosed(), b.VClosed());
        EXPECT_EQ(a.UCappedFirst(), b.UCappedFirst());
        EXPECT_EQ(a.UCappedSecond(), b.UCappedSecond());
        EXPECT_EQ(a.VCappedFirst(), b.VCappedFirst());
        EXPECT_EQ(a.VCappedSecond(), b.VCappedSecond());
        EXPECT_EQ(a.DisplayMode(), b.DisplayMode());
        EXPECT_EQ(a.ControlPointCount(), b.ControlPointCount());
    }
};

TEST_F(PatchTest, StartsLinearAndEmpty) {
    FbxPatch* patch = NewPatch();
    EXPECT_EQ(patch->AttributeKind(), FbxAttributeKind::kPatch);
    EXPECT_EQ(patch->UKind(), FbxPatch::kLinear);
    EXPECT_EQ(patch->VKind(), FbxPatch::kLinear);
    EXPECT_EQ(patch->UCount(), 0);
    EXPECT_EQ(patch->VStep(), 0);
    EXPECT_FALSE(patch->UClosed() || patch->VClosed() || patch->UCappedFirst() ||
                 patch->UCappedSecond() || patch->VCappedFirst() || patch->VCappedSecond());
    EXPECT_EQ(patch->DisplayMode(), 4);
}

TEST_F(PatchTest, AllocatesTheGridItsCountsDescribe) {
    FbxPatch* patch = NewPatch();
    patch->AllocateControlPoints(4, FbxPatch::kBSpline, 5, FbxPatch::kBSpline);
    EXPECT_EQ(patch->ControlPointCount(), 20);
    EXPECT_EQ(patch->UKind(), FbxPatch::kBSpline);
    EXPECT_EQ(patch->VKind(), FbxPatch::kBSpline);
    struct Case {
        int u, v;
    };
    // The first two cases have a negative count. 65536 * 65536 is 2^32 and INT_MAX * 2 is also
    // beyond an int, so both products have to be refused before they wrap.
    for (const Case& c : {Case{-1, 5}, Case{4, -5}, Case{65536, 65536}, Case{INT_MAX, 2}}) {
        patch->AllocateControlPoints(c.u, FbxPatch::kBezier, c.v, FbxPatch::kBezier);
        EXPECT_EQ(patch->ControlPointCount(), 0) << c.u << " x " << c.v;
        EXPECT_EQ(patch->UCount(), 0);
        EXPECT_EQ(patch->VCount(), 0);
    }
    // A zero count is a legal empty grid, not a refused one, so the other count stays at 9 where
    // the cases above reset both to 0.
    patch->AllocateControlPoints(0, FbxPatch::kBezier, 9, FbxPatch::kBezier);
    EXPECT_EQ(patch->ControlPointCount(), 0);
    EXPECT_EQ(patch->VCount(), 9);

    patch->ResetData();
    EXPECT_EQ(patch->VCount(), 0);
    EXPECT_EQ(patch->UKind(), FbxPatch::kLinear);
}

TEST_F(PatchTest, ContentRoundTripsThroughTheStream) {
    FbxPatch* patch = ConfiguredPatch();
    testing::MemoryStream stream;
    ASSERT_TRUE(patch->WriteContent(stream));
    ASSERT_GE(stream.bytes.size(), static_cast<std::size_t>(FbxPatch::kContentHeaderSize));
    // Little-endian integers, one byte per flag.
    const unsigned char header[FbxPatch::kContentHeaderSize] = {
        3, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0,
        1, 0, 0, 1, 1, 1, 2, 0, 0, 0};
    EXPECT_EQ(std::memcmp(stream.bytes.data(), header, sizeof header), 0);

    FbxPatch* read = NewPatch();
    testing::MemoryStream replay = stream.Replay();
    ASSERT_TRUE(read->ReadContent(replay));
    ExpectSameMembers(*read, *patch);
    EXPECT_TRUE(read->ControlPointAt(19).Equals3(FbxVec4(1, 2, 3, 1)));

    FbxPatch* copy = NewPatch();
    copy->CopyFromPeer(*patch);
    ExpectSameMembers(*copy, *patch);
}

TEST_F(PatchTest, ShortStreamsFailAndLeaveTheMembers) {
    FbxPatch* patch = ConfiguredPatch();
    testing::MemoryStream full;
    ASSERT_TRUE(patch->WriteContent(full));
    // The limit stops just short of the full size, so each write here lacks at least one byte and
    // must report it. Reads are tried only with a cut inside the header, where the new patch has
    // to keep its defaults.
    for (std::size_t limit = 0; limit < full.bytes.size(); ++limit) {
        testing::MemoryStream stream;
        stream.limit = limit;
        EXPECT_FALSE(patch->WriteContent(stream)) << limit;
        if (limit >= FbxPatch::kContentHeaderSize) continue;
        FbxPatch* read = NewPatch();
        testing::MemoryStream replay = full.Replay(limit);
        EXPECT_FALSE(read->ReadContent(replay)) << limit;
        EXPECT_EQ(read->UKind(), FbxPatch::kLinear);
        EXPECT_EQ(read->UCount(), 0);
    }

    // Counts whose grid cannot be counted are refused before anything is
    // allocated.
    testing::MemoryStream huge = full.Replay();
    const unsigned char big[4] = {0xFF, 0xFF, 0x00, 0x40};
    // Offsets 8 and 12 are the two counts, behind the two four-byte kinds. Each becomes
    // 0x4000FFFF, and their product wrapped to 32 bits would be 0x7FFE0001, a positive number, so
    // looking at the sign of the product would not reveal the overflow.
    std::memcpy(huge.bytes.data() + 8, big, 4);
    std::memcpy(huge.bytes.data() + 12, big, 4);
    FbxPatch* read = NewPatch();
    EXPECT_FALSE(read->ReadContent(huge));
    EXPECT_EQ(read->UCount(), 0);
    EXPECT_EQ(read->ControlPointCount(), 0);
}

}  // namespace
}  // namespace rezida
