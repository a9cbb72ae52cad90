/*
 * Exercises the registry that gives each event type name a number, and the event classes that take
 * their id from it. Ids start at 2 and rise with each new name. Clearing forgets the names but not
 * how far the numbers have gone, so an id held from before cannot come to mean another name.
 */
#include "object/messages/event_type.h"

#include <gtest/gtest.h>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

TEST(EventTypeRegistry, NamesAreNumberedFromTwoInTheOrderOfFirstUse) {
    FbxEventTypeRegistry registry;
    EXPECT_EQ(registry.IdFor("FbxEventPreImport"), 2);
    EXPECT_EQ(registry.IdFor("FbxEventPostImport"), 3);
    EXPECT_EQ(registry.IdFor("FbxEventPreImport"), 2);
    EXPECT_EQ(registry.IdFor(""), 4);
    // A null name counts as the empty one and gets its id, not a new one.
    EXPECT_EQ(registry.IdFor(nullptr), 4);
    EXPECT_EQ(registry.IdFor("fbxeventpreimport"), 5);  // byte-wise
    EXPECT_EQ(registry.Count(), 4);

    // A cleared registry never gives an old id to a new name.
    registry.Clear();
    EXPECT_EQ(registry.Count(), 0);
    // Four names used the ids 2 to 5, so the next new name gets 6 although the count is back at 0.
    EXPECT_EQ(registry.IdFor("FbxEventPostExport"), 6);
}

TEST(EventTypeRegistry, ANameThatCannotBeStoredUsesUpNoId) {
    testing::ForEachFailedAllocation([] {
        FbxEventTypeRegistry registry;
        const int first = registry.IdFor("First");
        // Turns the forced failure off, so that the second name below can be stored whatever
        // happened to the first.
        testing::CountingHooks::FailAllocationAfter(-1);
        if (first == 0) {
            EXPECT_EQ(registry.Count(), 0);
            // An id of 0 reports that the name could not be stored. The next name then gets 2, the
            // first number, which shows that the failed try left no gap.
            EXPECT_EQ(registry.IdFor("Second"), 2);
        } else {
            EXPECT_EQ(first, 2);
        }
    });
}

// The class passes itself to the base template and supplies only its name; the type id and name
// are then available through the base record.
struct PreImport : FbxTypedEvent<PreImport> {
    static constexpr const char* kTypeName = "FbxEventPreImport";
};
struct PostImport : FbxTypedEvent<PostImport> {
    static constexpr const char* kTypeName = "FbxEventPostImport";
};

TEST(EventTypeRegistry, EventClassesKeepTheIdOfTheirName) {
    const PreImport pre;
    const PostImport post;
    const FbxEventRecord& record = pre;
    EXPECT_STREQ(record.TypeName(), "FbxEventPreImport");
    EXPECT_EQ(record.TypeId(), FbxEventRecord::TypeIdForName("FbxEventPreImport"));
    EXPECT_EQ(record.TypeId(), PreImport::StaticTypeId());
    EXPECT_GE(record.TypeId(), 2);
    EXPECT_NE(post.TypeId(), pre.TypeId());
    EXPECT_EQ(FbxEventRecord::TypeIdForName("FbxEventPostImport"), post.TypeId());
    // The process-wide names are kept for good; the test gives back their
    // memory. The classes then ask again, and no old id comes back.
    const int before = pre.TypeId();
    FbxEventTypeRegistry::Global().Clear();
    // The same object is asked again and must follow the registry, not return the number it had
    // before the clearing. An id kept by a caller is therefore out of date after Clear.
    EXPECT_EQ(pre.TypeId(), FbxEventRecord::TypeIdForName("FbxEventPreImport"));
    EXPECT_GT(pre.TypeId(), before);
    // Asking again stored a name again, so the registry has to be cleared a second time to give
    // that memory back.
    FbxEventTypeRegistry::Global().Clear();
}

}  // namespace
}  // namespace rezida
