/*
 * Pins down how messages store their attributes, how values are coded as base64, and how log
 * records turn into text. An FbxMessage keeps named values that can be read back as text, bytes or
 * numbers; FbxLogMsg adds the raw text and identifier, a display name looked up by class text, and
 * FormatText, which translates, fills in placeholders and cuts to the buffer. Messages are held in
 * unique_ptr types that call Release. Tests that need display names use the LogKinds fixture,
 * which registers the standard kinds and removes them again, while the others run without that
 * map. Some bodies are repeated under failing allocations.
 */
#include "object/messages/message.h"

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "foundation/containers/result.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/base64.h"
#include "object/messages/localized_table.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

// Gives messages back through Release instead of delete. One deleter serves both holders because
// an FbxLogMsg pointer converts to FbxMessage.
struct ReleaseMessage {
    void operator()(FbxMessage* message) const {
        if (message != nullptr) message->Release();
    }
};
using MessageHolder = std::unique_ptr<FbxMessage, ReleaseMessage>;
using RecordHolder = std::unique_ptr<FbxLogMsg, ReleaseMessage>;

// The kind map exists while an object manager lives; these tests stand in
// for the manager.
class LogKinds : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FbxLogMsg::RegisterStandardKinds()); }
    void TearDown() override { FbxLogMsg::UnregisterStandardKinds(); }
};

// Returns "<absent>" when the read fails, so that a missing attribute differs from one that holds
// an empty text.
std::string AttributeText(const FbxMessage& message, const char* name) {
    FbxCharString text;
    if (!message.GetAttributeText(name, text)) return "<absent>";
    return text.Text();
}

TEST(FbxMessage, AttributesKeepTheirFirstValue) {
    MessageHolder message(FbxMessage::Create("Custom:Kind"));
    ASSERT_NE(message, nullptr);
    // The text given to Create is stored as an ordinary attribute, whereas ClassName names the C++
    // type and does not depend on it.
    EXPECT_EQ(AttributeText(*message, FbxMessage::kClassAttribute), "Custom:Kind");
    EXPECT_STREQ(message->ClassName(), "FbxMessage");

    EXPECT_TRUE(message->SetAttributeText("Name", "first"));
    // Setting a name again reports success yet changes nothing, so true does not mean that the new
    // value was stored.
    EXPECT_TRUE(message->SetAttributeText("Name", "second"));
    EXPECT_EQ(AttributeText(*message, "Name"), "first");
    // A null text is stored as an empty one and the attribute then exists; a null name is refused.
    EXPECT_TRUE(message->SetAttributeText("Empty", nullptr));
    EXPECT_EQ(AttributeText(*message, "Empty"), "");
    EXPECT_EQ(AttributeText(*message, "Missing"), "<absent>");
    EXPECT_FALSE(message->SetAttributeText(nullptr, "x"));
}

TEST(FbxMessage, BytesComeBackInANewBlock) {
    MessageHolder message(FbxMessage::Create("Custom"));
    ASSERT_NE(message, nullptr);
    const double number = -2.5;
    // Zero bytes at both ends show that the length comes from the count and not from a terminator.
    const unsigned char raw[] = {0x00, 0xff, 0x10, 0x00};
    ASSERT_TRUE(message->SetAttributeBytes("Number", &number, sizeof number));
    ASSERT_TRUE(message->SetAttributeBytes("Raw", raw, sizeof raw));
    ASSERT_TRUE(message->SetAttributeBytes("None", nullptr, 0));
    // Null is accepted only with a count of 0, as in the line before; a null block of 3 bytes and
    // a negative count are both refused.
    EXPECT_FALSE(message->SetAttributeBytes("Bad", nullptr, 3));
    EXPECT_FALSE(message->SetAttributeBytes("Bad", raw, -1));

    void* bytes = nullptr;
    int count = 0;
    ASSERT_TRUE(message->GetAttributeBytes("Number", bytes, count));
    ASSERT_EQ(count, 8);
    double back = 0;
    std::memcpy(&back, bytes, sizeof back);
    EXPECT_EQ(back, number);
    // The block belongs to the caller and must go back through the memory hooks. It is released
    // here because the next read overwrites the pointer.
    FbxMemoryHooks::Release(bytes);

    ASSERT_TRUE(message->GetAttributeBytes("Raw", bytes, count));
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::memcmp(bytes, raw, sizeof raw), 0);
    FbxMemoryHooks::Release(bytes);
    // A value that is not a text reads up to its first zero byte.
    EXPECT_EQ(AttributeText(*message, "Raw"), "");

    // An attribute without bytes is still found: the call succeeds with a null block and a count
    // of 0, so there is nothing to release.
    ASSERT_TRUE(message->GetAttributeBytes("None", bytes, count));
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(message->GetAttributeBytes("Missing", bytes, count));
}

TEST(FbxMessage, NumbersAndBooleansAreReadFromTheText) {
    MessageHolder message(FbxMessage::Create("Custom"));
    ASSERT_NE(message, nullptr);
    ASSERT_TRUE(message->SetAttributeText("Count", "42 items"));
    ASSERT_TRUE(message->SetAttributeText("Ratio", "2.5"));
    ASSERT_TRUE(message->SetAttributeText("Yes", "true"));
    ASSERT_TRUE(message->SetAttributeText("Capital", "True"));
    std::int32_t count = 0;
    double ratio = 0;
    bool flag = false;
    EXPECT_TRUE(message->GetAttributeInt("Count", count));
    // Reading stops at the first character that is not part of the number, so "42 items" gives 42.
    EXPECT_EQ(count, 42);
    EXPECT_TRUE(message->GetAttributeNumber("Ratio", ratio));
    EXPECT_EQ(ratio, 2.5);
    EXPECT_TRUE(message->GetAttributeBool("Yes", flag));
    EXPECT_TRUE(flag);
    // The return value says only that the attribute exists. "True" is not the lowercase "true", so
    // flag, still true from the read before, is set to false.
    EXPECT_TRUE(message->GetAttributeBool("Capital", flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(message->GetAttributeInt("Missing", count));
    // A failed read leaves the caller's variable as it was.
    EXPECT_EQ(count, 42);
    // An int stored as its 4 bytes is not a text of digits.
    const std::int32_t raw = 7;
    ASSERT_TRUE(message->SetAttributeBytes("Raw", &raw, sizeof raw));
    EXPECT_TRUE(message->GetAttributeInt("Raw", count));
    // The bytes are 07 00 00 00, so the text is one control character with no digits. The read
    // succeeds and gives 0, not 7.
    EXPECT_EQ(count, 0);
}

// Values travel as the base64 text of their raw (little-endian) bytes.
TEST(FbxMessage, ValueCodecsEncodeRawBytesAsBase64) {
    // The bytes 01 00 00 00 make "AQAAAA==". In the next line -2 is FE FF FF FF, which makes
    // "/v///w==".
    EXPECT_EQ(FbxMessage::EncodeInt(1), "AQAAAA==");
    EXPECT_EQ(FbxMessage::EncodeInt(-2), "/v///w==");
    EXPECT_EQ(FbxMessage::EncodeByte(200), "yA==");
    // 1.0 is stored as six zero bytes followed by F0 3F; 8 bytes make 12 characters with one "=".
    EXPECT_EQ(FbxMessage::EncodeNumber(1.0), "AAAAAAAA8D8=");

    std::int32_t integer = 0;
    EXPECT_TRUE(FbxMessage::DecodeInt("/v///w==", integer));
    EXPECT_EQ(integer, -2);
    std::uint8_t byte = 0;
    EXPECT_TRUE(FbxMessage::DecodeByte(FbxMessage::EncodeByte(200).Text(), byte));
    EXPECT_EQ(byte, 200);
    std::uintptr_t pointer = 0;
    const std::uintptr_t address = 0x12345678u;
    FbxCharString text;
    // Encoded directly from the variable, so the text has the pointer width of the platform that
    // runs the test.
    ASSERT_GT(FbxBase64::EncodeToString(&address, sizeof address, text), 0);
    EXPECT_TRUE(FbxMessage::DecodePointer(text.Text(), pointer));
    EXPECT_EQ(pointer, address);

    // A text of another size, or not base64, leaves the value alone.
    struct Refused {
        const char* text;
    } const refused[] = {{"yA=="}, {"AAAAAAAA8D8="}, {"AQAAAA"}, {"AQ*AAA=="}, {""}, {nullptr}};
    for (const Refused& c : refused) {
        // Set again before each case, so that a refused text that still wrote a value would show.
        // The cases are 1 byte, 8 bytes, lost padding, a character outside the alphabet, an empty
        // text and null.
        integer = 7;
        EXPECT_FALSE(FbxMessage::DecodeInt(c.text, integer)) << (c.text ? c.text : "null");
        EXPECT_EQ(integer, 7);
    }
    EXPECT_FALSE(FbxMessage::DecodeByte("AQAAAA==", byte));
    EXPECT_FALSE(FbxMessage::DecodePointer("AQAAAA==", pointer));

    // Any bytes: a text attribute's value is its text with the ending zero.
    void* bytes = nullptr;
    int count = -1;
    // "aGkA" decodes to 68 69 00, which is "hi" and its terminator; hence the count of 3.
    ASSERT_TRUE(FbxMessage::DecodeBytes("aGkA", bytes, count));
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(static_cast<const char*>(bytes), "hi");
    FbxMemoryHooks::Release(bytes);
    // An empty text is valid here and means no bytes, although DecodeInt refuses it for having the
    // wrong size.
    EXPECT_TRUE(FbxMessage::DecodeBytes("", bytes, count));
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(count, 0);
    // Refused because three characters are not a whole group of four; the next text has a
    // character that is not base64. Neither call may leave a block behind, as the check on bytes
    // shows.
    EXPECT_FALSE(FbxMessage::DecodeBytes("aGk", bytes, count));
    EXPECT_FALSE(FbxMessage::DecodeBytes("a?kA", bytes, count));
    EXPECT_FALSE(FbxMessage::DecodeBytes(nullptr, bytes, count));
    EXPECT_EQ(bytes, nullptr);

    testing::ForEachFailedAllocation([] {
        void* block = nullptr;
        int size = 0;
        // With allocations failing, the decode may fail but may not succeed with fewer than the 6
        // bytes that these 8 characters hold. Only a success hands over a block to release.
        if (FbxMessage::DecodeBytes("AAECAwQF", block, size)) {
            EXPECT_EQ(size, 6);
            FbxMemoryHooks::Release(block);
        }
        const FbxCharString encoded = FbxMessage::EncodeNumber(0.5);
        // The encoder has no error result; running out of memory shows as a blank text, never as a
        // shortened one.
        EXPECT_TRUE(encoded.IsBlank() || encoded.EqualsText("AAAAAAAA4D8="));
    });
}

TEST(FbxMessage, IsOfClassMatchesTheWholeTextOrOnePart) {
    MessageHolder message(FbxMessage::Create("FbxLogMsg:Warning"));
    ASSERT_NE(message, nullptr);
    // Parts are separated by the colon and compared whole: "Warn" is only the start of a part,
    // "LogMsg" only the end of one, and "FbxLogMsg:" with its colon equals neither a part nor the
    // full text.
    const struct {
        const char* name;
        bool matches;
    } cases[] = {
        {"FbxLogMsg:Warning", true}, {"FbxLogMsg", true}, {"Warning", true},
        {"Warn", false},             {"LogMsg", false},   {"", false},
        {"FbxLogMsg:", false},       {nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(message->IsOfClass(c.name), c.matches) << (c.name ? c.name : "null");
    }
}

TEST(FbxMessage, TimestampHasTheDateAndTimeForm) {
    // Room for 19 characters and the ending zero.
    char buffer[20];
    ASSERT_EQ(FbxMessage::TimestampText(buffer, sizeof buffer), buffer);
    const std::string text = buffer;
    ASSERT_EQ(text.size(), 19u) << text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Maps each position of "yyyy-mm-dd hh:mm:ss" to its separator, with '#' standing for a
        // digit. Only the form is checked, since the clock cannot be predicted.
        const char expected = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '#';
        if (expected == '#') {
            EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << text;
        } else {
            EXPECT_EQ(text[i], expected) << text;
        }
    }
}

TEST_F(LogKinds, MakersSetClassTextRawTextAndIdentifier) {
    using Maker = FbxLogMsg* (*)(const char*, const char*);
    // The last four makers set a class text for which the standard kinds hold no display name, so
    // their records show as "LOG".
    const struct {
        Maker make;
        const char* classText;
        const char* kind;
    } cases[] = {
        {&FbxLogMsg::MakeDebug, "FbxLogMsg:Debug", "DEBUG"},
        {&FbxLogMsg::MakeInfo, "FbxLogMsg:Info", "INFO"},
        {&FbxLogMsg::MakeWarning, "FbxLogMsg:Warning", "WARNING"},
        {&FbxLogMsg::MakeFatal, "FbxLogMsg:Fatal", "FATAL"},
        {&FbxLogMsg::MakeError, "FbxLogMsg:Error", "ERROR"},
        {&FbxLogMsg::MakeProgress, "FbxLogMsg:Progress", "PROGRESS"},
        {&FbxLogMsg::MakeBeginOp, "FbxLogMsg:BeginOp", "BEGIN-OP"},
        {&FbxLogMsg::MakeEndOp, "FbxLogMsg:EndOp", "END-OP"},
        {&FbxLogMsg::MakeJournal, "FbxLogMsg:Journal", "JOURNAL"},
        {&FbxLogMsg::MakeRendererCrash, "FbxLogMsg:FbxOOPRendererCrash", "LOG"},
        {&FbxLogMsg::MakeInsufficientDisk, "FbxLogMsg:InsufficientDisk", "LOG"},
        {&FbxLogMsg::MakeInsufficientMemory, "FbxLogMsg:InsufficientMemory", "LOG"},
        {&FbxLogMsg::MakeInvalidImages, "FbxLogMsg:InvalidImages", "LOG"},
    };
    for (const auto& c : cases) {
        RecordHolder record(c.make("some text", "SOME_ID"));
        ASSERT_NE(record, nullptr) << c.classText;
        EXPECT_STREQ(record->ClassName(), "FbxLogMsg");
        EXPECT_EQ(record->ClassText(), c.classText);
        EXPECT_EQ(AttributeText(*record, FbxLogMsg::kRawMessageAttribute), "some text");
        EXPECT_EQ(AttributeText(*record, FbxLogMsg::kIdAttribute), "SOME_ID");
        EXPECT_STREQ(record->KindName(), c.kind) << c.classText;
    }

    // Kept out of the table because this maker takes an extra number. Its null identifier is
    // stored as an empty text, so the attribute is present.
    RecordHolder plugin(FbxLogMsg::MakePluginError("plug-in failed", 42, nullptr));
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->ClassText(), "FbxLogMsg:PluginError");
    EXPECT_STREQ(plugin->KindName(), "LOG");
    EXPECT_EQ(AttributeText(*plugin, FbxLogMsg::kIdAttribute), "");

    FbxResult result;
    result.SetCodeDefault(FbxResult::kInvalidFile);
    RecordHolder fromResult(FbxLogMsg::MakeErrorFromResult(result, "ID"));
    ASSERT_NE(fromResult, nullptr);
    EXPECT_EQ(AttributeText(*fromResult, FbxLogMsg::kRawMessageAttribute), result.Message());

    // Create sets the class text but no raw message, unlike the makers. HasAttribute is used
    // because it tells a missing text from an empty one.
    RecordHolder bare(FbxLogMsg::Create("FbxLogMsg"));
    ASSERT_NE(bare, nullptr);
    EXPECT_STREQ(bare->KindName(), "LOG");
    EXPECT_FALSE(bare->HasAttribute(FbxLogMsg::kRawMessageAttribute));
}

TEST_F(LogKinds, KindsCanBeAddedRenamedAndRemoved) {
    RecordHolder record(FbxLogMsg::Create("FbxLogMsg:Custom"));
    ASSERT_NE(record, nullptr);
    // The record is made before its kind is registered, and its name follows every later change.
    // KindName therefore looks the name up on each call; nothing is fixed at creation.
    EXPECT_STREQ(record->KindName(), "LOG");
    ASSERT_TRUE(FbxLogMsg::RegisterKind("FbxLogMsg:Custom", "CUSTOM"));
    EXPECT_STREQ(record->KindName(), "CUSTOM");
    ASSERT_TRUE(FbxLogMsg::RegisterKind("FbxLogMsg:Custom", "RENAMED"));
    EXPECT_STREQ(record->KindName(), "RENAMED");
    FbxLogMsg::UnregisterKind("FbxLogMsg:Custom");
    EXPECT_STREQ(record->KindName(), "LOG");
}

TEST_F(LogKinds, StandardKindsCanBeRenamedRemovedAndRegisteredAgain) {
    RecordHolder warning(FbxLogMsg::Create("FbxLogMsg:Warning"));
    RecordHolder error(FbxLogMsg::Create("FbxLogMsg:Error"));
    ASSERT_NE(warning, nullptr);
    ASSERT_NE(error, nullptr);
    struct Step {
        const char* displayName;  // null: the kind is unregistered
        const char* warning;
    };
    // Renames a standard kind and restores its name, then removes it and adds it back under each
    // name in turn, so that both names are met after a rename as well as after a removal.
    const Step steps[] = {
        {"CAUTION", "CAUTION"}, {"WARNING", "WARNING"}, {nullptr, "LOG"},
        {"WARNING", "WARNING"}, {"CAUTION", "CAUTION"}, {nullptr, "LOG"},
    };
    for (const Step& step : steps) {
        if (step.displayName != nullptr) {
            ASSERT_TRUE(FbxLogMsg::RegisterKind("FbxLogMsg:Warning", step.displayName));
        } else {
            FbxLogMsg::UnregisterKind("FbxLogMsg:Warning");
        }
        EXPECT_STREQ(warning->KindName(), step.warning)
            << (step.displayName != nullptr ? step.displayName : "(removed)");
        // Changes to the warning kind must not touch its neighbours.
        EXPECT_STREQ(error->KindName(), "ERROR");
    }
    // A standard kind that carries another name at that moment is removed with the rest, and
    // registering the standard kinds again brings back "WARNING" instead of "CAUTION".
    ASSERT_TRUE(FbxLogMsg::RegisterKind("FbxLogMsg:Warning", "CAUTION"));
    FbxLogMsg::UnregisterStandardKinds();
    EXPECT_STREQ(warning->KindName(), "LOG");
    EXPECT_STREQ(error->KindName(), "LOG");
    ASSERT_TRUE(FbxLogMsg::RegisterStandardKinds());
    EXPECT_STREQ(warning->KindName(), "WARNING");
}

// Uses TEST and not the fixture, so no kinds are registered; even an error record then falls back
// to "LOG".
TEST(FbxLogMsg, WithoutTheKindMapEveryRecordIsALog) {
    RecordHolder record(FbxLogMsg::MakeError("text", nullptr));
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->KindName(), "LOG");
}

std::string Format(const FbxLogMsg& record, int maxBytes, const FbxLocalizedTable* table,
                   bool* whole = nullptr) {
    // Filled with '?' instead of zeros so that a missing terminator would show up as question
    // marks in the returned text. maxBytes includes the ending zero.
    std::string buffer(static_cast<std::size_t>(maxBytes), '?');
    const bool fitted = record.FormatText(buffer.data(), maxBytes, table);
    if (whole != nullptr) *whole = fitted;
    return buffer.c_str();
}

TEST(FbxLogMsg, FormatExpandsPlaceholders) {
    // A known name is replaced; an unknown, empty or unclosed one stays with its braces. A
    // backslash is dropped only in front of an opening brace, which then stands for itself, and is
    // kept everywhere else.
    const struct {
        const char* raw;
        const char* expected;
    } cases[] = {
        {"{Count} items", "3 items"},
        {"{Missing} items", "{Missing} items"},
        {"\\{Count} items", "{Count} items"},
        {"a \\ b", "a \\ b"},
        {"open { without close", "open { without close"},
        {"{Count}{Name}", "3Ada"},
        {"{}", "{}"},
        {"{Count", "{Count"},
        {"{{Count}", "{{Count}"},
        {"trailing \\", "trailing \\"},
    };
    for (const auto& c : cases) {
        RecordHolder record(FbxLogMsg::MakeInfo(c.raw, nullptr));
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(record->SetAttributeText("Count", "3"));
        ASSERT_TRUE(record->SetAttributeText("Name", "Ada"));
        bool whole = false;
        EXPECT_EQ(Format(*record, 64, nullptr, &whole), c.expected) << c.raw;
        EXPECT_TRUE(whole) << c.raw;
    }
}

TEST(FbxLogMsg, FormatCutsToTheBufferAndReportsIt) {
    RecordHolder record(FbxLogMsg::MakeInfo("0123456789", nullptr));
    ASSERT_NE(record, nullptr);
    bool whole = true;
    // Five bytes hold four characters and the zero. Eleven are just enough for all ten digits, and
    // one leaves room for the zero alone.
    EXPECT_EQ(Format(*record, 5, nullptr, &whole), "0123");
    EXPECT_FALSE(whole);
    EXPECT_EQ(Format(*record, 11, nullptr, &whole), "0123456789");
    EXPECT_TRUE(whole);
    EXPECT_EQ(Format(*record, 1, nullptr, &whole), "");
    EXPECT_FALSE(whole);

    // Inserted values count like every other byte.
    RecordHolder inserted(FbxLogMsg::MakeInfo("ab{Long}", nullptr));
    ASSERT_NE(inserted, nullptr);
    ASSERT_TRUE(inserted->SetAttributeText("Long", "cdefgh"));
    // The full text would be "abcdefgh", so the cut falls inside the inserted value: five
    // characters and the zero fill the 6 bytes.
    EXPECT_EQ(Format(*inserted, 6, nullptr, &whole), "abcde");
    EXPECT_FALSE(whole);

    char buffer[4] = "xyz";
    EXPECT_FALSE(record->FormatText(nullptr, 10, nullptr));
    // With a size of 0 there is no room even for a terminator, so the buffer must stay untouched.
    EXPECT_FALSE(record->FormatText(buffer, 0, nullptr));
    EXPECT_STREQ(buffer, "xyz");
}

TEST(FbxLogMsg, FormatNeedsARawText) {
    RecordHolder empty(FbxLogMsg::MakeInfo("", "ID"));
    RecordHolder bare(FbxLogMsg::Create("FbxLogMsg:Info"));
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(bare, nullptr);
    // Starts as true so that the false result is seen to come from FormatText. An empty raw text
    // counts as none, and the identifier is no substitute without a table.
    bool whole = true;
    EXPECT_EQ(Format(*empty, 16, nullptr, &whole), "");
    EXPECT_FALSE(whole);
    EXPECT_EQ(Format(*bare, 16, nullptr, &whole), "");
    EXPECT_FALSE(whole);
}

TEST(FbxLogMsg, FormatTranslatesThroughATable) {
    struct DestroyTable {
        void operator()(FbxLocalizedTable* table) const { FbxLocalizedTable::Destroy(table); }
    };
    std::unique_ptr<FbxLocalizedTable, DestroyTable> table(FbxLocalizedTable::Create("fr"));
    ASSERT_NE(table, nullptr);
    // The arguments are identifier, source text and translation. This entry can be found only by
    // identifier, the next two only by their source text.
    ASSERT_TRUE(table->AddEntry("GREETING", "", "Bonjour {Who}"));
    ASSERT_TRUE(table->AddEntry("", "Goodbye {Who}", "Au revoir {Who}"));
    // Translates an inserted value, not a message: "Hello {Who}" becomes "Bonjour {Who}" through
    // GREETING, and then "world" goes in as "monde".
    ASSERT_TRUE(table->AddEntry("", "world", "monde"));

    const struct {
        const char* raw;
        const char* id;
        const char* expected;
    } cases[] = {
        {"Hello {Who}", "GREETING", "Bonjour monde"},  // by identifier
        {"Goodbye {Who}", "UNKNOWN", "Au revoir monde"},  // by raw text
        {"Untranslated {Who}", nullptr, "Untranslated monde"},
    };
    for (const auto& c : cases) {
        RecordHolder record(FbxLogMsg::MakeInfo(c.raw, c.id));
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(record->SetAttributeText("Who", "world"));
        EXPECT_EQ(Format(*record, 64, table.get()), c.expected) << c.raw;
        // Without a table nothing is translated.
        EXPECT_EQ(Format(*record, 64, nullptr).substr(0, 3), std::string(c.raw).substr(0, 3));
    }
}

TEST(FbxLogMsg, EveryFailedAllocationGivesNullOrAWholeRecord) {
    testing::ForEachFailedAllocation([] {
        RecordHolder record(FbxLogMsg::MakeWarning("text", "ID"));
        testing::CountingHooks::FailAllocationAfter(-1);  // the checks allocate too
        // Null is an accepted outcome when an allocation fails. A record that does come back must
        // have its class, text and identifier, never just some of them.
        if (record == nullptr) return;
        EXPECT_EQ(AttributeText(*record, FbxMessage::kClassAttribute), "FbxLogMsg:Warning");
        EXPECT_EQ(AttributeText(*record, FbxLogMsg::kRawMessageAttribute), "text");
        EXPECT_EQ(AttributeText(*record, FbxLogMsg::kIdAttribute), "ID");
    });
    testing::ForEachFailedAllocation([] {
        // A failed registration leaves the kinds that were made; all are
        // removed again.
        FbxLogMsg::RegisterStandardKinds();
        // Has to cope with a partly filled map, and clears it so that the next round starts
        // without kinds.
        FbxLogMsg::UnregisterStandardKinds();
    });
}

}  // namespace
}  // namespace rezida
