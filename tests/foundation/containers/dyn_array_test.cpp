/*
 * Checks how FbxDynArray grows, shifts, shrinks and releases its elements. Results are compared
 * with values worked out by hand or with a std::vector that is put through the same operations.
 * Contents bridges the two by copying the live elements into a vector. Failure handling is tested
 * by running one sequence of calls under ForEachFailedAllocation, and the ownership tests count
 * destructor calls or live blocks after the array has released what it held.
 */
#include "foundation/containers/dyn_array.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "foundation/strings/char_string.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::CountingHooks;
using testing::ForEachFailedAllocation;

// Copies only the range from begin to end, so spare slots beyond the count never take part in a
// comparison.
template <typename T>
std::vector<T> Contents(const FbxDynArray<T>& array) {
    return std::vector<T>(array.begin(), array.end());
}

TEST(DynArray, InsertAtClampsThePositionAndGrowsByDoublingOrByOne) {
    struct Case {
        bool growByOne;
        std::vector<int> capacities;  // after each of the inserts
    };
    // By doubling, the fourth insert still fits in 4 slots, the fifth needs 8 and the ninth needs
    // 16. Growing by one keeps the capacity equal to the count.
    const Case cases[] = {
        {false, {1, 2, 4, 4, 8, 8, 8, 8, 16}},
        {true, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        FbxDynArray<int> array;
        EXPECT_EQ(array.InsertAt(5, 100, c.growByOne), 0);  // clamped to the count
        EXPECT_EQ(array.Capacity(), c.capacities[0]);
        for (std::size_t i = 1; i < c.capacities.size(); ++i) {
            // Each value goes in front of the earlier ones, so 1 to 8 end up reversed and the 100
            // inserted first is pushed to the back.
            EXPECT_EQ(array.InsertAt(0, static_cast<int>(i), c.growByOne), 0);
            EXPECT_EQ(array.Capacity(), c.capacities[i]) << "insert " << i;
        }
        EXPECT_EQ(Contents(array), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 100}));
        // A negative position is refused with -1 and changes nothing, while one that is too large
        // is clamped. The insert at 4 makes the count 10, which is why position 99 comes back as
        // 10.
        EXPECT_EQ(array.InsertAt(-1, 9, c.growByOne), -1);
        EXPECT_EQ(array.InsertAt(4, 9, c.growByOne), 4);
        EXPECT_EQ(array.InsertAt(99, 10, c.growByOne), 10);
        EXPECT_EQ(Contents(array), (std::vector<int>{8, 7, 6, 5, 9, 4, 3, 2, 1, 100, 10}));
    }
}

TEST(DynArray, InsertingAnElementOfTheArrayItselfInsertsItsOldValue) {
    // Positions inside the live part, at and after the insertion point, with
    // room to spare and with a full buffer that has to move.
    struct Case {
        int reserve;  // 0: full after the five appends
        int position;
        int source;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {16, 1, 1, {10, 11, 11, 12, 13, 14}}, {16, 1, 3, {10, 13, 11, 12, 13, 14}},
        {16, 0, 4, {14, 10, 11, 12, 13, 14}}, {16, 3, 0, {10, 11, 12, 10, 13, 14}},
        {0, 1, 1, {10, 11, 11, 12, 13, 14}},  {0, 2, 4, {10, 11, 14, 12, 13, 14}},
        {0, 9, 0, {10, 11, 12, 13, 14, 10}},
    };
    for (const Case& c : cases) {
        FbxDynArray<int> array;
        if (c.reserve != 0) {
            ASSERT_TRUE(array.Reserve(c.reserve));
        }
        for (int v = 10; v < 15; ++v) ASSERT_TRUE(array.Append(v));
        if (c.reserve == 0) {
            // Five appends leave room for more, since capacity doubles to 8. Resizing to the
            // present count trims the buffer to 5, so the next insert has to move it.
            ASSERT_TRUE(array.Resize(5));
            ASSERT_EQ(array.Capacity(), array.Count());
        }
        // The argument is an element of the array being shifted. For position 1 and source 3 the
        // value is 13, but once the tail has moved up, slot 3 holds 12. The old value therefore
        // has to be secured before anything moves.
        array.InsertAt(c.position, array[c.source]);
        EXPECT_EQ(Contents(array), c.expected) << c.position << " from " << c.source;
    }

    FbxDynArray<int> full;
    ASSERT_TRUE(full.Append(7));
    ASSERT_TRUE(full.Append(full[0]));  // full: the buffer moves under the element
    EXPECT_EQ(Contents(full), (std::vector<int>{7, 7}));
}

TEST(DynArray, ResizeSetsCountAndCapacityExactly) {
    struct Case {
        int n;
        bool ok;
        int count;
        int capacity;
    };
    // Every row starts from count 2 and capacity 4. The refused -1 keeps both, and each accepted
    // size becomes the count and the capacity alike, even when that shrinks the buffer.
    const Case cases[] = {
        {-1, false, 2, 4}, {0, true, 0, 0}, {1, true, 1, 1},
        {2, true, 2, 2},   {4, true, 4, 4}, {5, true, 5, 5},
    };
    for (const Case& c : cases) {
        FbxDynArray<std::int64_t> array;
        ASSERT_TRUE(array.Append(1));
        ASSERT_TRUE(array.Append(2));
        ASSERT_TRUE(array.Append(3));
        array.RemoveLast();  // count 2, capacity 4, slot 2 still holds 3
        EXPECT_EQ(array.Resize(c.n), c.ok) << c.n;
        EXPECT_EQ(array.Count(), c.count) << c.n;
        EXPECT_EQ(array.Capacity(), c.capacity) << c.n;
        // Resizing to 0 gives the buffer up altogether instead of keeping an empty one.
        if (c.capacity == 0) {
            EXPECT_EQ(array.Data(), nullptr);
        }
        // The removed 3 is still in slot 2, so growing the count must clear old slots as well as
        // new ones. Resizing to 4 shows this best, because the capacity is already 4 and no fresh
        // buffer is needed.
        for (int i = 2; i < array.Count(); ++i) EXPECT_EQ(array[i], 0) << c.n << " slot " << i;
    }
}

TEST(DynArray, ReserveGrowsOnlyAndZeroFillsNewSlots) {
    FbxDynArray<void*> array;
    // Asking for no room or a negative amount reports failure and allocates nothing.
    EXPECT_FALSE(array.Reserve(0));
    EXPECT_FALSE(array.Reserve(-3));
    EXPECT_EQ(array.Capacity(), 0);
    // The array's own address serves as a non-null value that must survive the move to a larger
    // buffer.
    ASSERT_TRUE(array.Append(&array));
    ASSERT_TRUE(array.Reserve(6));
    EXPECT_EQ(array.Count(), 1);
    EXPECT_EQ(array.Capacity(), 6);
    // These slots lie beyond the count of 1, so they are read through the raw buffer and not as
    // elements.
    for (int i = 1; i < 6; ++i) EXPECT_EQ(array.Data()[i], nullptr);
    // A request below the present capacity succeeds without shrinking anything.
    EXPECT_TRUE(array.Reserve(3));
    EXPECT_EQ(array.Capacity(), 6);
    EXPECT_EQ(array[0], &array);
}

// Without the zero fill: the elements stay, and appends up to the capacity
// keep the buffer where it is.
TEST(DynArray, ReserveUninitializedGrowsOnlyAndKeepsTheBuffer) {
    FbxDynArray<int> array;
    EXPECT_FALSE(array.ReserveUninitialized(0));
    EXPECT_FALSE(array.ReserveUninitialized(-3));
    ASSERT_TRUE(array.Append(7));
    ASSERT_TRUE(array.ReserveUninitialized(1000));
    EXPECT_EQ(array.Count(), 1);
    EXPECT_EQ(array.Capacity(), 1000);
    EXPECT_EQ(array[0], 7);
    const int* buffer = array.Data();
    // The 7 already takes one slot, so these 999 appends fill the capacity of 1000 exactly. One
    // more would have to grow, and the buffer address could change.
    for (int v = 1; v < 1000; ++v) ASSERT_TRUE(array.Append(v));
    EXPECT_EQ(array.Data(), buffer);
    EXPECT_TRUE(array.ReserveUninitialized(10));
    EXPECT_EQ(array.Capacity(), 1000);
    EXPECT_EQ(array[999], 999);
}

// A run of slots for the caller to write: the room grows as Append grows
// it, or to the new count when doubling is not enough, and the elements
// before the run stay.
TEST(DynArray, AppendUninitializedAddsARunOfSlots) {
    FbxDynArray<int> array;
    EXPECT_EQ(array.AppendUninitialized(-1), nullptr);
    // The returned pointer is the first new slot. The slots already belong to the count but hold
    // no defined values, so the caller has to write them before reading the array.
    int* run = array.AppendUninitialized(3);
    ASSERT_NE(run, nullptr);
    for (int k = 0; k < 3; ++k) run[k] = k;
    EXPECT_EQ(array.Count(), 3);
    EXPECT_EQ(array.Capacity(), 3);
    run = array.AppendUninitialized(2);
    ASSERT_NE(run, nullptr);
    run[0] = 3;
    run[1] = 4;
    // Five elements are needed and doubling 3 gives 6, which is enough. For the run of 20 below,
    // doubling 6 gives only 12, so the capacity becomes the needed 25.
    EXPECT_EQ(array.Capacity(), 6);
    run = array.AppendUninitialized(20);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(array.Capacity(), 25);
    for (int k = 0; k < 20; ++k) run[k] = 5 + k;
    std::vector<int> expected(25);
    for (int k = 0; k < 25; ++k) expected[k] = k;
    EXPECT_EQ(Contents(array), expected);
    const int* buffer = array.Data();
    // An empty run succeeds with a non-null pointer, which keeps it distinct from a refusal, and
    // moves nothing.
    EXPECT_NE(array.AppendUninitialized(0), nullptr);
    EXPECT_EQ(array.Data(), buffer);
    EXPECT_EQ(array.Count(), 25);
    // 25 plus INT_MAX does not fit in an int, so the run is refused before the count or the buffer
    // changes.
    EXPECT_EQ(array.AppendUninitialized(INT_MAX), nullptr);
    EXPECT_EQ(Contents(array), expected);
}

TEST(DynArray, SizesThatOverflowAreRefused) {
    // One element takes 2^34 bytes, so 2^30 of them take 2^64, which wraps to 0 in a 64-bit size.
    // An unchecked product would ask for a tiny block and report success. The element count itself
    // fits in an int, so the refusal has to come from the byte size.
    struct Huge {
        unsigned char bytes[std::size_t{1} << 34];
    };
    FbxDynArray<Huge> array;
    EXPECT_FALSE(array.Resize(1 << 30));
    EXPECT_FALSE(array.Reserve(1 << 30));
    EXPECT_FALSE(array.ReserveUninitialized(1 << 30));
    EXPECT_EQ(array.AppendUninitialized(1 << 30), nullptr);
    EXPECT_EQ(array.Capacity(), 0);
    EXPECT_EQ(array.Count(), 0);
}

// Each step records the contents and capacity, makes one call that may have to allocate, and
// compares with the record only if that call failed. A success simply becomes the starting point
// of the next step.
TEST(DynArray, FailedGrowthLeavesTheArrayUnchanged) {
    ForEachFailedAllocation([] {
        FbxDynArray<int> array;
        // The setup can fail too. The array is then shorter, and the steps below work from
        // whatever it holds.
        for (int v = 0; v < 4; ++v) {
            if (!array.Append(v)) break;
        }
        const std::vector<int> before = Contents(array);
        const int capacity = array.Capacity();
        const bool full = array.Count() == capacity;

        const bool appended = array.Append(9);
        if (!appended) {
            // An append may fail only when there was no spare slot, since otherwise it has nothing
            // to allocate.
            EXPECT_TRUE(full);
            EXPECT_EQ(Contents(array), before);
            EXPECT_EQ(array.Capacity(), capacity);
        }
        const std::vector<int> afterAppend = Contents(array);
        const int afterCapacity = array.Capacity();
        // Inserts only into a full array, where growth is needed. When all five appends succeed,
        // the count is 5 and the capacity 8, so this step is skipped; it runs when the append of 9
        // failed.
        if (array.Count() == array.Capacity() && array.InsertAt(0, 5) == -1) {
            EXPECT_EQ(Contents(array), afterAppend);
            EXPECT_EQ(array.Capacity(), afterCapacity);
        }
        const std::vector<int> beforeResize = Contents(array);
        const int beforeCapacity = array.Capacity();
        if (!array.Resize(40)) {
            EXPECT_EQ(Contents(array), beforeResize);
            EXPECT_EQ(array.Capacity(), beforeCapacity);
        }
        const std::vector<int> beforeReserve = Contents(array);
        const int reserveCapacity = array.Capacity();
        if (!array.Reserve(100)) {
            EXPECT_EQ(Contents(array), beforeReserve);
            EXPECT_EQ(array.Capacity(), reserveCapacity);
        }
        const std::vector<int> beforeRun = Contents(array);
        const int runCapacity = array.Capacity();
        // One slot more than the whole capacity cannot fit whatever the count is, so this call
        // always has to grow.
        if (array.AppendUninitialized(runCapacity + 1) == nullptr) {
            EXPECT_EQ(Contents(array), beforeRun);
            EXPECT_EQ(array.Capacity(), runCapacity);
        }
    });
}

TEST(DynArray, RemoveAtMovesLaterElementsDown) {
    FbxDynArray<int> array;
    for (int v = 0; v < 5; ++v) ASSERT_TRUE(array.Append(v));
    EXPECT_FALSE(array.RemoveAt(-1));
    EXPECT_FALSE(array.RemoveAt(5));
    EXPECT_TRUE(array.RemoveAt(1));
    // Indexes refer to the array as it is now: after 1 is gone it holds 0, 2, 3, 4, so index 3
    // removes the 4.
    EXPECT_TRUE(array.RemoveAt(3));
    EXPECT_EQ(Contents(array), (std::vector<int>{0, 2, 3}));
}

// Mixes a double with an int so that whole structures are moved. The defaulted comparison goes
// member by member and so ignores any padding.
struct Record {
    double weight;
    int index;
    bool operator==(const Record&) const = default;
};

// The fixed seed makes a failing sequence repeatable. Of ten operations four append, three insert,
// two remove and one resizes to fewer than 64 elements, which keeps cutting the array back so that
// growth starts over.
TEST(DynArray, MatchesStdVectorOverRandomOperations) {
    std::mt19937 random(1103);
    FbxDynArray<Record> array;
    std::vector<Record> model;
    for (int step = 0; step < 20000; ++step) {
        const int op = static_cast<int>(random() % 10);
        const Record record{static_cast<double>(random() % 1000) / 8.0, step};
        if (op < 4) {
            ASSERT_TRUE(array.Append(record));
            model.push_back(record);
        } else if (op < 7) {
            // Reaches up to two past the end, so clamping is exercised along with ordinary
            // positions.
            const int position = static_cast<int>(random() % (model.size() + 3));
            const bool growByOne = random() % 2 == 0;
            const int used = array.InsertAt(position, record, growByOne);
            const int expected = std::min(position, static_cast<int>(model.size()));
            ASSERT_EQ(used, expected);
            model.insert(model.begin() + expected, record);
        } else if (op < 9) {
            if (model.empty()) continue;
            const int index = static_cast<int>(random() % model.size());
            ASSERT_TRUE(array.RemoveAt(index));
            model.erase(model.begin() + index);
        } else {
            const int n = static_cast<int>(random() % 64);
            ASSERT_TRUE(array.Resize(n));
            // The vector is filled with zero records because the array zero-fills the slots that a
            // larger size exposes.
            model.resize(static_cast<std::size_t>(n), Record{0.0, 0});
            ASSERT_EQ(array.Capacity(), n);
        }
        ASSERT_EQ(array.Count(), static_cast<int>(model.size()));
        ASSERT_LE(array.Count(), array.Capacity());
    }
    EXPECT_EQ(Contents(array), model);
}

// The virtual destructor lets an object be destroyed through a Base pointer, whatever its full
// type is.
struct Base {
    virtual ~Base() = default;
    int payload = 1;
};
struct Other {
    virtual ~Other() = default;
    double extra = 2.0;
};
// Shared by all Derived objects, so a test has to reset it before it counts.
int g_destroyed = 0;
// Base is not the first base: a Base* points inside the block.
struct Derived : Other, Base {
    ~Derived() override { ++g_destroyed; }
};

TEST(DynArray, DeleteAllDestroysAndFreesEveryOwnedObject) {
    g_destroyed = 0;
    FbxDynArray<Base*> objects;
    for (int i = 0; i < 3; ++i) {
        Derived* object = FbxNew<Derived>();
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(objects.Append(object));
    }
    // A null element must be passed over, so the destructor count stays at 3 for four elements.
    ASSERT_TRUE(objects.Append(nullptr));
    // dynamic_cast to void* gives the start of the whole object. The difference confirms that the
    // stored pointer lies inside the block, so releasing the block needs its real start and not
    // the element's value.
    ASSERT_NE(static_cast<void*>(objects[0]), dynamic_cast<void*>(objects[0]));
    objects.DeleteAll();
    EXPECT_EQ(g_destroyed, 3);
    EXPECT_EQ(objects.Count(), 0);
    EXPECT_EQ(objects.Capacity(), 0);
}

TEST(DynArray, DeleteElementsAndFreeReleasesOwnedBlocks) {
    FbxDynArray<char*> blocks;
    ASSERT_TRUE(blocks.Append(FbxMemoryHooks::DuplicateText("a")));
    ASSERT_TRUE(blocks.Append(nullptr));
    ASSERT_TRUE(blocks.Append(FbxMemoryHooks::DuplicateText("b")));
    blocks.DeleteElementsAndFree();
    EXPECT_EQ(blocks.Capacity(), 0);
    // Zero live blocks means that both texts and the array's own buffer were released.
    EXPECT_EQ(CountingHooks::LiveBlocks(), 0u);
}

TEST(DynArray, DeleteOwnedStringsDestroysEveryText) {
    FbxDynArray<FbxCharString*> texts;
    for (const char* text : {"Model", "", "Geometry"}) {
        // Each string object is a block of its own and may hold a text block too; both have to go
        // when the array destroys it.
        FbxCharString* owned = FbxNew<FbxCharString>(text);
        ASSERT_NE(owned, nullptr);
        ASSERT_TRUE(texts.Append(owned));
    }
    ASSERT_TRUE(texts.Append(nullptr));
    texts.DeleteOwnedStrings();
    EXPECT_EQ(texts.Count(), 0);
    EXPECT_EQ(texts.Capacity(), 0);
    EXPECT_EQ(CountingHooks::LiveBlocks(), 0u);
    DestroyCharString(nullptr);
}

TEST(DynArray, MovingHandsTheBufferOver) {
    FbxDynArray<int> source;
    ASSERT_TRUE(source.Append(4));
    FbxDynArray<int> target(std::move(source));
    EXPECT_EQ(source.Count(), 0);
    EXPECT_EQ(source.Data(), nullptr);
    FbxDynArray<int> other;
    // The target of the assignment already owns a buffer, whose 5 must be replaced by the moved 4,
    // not joined to it.
    ASSERT_TRUE(other.Append(5));
    other = std::move(target);
    EXPECT_EQ(Contents(other), (std::vector<int>{4}));
}

TEST(DynArray, FreeAndNullAndNoOp) {
    char* block = FbxMemoryHooks::DuplicateText("x");
    FbxFreeAndNull(block);
    EXPECT_EQ(block, nullptr);
    FbxFreeAndNull(block);  // an empty slot is left alone
    // Taking the address shows that the template can serve as an ordinary callback; the assertion
    // below covers mixed argument types.
    void (*callback)(void*) = &FbxNoOp<void*>;
    callback(nullptr);
    static_assert(noexcept(FbxNoOp(1, 2.0)));
}

}  // namespace
}  // namespace rezida
