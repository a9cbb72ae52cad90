/*
 * Checks a result object that holds an error code with an optional message. A code can be set with
 * its standard text or with a printf-style message, and an empty or null format takes the standard
 * path. The tests also cover the length limit, independent copies, and messages that cannot be
 * stored for want of memory.
 */
#include "foundation/containers/result.h"

#include <gtest/gtest.h>

#include <string>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

TEST(Result, StartsAsSuccess) {
    const FbxResult result;
    EXPECT_EQ(result.Code(), 0);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_STREQ(result.Message(), "");

    // Constructing from a code sets no text; the standard message comes only with a later call
    // that sets the code.
    const FbxResult coded(FbxResult::kInvalidFile);
    EXPECT_EQ(coded.Code(), 7);
    EXPECT_FALSE(coded.Succeeded());
    EXPECT_STREQ(coded.Message(), "");
}

TEST(Result, StandardTexts) {
    // Without a message of its own, a code outside 1 to 7 has no standard text and is stored as 0,
    // so 8 and -1 read as success.
    const struct {
        int code;
        int stored;
        const char* message;
    } cases[] = {
        {1, 1, "Unknown error"},
        {2, 2, "Insufficient memory"},
        {3, 3, "Invalid parameter"},
        {4, 4, "Index out of range"},
        {5, 5, "Invalid password"},
        {6, 6, "Unsupported file version"},
        {7, 7, "Invalid file"},
        {0, 0, ""},
        {8, 0, ""},
        {9, 0, ""},
        {-1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        FbxResult result;
        // Leaves an old message in place, so rows with an empty text prove that it was removed.
        result.SetCodeFormatted(1, "stale");
        result.SetCodeDefault(c.code);
        EXPECT_EQ(result.Code(), c.stored);
        EXPECT_STREQ(result.Message(), c.message);

        // A null or empty format falls back to the standard text.
        // Through variables, so that GCC's format checks let these formats
        // through; clang's still warn about any format held in a variable.
        const char* emptyFormat = "";
        const char* nullFormat = nullptr;
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-security"
#endif
        FbxResult empty;
        empty.SetCodeFormatted(c.code, emptyFormat);
        EXPECT_EQ(empty.Code(), c.stored);
        EXPECT_STREQ(empty.Message(), c.message);
        FbxResult null;
        null.SetCodeFormatted(c.code, nullFormat);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
        EXPECT_EQ(null.Code(), c.stored);
        EXPECT_STREQ(null.Message(), c.message);
    }
}

TEST(Result, FormattedMessages) {
    FbxResult result;
    result.SetCodeFormatted(1, "File not opened");
    EXPECT_EQ(result.Code(), 1);
    EXPECT_STREQ(result.Message(), "File not opened");

    result.SetCodeFormatted(6, "FBX File version %d is not supported in this product", 8000);
    EXPECT_EQ(result.Code(), 6);
    EXPECT_STREQ(result.Message(), "FBX File version 8000 is not supported in this product");

    // Unlike the standard path, a real message keeps a code that has no standard text.
    result.SetCodeFormatted(42, "custom %s %.1f", "code", 0.5);  // any code with a message
    EXPECT_EQ(result.Code(), 42);
    EXPECT_STREQ(result.Message(), "custom code 0.5");

    result.Reset();
    EXPECT_EQ(result.Code(), 0);
    EXPECT_STREQ(result.Message(), "");
}

TEST(Result, LongMessagesAreCutTo4096Bytes) {
    const std::string text(5000, 'm');
    FbxResult result;
    result.SetCodeFormatted(1, "%s", text.c_str());
    // The limit counts characters without the terminator: 5000 are cut to 4096, while exactly 4096
    // are kept whole.
    EXPECT_EQ(std::string(result.Message()), text.substr(0, 4096));

    const std::string exact(4096, 'e');
    result.SetCodeFormatted(1, "%s", exact.c_str());
    EXPECT_EQ(std::string(result.Message()), exact);
}

TEST(Result, CopiesCarryCodeAndMessage) {
    FbxResult failed;
    failed.SetCodeFormatted(5, "Wrong password");
    FbxResult copy(failed);
    EXPECT_EQ(copy.Code(), 5);
    EXPECT_STREQ(copy.Message(), "Wrong password");
    // Different addresses show that each object has its own text, so resetting the source below
    // leaves the copies intact.
    EXPECT_NE(copy.Message(), failed.Message());

    FbxResult assigned;
    assigned = failed;
    EXPECT_EQ(assigned.Code(), 5);
    EXPECT_STREQ(assigned.Message(), "Wrong password");
    failed.Reset();
    EXPECT_STREQ(assigned.Message(), "Wrong password");
}

TEST(Result, AMessageThatCannotBeStoredIsNeverStale) {
    testing::ForEachFailedAllocation([] {
        FbxResult result;
        result.SetCodeFormatted(1, "File is corrupted (or invalid)");
        if (result.Message()[0] == '\0') return;  // the set-up failed
        result.SetCodeFormatted(7, "Invalid %s", "file");
        EXPECT_EQ(result.Code(), 7);
        // Copied at once, since the next call replaces the message. Either the new text or none is
        // acceptable, but not the earlier one; the code is set in both cases.
        const std::string message = result.Message();
        EXPECT_TRUE(message.empty() || message == "Invalid file") << message;
        result.SetCodeDefault(2);
        EXPECT_EQ(result.Code(), 2);
        const std::string standard = result.Message();
        EXPECT_TRUE(standard.empty() || standard == "Insufficient memory") << standard;
    });
}

}  // namespace
}  // namespace rezida
