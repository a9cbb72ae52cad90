/*
 * Drives the growable array that holds a layer channel's elements under a kind chosen at run time.
 * The tests cover its storage and capacity, the index and kind checks, reads through other kinds,
 * searches, assignment and the views that lock it. Many calls leave their outcome in Status(), so
 * it is read right after the call it belongs to. Read views can be shared, while a write view
 * shuts out other access; a view of the array's own kind is the elements themselves, and one of
 * another kind is a converted buffer that is written back on release if it was taken for writing.
 * The last test repeats the main operations under failing allocations.
 */
#include "geometry/layers/channel_array.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::CountingHooks;
using testing::ForEachFailedAllocation;
using K = FbxValueKind;
using A = FbxChannelArray;

std::vector<std::int32_t> Ints(A& array) {
    std::vector<std::int32_t> values;
    // An array under a write view counts -1, so the loop does not run and the result is empty.
    const int count = array.Count();
    for (int i = 0; i < count; ++i) {
        std::int32_t value = -1;
        EXPECT_TRUE(array.ValueAt(i, &value, K::kInteger));
        values.push_back(value);
    }
    return values;
}

// The four components, for comparisons: vectors compare only three.
std::array<double, 4> C(const FbxVec4& v) { return {v[0], v[1], v[2], v[3]}; }

void AppendInts(A& array, std::initializer_list<std::int32_t> values) {
    // A failed assertion leaves this helper but not the calling test, which then goes on with a
    // shorter array.
    for (std::int32_t value : values) ASSERT_GE(array.AppendInt(value), 0);
}

TEST(ChannelArray, NewArrayIsEmptyAndReadsZeroOutsideItsElements) {
    A array(K::kVector4);
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.Status(), A::kSuccess);
    // Four doubles of eight bytes each.
    EXPECT_EQ(array.ViewElementSize(), 32u);
    // Starts with non-zero components so that the failed read below visibly clears them.
    FbxVec4 value(1, 2, 3, 4);
    EXPECT_FALSE(array.ValueAt(0, value.Data(), K::kVector4));
    EXPECT_EQ(C(value), C(FbxVec4()));
    EXPECT_EQ(array.Status(), A::kInvalidArgument);
    // A refused read of an empty array does not allocate a block either.
    EXPECT_FALSE(array.Storage()->HasBlock());
}

TEST(ChannelArray, AppendsDoubleTheBlocksWhileResizesTakeExactlyWhatTheyNeed) {
    A array(K::kInteger);
    // Capacity in blocks of four after each of nine appends.
    const int blocks[] = {1, 1, 1, 1, 2, 2, 2, 2, 4};
    // The ninth element needs a third block, but an append doubles the capacity, so two blocks
    // become four.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(array.AppendInt(i), i);
        EXPECT_EQ(array.Storage()->CapacityBlocks(), blocks[i]) << "append " << i;
    }
    EXPECT_TRUE(array.Resize(13));
    EXPECT_EQ(array.Storage()->CapacityBlocks(), 4);
    // Five elements fit in two blocks, so a resize also gives memory back.
    EXPECT_TRUE(array.Resize(5));
    EXPECT_EQ(array.Storage()->CapacityBlocks(), 2);
    // Growing by four makes nine elements in exactly three blocks, where the ninth append took
    // four. The former values 5 to 8 do not come back: the added elements are zero.
    array.Grow(4);
    EXPECT_EQ(array.Storage()->CapacityBlocks(), 3);
    EXPECT_EQ(Ints(array), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 0, 0, 0, 0}));
    // A block, once made, survives a resize to zero, zeroed; Clear frees it.
    EXPECT_TRUE(array.Resize(0));
    EXPECT_EQ(array.Count(), 0);
    ASSERT_TRUE(array.Storage()->HasBlock());
    EXPECT_EQ(array.Storage()->CapacityBlocks(), 1);
    // Reads the block directly, since with a count of zero there is no valid element to ask for.
    // One block holds four integers.
    std::int32_t raw[4];
    std::memcpy(raw, array.Storage()->Elements(), sizeof raw);
    EXPECT_EQ(std::vector<std::int32_t>(raw, raw + 4), (std::vector<std::int32_t>{0, 0, 0, 0}));
    array.Clear();
    EXPECT_FALSE(array.Storage()->HasBlock());
    EXPECT_EQ(array.Status(), A::kSuccess);
}

TEST(ChannelArray, LoweringTheCountKeepsTheMemoryUntilGrowingZeroesIt) {
    A array(K::kInteger);
    AppendInts(array, {1, 2, 3, 4, 5});
    // Changes the count and nothing else, so the three values past it stay in memory. Whatever
    // raises the count again has to clear them.
    array.SetCount(2);
    EXPECT_EQ(array.Count(), 2);
    const auto* raw = reinterpret_cast<const std::int32_t*>(array.Storage()->Elements());
    EXPECT_EQ(raw[4], 5);  // still there, past the count
    array.Grow(3);
    EXPECT_EQ(Ints(array), (std::vector<std::int32_t>{1, 2, 0, 0, 0}));
    // A resize back up never shows the lowered values either.
    array.SetCount(1);
    EXPECT_TRUE(array.Resize(3));
    EXPECT_EQ(Ints(array), (std::vector<std::int32_t>{1, 0, 0}));
    // A negative count is taken as zero.
    array.SetCount(-4);
    EXPECT_EQ(array.Count(), 0);
    // Nor does a resize of an emptied array past its old capacity, which
    // takes a fresh zeroed block.
    AppendInts(array, {7, 7, 7, 7, 7, 7});
    array.SetCount(0);
    // Six appends leave two blocks, enough for eight elements. Twelve need a third, so the block
    // is replaced, and the old sevens must not be carried over.
    EXPECT_TRUE(array.Resize(12));
    EXPECT_EQ(Ints(array), std::vector<std::int32_t>(12, 0));
    EXPECT_EQ(array.Storage()->CapacityBlocks(), 3);
}

TEST(ChannelArray, SwappingStoragesTradesTheElementsUnlessAnArrayIsHeld) {
    A array(K::kInteger);
    A parking(K::kInteger);
    AppendInts(array, {1, 2, 3});
    ASSERT_TRUE(array.SwapStorage(parking));
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(Ints(parking), (std::vector<std::int32_t>{1, 2, 3}));
    // Another kind, or an array with a view out, keeps its own.
    A numbers(K::kNumber);
    // The storages must be of the same kind, as the elements would otherwise be read with the
    // wrong size.
    EXPECT_FALSE(parking.SwapStorage(numbers));
    auto* view = parking.LockAs<std::int32_t>(A::kRead, K::kInteger);
    ASSERT_NE(view, nullptr);
    // Refused whichever side holds the view: the view points into the storage, which would end up
    // in the other array while the lock stayed behind.
    EXPECT_FALSE(array.SwapStorage(parking));
    EXPECT_FALSE(parking.SwapStorage(array));
    parking.ReleaseView(view, K::kInteger);
    ASSERT_TRUE(array.SwapStorage(parking));
    EXPECT_EQ(Ints(array), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(parking.Count(), 0);
}

TEST(ChannelArray, StoresInsertsAndRemovalsCheckIndexValueAndKind) {
    // Each case runs on a fresh array of {10, 11, 12} and lists the status and the elements
    // expected afterwards.
    struct Case {
        const char* what;
        void (*run)(A& array);
        std::int32_t status;
        std::vector<std::int32_t> after;
    };
    // Static so that the lambdas can take its address without a capture; a lambda with a capture
    // would not convert to the plain function pointer in Case.
    static const std::int32_t seven = 7;
    // Kind 0 stands for the array's own kind, and among the numbers passed to InsertAt 10 matches
    // an integer array while 12 does not. Index 3 equals the count: a store there is refused, but
    // an insert there appends. Index 4 is refused for an insert too.
    const Case cases[] = {
        {"store at the count",
         [](A& a) { a.StoreAt(3, &seven, K::kInteger); },
         A::kInvalidArgument,
         {10, 11, 12}},
        {"store at -1",
         [](A& a) { a.StoreAt(-1, &seven, K::kInteger); },
         A::kInvalidArgument,
         {10, 11, 12}},
        {"store a null value",
         [](A& a) { a.StoreAt(0, nullptr, K::kInteger); },
         A::kInvalidArgument,
         {10, 11, 12}},
        {"store of another kind",
         [](A& a) { a.StoreAt(0, &seven, K::kFloat); },
         A::kKindMismatch,
         {10, 11, 12}},
        {"typed store of another kind",
         [](A& a) { a.StoreDoubleAt(0, 7.0); },
         A::kKindMismatch,
         {10, 11, 12}},
        {"store of kind 0",
         [](A& a) { a.StoreAt(1, &seven, K::kUndefined); },
         A::kSuccess,
         {10, 7, 12}},
        {"store last", [](A& a) { a.StoreLast(&seven, K::kInteger); }, A::kSuccess, {10, 11, 7}},
        {"typed store", [](A& a) { a.StoreIntAt(0, 7); }, A::kSuccess, {7, 11, 12}},
        {"insert at the count appends",
         [](A& a) { EXPECT_EQ(a.InsertAt(3, &seven, 0), 3); },
         A::kSuccess,
         {10, 11, 12, 7}},
        {"insert in the middle",
         [](A& a) { EXPECT_EQ(a.InsertAt(1, &seven, 10), 1); },
         A::kSuccess,
         {10, 7, 11, 12}},
        {"insert past the count",
         [](A& a) { EXPECT_EQ(a.InsertAt(4, &seven, 10), -1); },
         A::kInvalidArgument,
         {10, 11, 12}},
        {"insert of another kind",
         [](A& a) { EXPECT_EQ(a.InsertAt(0, &seven, 12), -1); },
         A::kKindMismatch,
         {10, 11, 12}},
        {"remove at",
         [](A& a) {
             std::int32_t out = 0;
             a.RemoveAt(1, &out, K::kInteger);
             EXPECT_EQ(out, 11);
         },
         A::kSuccess,
         {10, 12}},
        {"remove last",
         [](A& a) {
             std::int32_t out = 0;
             a.RemoveLast(&out, K::kInteger);
             EXPECT_EQ(out, 12);
         },
         A::kSuccess,
         {10, 11}},
        {"remove outside",
         [](A& a) {
             std::int32_t out = 0;
             a.RemoveAt(5, &out, K::kInteger);
         },
         A::kInvalidArgument,
         {10, 11, 12}},
        {"remove a value",
         [](A& a) {
             std::int32_t value = 12;
             EXPECT_TRUE(a.RemoveValue(&value, K::kInteger));
         },
         A::kSuccess,
         {10, 11}},
        {"remove an absent value",
         [](A& a) {
             // Not finding the value leaves kWriteRequested, the status a refused write also
             // gives, so the return value is what tells the caller that nothing was removed.
             std::int32_t value = 99;
             EXPECT_FALSE(a.RemoveValue(&value, K::kInteger));
         },
         A::kWriteRequested,
         {10, 11, 12}},
    };
    for (const Case& c : cases) {
        A array(K::kInteger);
        AppendInts(array, {10, 11, 12});
        c.run(array);
        // Read before Ints, whose own reads go through the same array and could replace the
        // status.
        EXPECT_EQ(array.Status(), c.status) << c.what;
        EXPECT_EQ(Ints(array), c.after) << c.what;
    }
    A floats(K::kFloat);
    // An append of the wrong kind returns -1, not an index.
    EXPECT_EQ(floats.AppendInt(1), -1);
    EXPECT_EQ(floats.Status(), A::kKindMismatch);
}

TEST(ChannelArray, ReadingThroughANarrowerKindNeverWritesPastTheBuffer) {
    A array(K::kVector4);
    // The element is 32 bytes and the integer read below has room for four. An uncut copy would
    // run on into the canary.
    EXPECT_TRUE(array.Resize(1));
    array.StoreVec4At(0, FbxVec4(1, 2, 3, 4));
    // Any kind reads the element's own bytes, cut to the caller's value.
    struct Guarded {
        std::int32_t value;
        std::int32_t canary[8];
    } guarded{};
    for (std::int32_t& c : guarded.canary) c = 0x5a5a5a5a;
    EXPECT_TRUE(array.ValueAt(0, &guarded.value, K::kInteger));
    std::int32_t expected;  // the first 4 bytes of x = 1.0
    const double one = 1.0;
    // Takes the leading bytes of a real double instead of a fixed number, so the expectation holds
    // for either byte order.
    std::memcpy(&expected, &one, sizeof expected);
    EXPECT_EQ(guarded.value, expected);
    for (std::int32_t c : guarded.canary) EXPECT_EQ(c, 0x5a5a5a5a);

    // The narrower vector takes the first two components, x = 1 and y = 2.
    const FbxVec2 uv = array.ElementAsVec2(0);
    EXPECT_EQ(uv, FbxVec2(1, 2));
    EXPECT_EQ(C(array.ElementAsVec4(0)), C(FbxVec4(1, 2, 3, 4)));
    FbxVec4 whole;
    EXPECT_TRUE(array.ValueAt(0, whole.Data(), K::kUndefined));
    EXPECT_EQ(C(whole), C(FbxVec4(1, 2, 3, 4)));
    // Outside the elements only the caller's value is zeroed.
    guarded.value = 9;
    EXPECT_FALSE(array.ValueAt(1, &guarded.value, K::kInteger));
    EXPECT_EQ(guarded.value, 0);
    for (std::int32_t c : guarded.canary) EXPECT_EQ(c, 0x5a5a5a5a);

    A uvs(K::kVector2);
    EXPECT_TRUE(uvs.Resize(1));
    uvs.StoreVec2At(0, FbxVec2(5, 6));
    // The reverse case: a two-component element fills x and y, and the missing components read as
    // zero.
    EXPECT_EQ(C(uvs.ElementAsVec4(0)), C(FbxVec4(5, 6, 0, 0)));
}

TEST(ChannelArray, ColourReadsAreWhiteOnlyWhenNothingCanBeRead) {
    A colours(K::kVector4);
    EXPECT_TRUE(colours.Resize(1));
    colours.StoreVec4At(0, FbxVec4(0.25, 0.5, 2.0, 1.0));
    const FbxRgba colour = colours.ElementAsRgba(0);
    EXPECT_EQ(colour.Red(), 0.25);
    EXPECT_EQ(colour.Blue(), 2.0);  // the stored value, unclamped
    // Index 3 is outside the single element. The colour that comes back is zero throughout, alpha
    // included.
    const FbxRgba outside = colours.ElementAsRgba(3);
    EXPECT_EQ(outside.Red(), 0.0);
    EXPECT_EQ(outside.Alpha(), 0.0);
}

TEST(ChannelArray, ReadViewsShareTheArrayAndBlockResizing) {
    A array(K::kInteger);
    AppendInts(array, {1, 2, 3});
    auto* first = array.LockAs<std::int32_t>(A::kRead, K::kInteger);
    auto* second = array.LockAs<std::int32_t>(A::kRead, K::kInteger);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);  // the elements themselves
    EXPECT_EQ(array.ReaderCount(), 2);
    EXPECT_EQ(array.Count(), 3);
    // A resize may move or free the block both views point into, so it is refused while a reader
    // is out.
    EXPECT_FALSE(array.Resize(10));
    EXPECT_EQ(array.Status(), A::kWriteRequested);
    // A single store is refused as well, even though it would not move memory: readers may rely on
    // the values staying as they are.
    array.StoreIntAt(0, 9);
    EXPECT_EQ(array.Status(), A::kWriteRequested);
    EXPECT_EQ(array.Lock(A::kWrite, K::kInteger), nullptr);
    // A refused lock has its own status, distinct from the kWriteRequested that a refused resize
    // or store leaves.
    EXPECT_EQ(array.Status(), A::kLockRefused);
    EXPECT_TRUE(array.IsBusy());
    array.ReleaseView(first, K::kInteger);
    // Releasing also clears the caller's pointer, so the view cannot be used by accident
    // afterwards.
    EXPECT_EQ(first, nullptr);
    // One reader is left, so the array stays in read access until the second view is returned.
    EXPECT_EQ(array.ViewAccess(), A::kRead);
    array.ReleaseView(second, K::kInteger);
    EXPECT_EQ(array.ViewAccess(), A::kNoAccess);
    EXPECT_FALSE(array.IsBusy());
    EXPECT_EQ(Ints(array), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(ChannelArray, WriteViewsExcludeReadersAndWriteOnlyViewsStartFromZero) {
    A array(K::kInteger);
    AppendInts(array, {4, 5, 6});
    // A view asked for with kWrite alone does not show the old elements: 4, 5 and 6 are cleared at
    // once. Code that wants to change some elements and keep the rest needs kReadWrite, as further
    // down.
    auto* view = array.LockAs<std::int32_t>(A::kWrite, K::kInteger);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::vector<std::int32_t>(view, view + 3), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_TRUE(array.IsWriteLocked());
    // The count reads -1 while the write view is out, so a loop up to Count() does nothing and
    // code that tests for zero does not take the array for empty.
    EXPECT_EQ(array.Count(), -1);
    EXPECT_EQ(array.Lock(A::kRead, K::kInteger), nullptr);
    EXPECT_EQ(array.Status(), A::kLockRefused);
    std::int32_t out = 0;
    EXPECT_FALSE(array.ValueAt(0, &out, K::kInteger));
    view[1] = 8;
    array.ReleaseView(view, K::kInteger);
    EXPECT_FALSE(array.IsWriteLocked());
    // Elements 0 and 2 were not written through the view, so they keep the zeros from the lock,
    // not their former 4 and 6.
    EXPECT_EQ(Ints(array), (std::vector<std::int32_t>{0, 8, 0}));

    auto* both = array.LockAs<std::int32_t>(A::kReadWrite, K::kInteger);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both[1], 8);
    both[2] = 3;
    array.ReleaseView(both, K::kInteger);
    EXPECT_EQ(Ints(array), (std::vector<std::int32_t>{0, 8, 3}));
}

TEST(ChannelArray, ConvertedViewsWriteBackOnRelease) {
    A numbers(K::kNumber);
    EXPECT_TRUE(numbers.Resize(2));
    numbers.StoreDoubleAt(1, 7.0);
    // Counted before the lock, so that the comparison after the release shows whether the
    // conversion buffer was freed.
    const std::size_t before = CountingHooks::LiveBlocks();
    auto* floats = numbers.LockAs<float>(A::kReadWrite, K::kFloat);
    ASSERT_NE(floats, nullptr);
    EXPECT_NE(static_cast<void*>(floats), numbers.Storage()->Elements());
    // While the view is out the size is that of a float; after the release it is again the eight
    // bytes of the array's own double.
    EXPECT_EQ(numbers.ViewElementSize(), 4u);
    EXPECT_EQ(floats[1], 7.0f);
    // 2.5 and 7.0 are exact in float, so the trip through the converted view can be compared
    // without a tolerance.
    floats[0] = 2.5f;
    numbers.ReleaseView(floats, K::kFloat);
    EXPECT_EQ(floats, nullptr);
    EXPECT_EQ(CountingHooks::LiveBlocks(), before);  // the buffer is freed
    EXPECT_EQ(numbers.ViewElementSize(), 8u);
    double value = 0;
    EXPECT_TRUE(numbers.ValueAt(0, &value, K::kNumber));
    EXPECT_EQ(value, 2.5);
    EXPECT_TRUE(numbers.ValueAt(1, &value, K::kNumber));
    EXPECT_EQ(value, 7.0);

    // A read-only converted view changes nothing when it comes back.
    auto* readOnly = numbers.LockAs<std::int32_t>(A::kRead, K::kInteger);
    ASSERT_NE(readOnly, nullptr);
    // Conversion to an integer drops the fraction, so 2.5 is seen as 2. The 40 written next is
    // lost with the buffer, and the array keeps 2.5, not 2.0.
    EXPECT_EQ(readOnly[0], 2);
    readOnly[0] = 40;
    numbers.ReleaseView(readOnly, K::kInteger);
    EXPECT_TRUE(numbers.ValueAt(0, &value, K::kNumber));
    EXPECT_EQ(value, 2.5);
}

TEST(ChannelArray, RefusedConversionsHandOutNothingAndKeepNoLock) {
    A vectors(K::kVector4);
    EXPECT_TRUE(vectors.Resize(2));
    EXPECT_EQ(vectors.Lock(A::kRead, K::kInteger), nullptr);  // Vector4 has no Integer form
    // A lock that returns null has already been undone, so the caller has nothing to release.
    EXPECT_FALSE(vectors.IsBusy());
    EXPECT_EQ(vectors.Lock(A::kRead, K::kKString), nullptr);  // no object views
    EXPECT_FALSE(vectors.IsBusy());
    A empty(K::kNumber);
    // With no elements there is nothing to convert, so the view is null and no lock is kept.
    EXPECT_EQ(empty.Lock(A::kReadWrite, K::kFloat), nullptr);
    EXPECT_FALSE(empty.IsBusy());

    // Byte to Short converts, Short back to Byte does not: the elements
    // before the failure are converted, the rest zero.
    A bytes(K::kByte);
    for (std::int8_t b : {std::int8_t{1}, std::int8_t{2}}) ASSERT_GE(bytes.Append(&b, K::kByte), 0);
    auto* shorts = bytes.LockAs<std::int16_t>(A::kReadWrite, K::kShort);
    ASSERT_NE(shorts, nullptr);
    EXPECT_EQ(shorts[1], 2);
    bytes.ReleaseView(shorts, K::kShort);
    EXPECT_EQ(bytes.Status(), A::kConvertBackFailed);
    std::int8_t out = 9;
    // The conversion back fails at the first element, so element 1, which held 2, is now zero.
    // Starting at 9 proves that the zero was read.
    EXPECT_TRUE(bytes.ValueAt(1, &out, K::kByte));
    EXPECT_EQ(out, 0);
}

TEST(ChannelArray, AConvertedViewOnlyWritesBackTheElementsItHolds) {
    A numbers(K::kNumber);
    EXPECT_TRUE(numbers.Resize(2));
    auto* floats = numbers.LockAs<float>(A::kWrite, K::kFloat);
    ASSERT_NE(floats, nullptr);
    // The write-only view keeps the write flag, which lets the array grow
    // under it; giving it back must not read past its two elements.
    numbers.Grow(6);
    EXPECT_EQ(numbers.Status(), A::kViewForbids);
    floats[0] = 1.5f;
    floats[1] = 3.0f;
    // The release names kInteger for a view lent as kFloat. The write-back uses the kind that was
    // lent, so 3.0f arrives as 3.0.
    numbers.ReleaseView(floats, K::kInteger);  // a wrong kind is not trusted either
    double value = 0;
    EXPECT_EQ(numbers.Count(), 8);
    EXPECT_TRUE(numbers.ValueAt(1, &value, K::kNumber));
    EXPECT_EQ(value, 3.0);
    // Elements 2 to 7 came from the growth and have no counterpart in the buffer, so they keep
    // their zeros.
    EXPECT_TRUE(numbers.ValueAt(7, &value, K::kNumber));
    EXPECT_EQ(value, 0.0);
}

TEST(ChannelArray, ReleasingAPointerTheArrayNeverGaveOutIsRefused) {
    A array(K::kNumber);
    A other(K::kNumber);
    EXPECT_TRUE(array.Resize(2));
    EXPECT_TRUE(other.Resize(2));
    // A kind other than the array's own yields a separate buffer, here one that belongs to the
    // other array.
    void* foreign = other.Lock(A::kRead, K::kFloat);
    ASSERT_NE(foreign, nullptr);
    void* held = foreign;
    array.Release(&held, K::kFloat);
    EXPECT_EQ(array.Status(), A::kForeignPointer);
    EXPECT_EQ(held, foreign);  // stays with the caller
    // The array that lent the view accepts it and clears the pointer, so the refused attempt
    // before did no harm to the view.
    other.Release(&held, K::kFloat);
    EXPECT_EQ(held, nullptr);
}

TEST(ChannelArray, SearchesFindTheNextMatchInEitherDirection) {
    A array(K::kInteger);
    AppendInts(array, {3, 5, 3, 5, 3});
    const std::int32_t three = 3;
    const std::int32_t absent = 4;
    struct Case {
        int start;
        bool before;
        const std::int32_t* value;
        int found;
        std::int32_t status;
    };
    // The start itself is not examined: after 0 the next 3 is at index 2, not 0. A forward search
    // accepts -1 as "before the first element", a backward one needs an existing index. A valid
    // search without a match leaves kReadRequested, a bad start kInvalidArgument.
    const Case cases[] = {
        {-1, false, &three, 0, A::kSuccess},
        {0, false, &three, 2, A::kSuccess},
        {4, false, &three, -1, A::kReadRequested},
        {5, false, &three, -1, A::kInvalidArgument},
        {-2, false, &three, -1, A::kInvalidArgument},
        {-1, false, &absent, -1, A::kReadRequested},
        {4, true, &three, 2, A::kSuccess},
        {2, true, &three, 0, A::kSuccess},
        {0, true, &three, -1, A::kReadRequested},
        {5, true, &three, -1, A::kInvalidArgument},
        {-1, true, &three, -1, A::kInvalidArgument},
    };
    for (const Case& c : cases) {
        const int found = c.before ? array.FindBefore(c.start, c.value, K::kInteger)
                                   : array.FindAfter(c.start, c.value, K::kInteger);
        EXPECT_EQ(found, c.found) << c.start << (c.before ? " before" : " after");
        EXPECT_EQ(array.Status(), c.status) << c.start << (c.before ? " before" : " after");
    }
    EXPECT_EQ(array.Find(&absent, K::kInteger), -1);
    EXPECT_EQ(array.Status(), A::kReadRequested);
}

TEST(ChannelArray, ElementAddressesAreCheckedAndElementRefFallsBackToTheDefault) {
    // The second argument is the value ElementRef falls back to, here white.
    FbxTypedChannelArray<FbxVec4> colours(K::kVector4, FbxVec4(1, 1, 1, 1));
    EXPECT_TRUE(colours.Resize(2));
    colours.ElementRef(1) = FbxVec4(0.5, 0.5, 0.5, 1);
    EXPECT_EQ(C(colours.ElementAsVec4(1)), C(FbxVec4(0.5, 0.5, 0.5, 1)));
    EXPECT_EQ(colours.ElementPointer(2, K::kVector4), nullptr);
    EXPECT_EQ(colours.Status(), A::kInvalidArgument);
    // A reference cannot be null, so an index outside the array yields the default instead;
    // ElementPointer reports the same mistake with null and a status.
    EXPECT_EQ(C(colours.ElementRef(2)), C(FbxVec4(1, 1, 1, 1)));
    EXPECT_EQ(C(colours.ElementRef(-1)), C(FbxVec4(1, 1, 1, 1)));
    EXPECT_EQ(colours.ElementPointer(0, K::kInteger), nullptr);
    EXPECT_EQ(colours.Status(), A::kKindMismatch);

    // Pointed at itself just to be non-null, so that the call below can be seen to clear it.
    void* out = &out;
    // Without a view out this form gives no address, even for an index and kind that are right.
    colours.LockedElementPointer(0, &out, K::kVector4);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(colours.Status(), A::kWriteRequested);
    void* view = colours.Lock(A::kReadWrite, K::kVector4);
    colours.LockedElementPointer(1, &out, K::kVector4);
    EXPECT_EQ(out, colours.Storage()->ElementAt(1));
    colours.LockedElementPointer(2, &out, K::kVector4);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(colours.Status(), A::kInvalidArgument);
    colours.Release(&view, K::kVector4);

    EXPECT_FALSE(colours.IsBusy());
    EXPECT_EQ(colours.RawElements(), colours.Storage()->Elements());
    // Taking the raw elements leaves the array busy, unlike a failed lock, so operations that need
    // it free are affected from here on.
    EXPECT_TRUE(colours.IsBusy());
}

TEST(ChannelArray, AssignmentCopiesElementsByteForByteUnlessTheTargetIsHeld) {
    A source(K::kReference);
    int a = 0;
    int b = 0;
    EXPECT_TRUE(source.Resize(2));
    // The elements are plain addresses that are stored and compared but not followed.
    source.StoreReferenceAt(0, &a);
    source.StoreReferenceAt(1, &b);
    A target(K::kReference);
    EXPECT_TRUE(target.Resize(5));
    // The target had five elements and takes on the source's two, so assignment replaces the
    // length along with the contents.
    target.AssignReference(source);
    EXPECT_EQ(target.Status(), A::kSuccess);
    EXPECT_TRUE(target.SameElements(source));
    void* second = nullptr;
    EXPECT_TRUE(target.ValueAt(1, &second, K::kReference));
    EXPECT_EQ(second, &b);

    A ints(K::kInteger);
    AppendInts(ints, {1, 2});
    A held(K::kInteger);
    AppendInts(held, {7});
    void* view = held.Lock(A::kRead, K::kInteger);
    // The target's own read view blocks the assignment, which would change or move what the view
    // shows.
    held.AssignInt(ints);
    EXPECT_EQ(held.Status(), A::kWriteRequested);
    held.Release(&view, K::kInteger);
    EXPECT_EQ(Ints(held), (std::vector<std::int32_t>{7}));

    // The typed assignments check both arrays: these hold integers, so the call is refused and the
    // 7 stays.
    held.AssignVec4(ints);
    EXPECT_EQ(held.Status(), A::kKindMismatch);
    held.AssignInt(held);  // itself: nothing
    EXPECT_EQ(Ints(held), (std::vector<std::int32_t>{7}));
    held.AssignInt(ints);
    EXPECT_EQ(Ints(held), (std::vector<std::int32_t>{1, 2}));

    A empty(K::kInteger);
    A alsoEmpty(K::kInteger);
    EXPECT_TRUE(empty.SameElements(alsoEmpty));
    EXPECT_FALSE(empty.SameElements(ints));
}

TEST(ChannelArray, FailedAllocationsLeaveTheArrayAsItWas) {
    ForEachFailedAllocation([] {
        A array(K::kInteger);
        std::vector<std::int32_t> expected;
        for (std::int32_t i = 0; i < 9; ++i) {
            // Counts just the appends that succeeded. One that failed must have left no trace, and
            // later ones may still work, so a value can be missing from the middle.
            if (array.AppendInt(i) >= 0) expected.push_back(i);
        }
        const bool grown = array.Resize(20);
        // At most nine elements exist before this, so a count of 20 can come only from a resize
        // that worked.
        EXPECT_EQ(grown, array.Count() == 20);
        if (grown) expected.resize(20, 0);
        EXPECT_EQ(Ints(array), expected);
        A fresh(K::kInteger);
        const bool made = fresh.Resize(20);
        EXPECT_EQ(Ints(fresh), std::vector<std::int32_t>(made ? 20 : 0, 0));
        A copy(K::kInteger);
        copy.AssignInt(array);
        // The assignment may itself run out of memory, so the elements are compared only when the
        // count shows that they could have arrived.
        if (copy.Count() == static_cast<int>(expected.size())) {
            EXPECT_TRUE(copy.SameElements(array));
        }
        // A view of another kind needs its own buffer, whose allocation can fail too. Whether the
        // lock was refused or released, the array must not stay busy.
        void* view = array.Lock(A::kReadWrite, K::kNumber);
        if (view != nullptr) array.Release(&view, K::kNumber);
        EXPECT_FALSE(array.IsBusy());
    });
}

}  // namespace
}  // namespace rezida
