/*
 * Checks a growable array whose element type is given at run time by a traits object, covering
 * growth, range edits, whole-array copies and failed allocations. The tests build small arrays
 * with Ints, change them through element addresses or counts, and read the result back through
 * Values. Capacity is checked beside the contents, because growth by single elements follows a
 * stepped rule while bulk operations size exactly. The last test switches on a failure setting
 * through static calls, so it must switch it off before more arrays are built.
 */
#include "conversion/element_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::CountingHooks;

// Pushing one value at a time makes the capacity follow the stepped growth rule, not the number of
// values: five values leave a capacity of 8.
FbxElementArray Ints(std::initializer_list<std::int32_t> values) {
    FbxElementArray array(FbxInt32ElementTraits);
    for (std::int32_t v : values) EXPECT_TRUE(array.Push(v));
    return array;
}

// Reads the buffer as 32-bit integers whatever the traits say, so use it for integer arrays alone.
// An empty array with a null buffer gives an empty vector, since null plus 0 is valid.
std::vector<std::int32_t> Values(const FbxElementArray& array) {
    const auto* data = array.DataAs<std::int32_t>();
    return std::vector<std::int32_t>(data, data + array.Count());
}

TEST(ElementArrayTest, OneElementInsertionsGrowBy8BelowCapacity32ThenDouble) {
    FbxElementArray array(FbxInt32ElementTraits);
    EXPECT_EQ(array.Capacity(), 0);
    EXPECT_EQ(array.Data(), nullptr);
    std::vector<int> capacities;
    for (std::int32_t i = 0; i < 40; ++i) {
        ASSERT_TRUE(array.Push(i));
        // Records a capacity when it differs from the last one seen. The 9th push moves 8 to 16,
        // and the 33rd moves 32 to 64.
        if (capacities.empty() || capacities.back() != array.Capacity()) {
            capacities.push_back(array.Capacity());
        }
    }
    EXPECT_EQ(capacities, (std::vector<int>{8, 16, 24, 32, 64}));
    EXPECT_EQ(array.Count(), 40);
    EXPECT_EQ(array.Get<std::int32_t>(39), 39);
}

TEST(ElementArrayTest, ShrinkingKeepsTheBufferAndBulkOperationsSizeExactly) {
    FbxElementArray a = Ints({1, 2, 3, 4, 5});
    const void* buffer = a.Data();
    const int capacity = a.Capacity();
    ASSERT_TRUE(a.Resize(2));
    EXPECT_EQ(a.Data(), buffer);
    EXPECT_EQ(a.Capacity(), capacity);
    EXPECT_EQ(Values(a), (std::vector<std::int32_t>{1, 2}));

    FbxElementArray five = Ints({1, 2, 3, 4, 5});
    const FbxElementArray three = Ints({6, 7, 8});
    ASSERT_TRUE(five.Append(three));
    EXPECT_EQ(five.Count(), 8);
    EXPECT_EQ(five.Capacity(), 8);
    EXPECT_EQ(Values(five), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The source is the array being grown: 16 elements do not fit in 8, so the old elements must
    // still be readable while the new buffer is filled. Element 15 is then the copy of element 7,
    // which is 8.
    ASSERT_TRUE(five.Append(five));
    EXPECT_EQ(five.Count(), 16);
    EXPECT_EQ(five.Get<std::int32_t>(15), 8);

    const std::int32_t fill = 9;
    // The array was cut from five elements to two in the same buffer, so slots 2 and 3 last held 3
    // and 4. Reading 9 there shows that the fill covers old contents.
    ASSERT_TRUE(a.ResizeFill(4, &fill));
    EXPECT_EQ(Values(a), (std::vector<std::int32_t>{1, 2, 9, 9}));
    ASSERT_TRUE(a.Reserve(100));
    EXPECT_EQ(a.Capacity(), 100);
}

TEST(ElementArrayTest, InsertingAtTheFrontOfAPointerArrayShiftsEveryElement) {
    int objects[4] = {};
    FbxElementArray array(FbxPointerElementTraits);
    for (int i = 1; i < 4; ++i) {
        ASSERT_NE(array.PushBackWord(reinterpret_cast<std::uintptr_t>(&objects[i])), nullptr);
    }
    // InsertAt opens a gap and hands back its address; the caller stores the pointer there
    // afterwards.
    void* slot = array.InsertAt(array.At(0));
    ASSERT_NE(slot, nullptr);
    *static_cast<int**>(slot) = &objects[0];
    ASSERT_EQ(array.Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(array.Get<int*>(i), &objects[i]);
}

TEST(ElementArrayTest, RangeOperationsMoveTheTail) {
    FbxElementArray array = Ints({1, 2, 3, 4});
    const std::int32_t seven = 7;
    ASSERT_TRUE(array.InsertCopiesAt(array.At(1), 2, &seven));
    EXPECT_EQ(Values(array), (std::vector<std::int32_t>{1, 7, 7, 2, 3, 4}));
    const FbxElementArray other = Ints({8, 9});
    // Ranges are half open: At(2) of a two-element array is the position just past its last
    // element.
    ASSERT_TRUE(array.InsertRangeAt(array.End(), other.At(0), other.At(2)));
    EXPECT_EQ(Values(array), (std::vector<std::int32_t>{1, 7, 7, 2, 3, 4, 8, 9}));
    array.EraseRange(array.At(1), array.At(3));
    EXPECT_EQ(Values(array), (std::vector<std::int32_t>{1, 2, 3, 4, 8, 9}));
    array.EraseAt(array.At(0));
    array.PopBack();
    EXPECT_EQ(Values(array), (std::vector<std::int32_t>{2, 3, 4, 8}));
    ASSERT_TRUE(array.AssignRange(other.At(0), other.At(2)));
    EXPECT_EQ(Values(array), (std::vector<std::int32_t>{8, 9}));
    // Twenty-five pushes leave this array with a capacity of 32, yet the array assigned from it
    // gets 25: the count decides the size, not the source's capacity.
    const FbxElementArray longer = Ints({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                         18, 19, 20, 21, 22, 23, 24, 25});
    ASSERT_TRUE(array.Assign(longer));
    EXPECT_EQ(array.Count(), 25);
    EXPECT_EQ(array.Capacity(), 25);
    array.Clear();
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.Capacity(), 25);
}

TEST(ElementArrayTest, MakeOperationsAndSwap) {
    // Must match the element layout of the point traits, two doubles, because Get reinterprets the
    // stored bytes.
    struct Point {
        double x, y;
    };
    FbxElementArray points(FbxPoint2ElementTraits);
    const Point origin{1.5, -2.0};
    ASSERT_TRUE(points.MakeWithCopies(3, &origin));
    EXPECT_EQ(points.Count(), 3);
    EXPECT_EQ(points.Get<Point>(2).y, -2.0);
    FbxElementArray copy(FbxInt32ElementTraits);
    // The copy takes over the source's traits as well as its elements, so an array made for
    // integers ends up holding points.
    ASSERT_TRUE(copy.MakeCopyOf(points));
    EXPECT_EQ(&copy.Traits(), &FbxPoint2ElementTraits);
    EXPECT_EQ(copy.Get<Point>(1).x, 1.5);

    FbxElementArray counted(FbxInt32ElementTraits);
    // The callback receives the first element and the count, and writes the new elements itself.
    ASSERT_TRUE(counted.MakeWithCount(4, [](void* first, int n) {
        for (int i = 0; i < n; ++i) static_cast<std::int32_t*>(first)[i] = 10 + i;
    }));
    EXPECT_EQ(Values(counted), (std::vector<std::int32_t>{10, 11, 12, 13}));
    FbxElementArray other = Ints({1});
    counted.Swap(other);
    EXPECT_EQ(Values(counted), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(other.Count(), 4);
}

// Every operation that needs memory reports a failed allocation and leaves
// the array as it was.
TEST(ElementArrayTest, FailedAllocationsChangeNothing) {
    struct Case {
        const char* name;
        bool (*run)(FbxElementArray& array, const FbxElementArray& other);
    };
    const Case cases[] = {
        {"push", [](FbxElementArray& a, const FbxElementArray&) {
             const std::int32_t v = 5;
             return a.PushBack(&v) != nullptr;
         }},
        {"insert", [](FbxElementArray& a, const FbxElementArray&) {
             return a.InsertAt(a.At(0)) != nullptr;
         }},
        {"insert copies", [](FbxElementArray& a, const FbxElementArray&) {
             const std::int32_t v = 5;
             return a.InsertCopiesAt(a.At(1), 3, &v);
         }},
        {"append", [](FbxElementArray& a, const FbxElementArray& o) { return a.Append(o); }},
        {"assign", [](FbxElementArray& a, const FbxElementArray& o) { return a.Assign(o); }},
        {"resize", [](FbxElementArray& a, const FbxElementArray&) { return a.Resize(100); }},
        {"reserve", [](FbxElementArray& a, const FbxElementArray&) { return a.Reserve(100); }},
        {"make", [](FbxElementArray& a, const FbxElementArray&) { return a.MakeWithCount(50); }},
    };
    // Twenty-nine elements exceed the capacity of 8 in the array under test, so both append and
    // assign have to allocate.
    const FbxElementArray other = Ints({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                        17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Eight elements fill the capacity of 8 exactly, so even a single push or insertion needs
        // a new buffer.
        FbxElementArray array = Ints({1, 2, 3, 4, 5, 6, 7, 8});
        CountingHooks::FailAllocationAfter(0);
        EXPECT_FALSE(c.run(array, other));
        // Must come before the next round, whose Ints call allocates and expects each push to
        // succeed.
        CountingHooks::FailAllocationAfter(-1);
        EXPECT_EQ(Values(array), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(array.Capacity(), 8);
    }
    FbxElementArray array(FbxInt32ElementTraits);
    EXPECT_FALSE(array.Resize(-1));
    EXPECT_FALSE(array.MakeWithCount(-3));
}

}  // namespace
}  // namespace rezida
