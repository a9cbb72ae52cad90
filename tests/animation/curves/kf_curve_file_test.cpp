/*
 * Checks how a KFCurve is read from and written to FBX files, in text and in binary, with the keys
 * as arrays (key versions 4007 and 4008) or as one list (4005). Reading tests build the text of
 * one block in AsciiCurveFile, let Enter leave the codec inside it and then call ReadFromBlock or
 * ReadKeyCurve. Writing tests go through Writer, and RoundTrip reads its bytes back. Key
 * attributes are records in a store shared by the curves, so several tests compare attribute
 * pointers or count live records. The last two tests cut or overwrite the data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/curves/kf_curve.h"
#include "animation/curves/kf_curve_stores.h"
#include "curve_test_support.h"
#include "fileio/codec/file_codec.h"
#include "fileio/codec/vector_stream.h"
#include "foundation/containers/result.h"

namespace rezida {
namespace {

using testing::CurveOf;
using testing::CurvePtr;
using testing::CurveTest;
using testing::kLinear;
using testing::kUserCubic;
using testing::ListenerLog;
using testing::NewCurve;
using testing::Record;
using testing::Sec;

using KeyCurveFileTest = CurveTest;
using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t kDefaultFlags = 0x2108;
// Weights 3333 and 3333 in one data word: 0x0D050D05.
constexpr std::uint32_t kDefaultWeights = 218434821;

// An ASCII file holding one "Curve" block; the codec is left inside it.
struct AsciiCurveFile {
    // The bodies end with a newline of their own, which keeps the closing brace on its own line.
    // Members are initialised in the order of their declaration, so text has to stay above bytes,
    // which is filled from it.
    explicit AsciiCurveFile(const std::string& body, const char* version = "7.4.0")
        : text(std::string("; FBX ") + version + " project file\nCurve: {\n" + body + "}\n"),
          bytes(text.begin(), text.end()) {}

    // Stops at the first step that fails, so the codec is inside the block only after a true
    // result. The "Curve" field has to be found before BeginBlock can go into its braces.
    bool Enter() {
        codec.SetFbx7Mode(true);
        return codec.OpenMemoryForRead(bytes.data(), bytes.size()) && codec.BeginField("Curve") &&
               codec.BeginBlock();
    }

    std::string text;
    Bytes bytes;
    // Declared before the codec, which takes its address when it is built. Destruction runs in
    // reverse order, so the codec goes before status and bytes.
    FbxResult status;
    FbxFileCodec codec{&status};
};

std::string Ticks(double seconds) { return std::to_string(Sec(seconds).Ticks()); }

// Body for three keys at 0, 1 and 2 s with the values 1, 2 and 3, and two attributes. The words
// are four per attribute, eight in all. The runs say how many keys in a row take each attribute:
// "2,1" gives the first to keys 0 and 1 and the second to key 2.
std::string ArrayForm(const std::string& keyVer, const std::string& flags,
                      const std::string& words, const std::string& runs) {
    return "Default: 0\nKeyVer: " + keyVer + "\nKeyTime: *3 {\na: 0," + Ticks(1) + "," + Ticks(2) +
           "\n}\nKeyValueFloat: *3 {\na: 1,2,3\n}\nKeyAttrFlags: *2 {\na: " + flags +
           "\n}\nKeyAttrDataFloat: *8 {\na: " + words + "\n}\nKeyAttrRefCount: *2 {\na: " + runs +
           "\n}\n";
}

// A key has to be later than those before it, so the values left are 1, 3 and 5. The run of 5
// counts the keys as they stand in the file, not the three that remain.
TEST_F(KeyCurveFileTest, KeysNotAfterTheOnesBeforeThemAreDropped) {
    // Times 0, 0, 2, 1, 3 s: the second and fourth keys go.
    AsciiCurveFile file("Default: 0\nKeyVer: 4008\nKeyTime: *5 {\na: 0,0," + Ticks(2) + "," +
                        Ticks(1) + "," + Ticks(3) +
                        "\n}\nKeyValueFloat: *5 {\na: 1,2,3,4,5\n}\nKeyAttrFlags: *1 {\na: 8456"
                        "\n}\nKeyAttrDataFloat: *4 {\na: 0,0,218434821,0\n}\n"
                        "KeyAttrRefCount: *1 {\na: 5\n}\n");
    ASSERT_TRUE(file.Enter()) << file.status.Message();
    CurvePtr curve = NewCurve();
    // The first flag asks for the default value alone, the second for the colour as well; here
    // neither is wanted.
    ASSERT_TRUE(curve->ReadFromBlock(file.codec, false, false));
    ASSERT_EQ(curve->KeyCount(), 3);
    EXPECT_EQ(curve->KeyTime(0), Sec(0));
    EXPECT_EQ(curve->KeyValue(0), 1.0f);
    EXPECT_EQ(curve->KeyTime(1), Sec(2));
    EXPECT_EQ(curve->KeyValue(1), 3.0f);
    EXPECT_EQ(curve->KeyTime(2), Sec(3));
    EXPECT_TRUE(curve->IsStorageConsistent());
}

// The runs 2,1 make keys 0 and 1 point to one record, which counts two references. The flags 8456
// with the words 0,0,218434821,0 match the default attribute exactly, so key 2 has to get the
// default's own record and not a new one with equal content.
TEST_F(KeyCurveFileTest, ArrayFormSharesAttributesByRuns) {
    // Attribute 0: user slope 2.0 (bits 1073741824); attribute 1: the default.
    AsciiCurveFile file(ArrayForm("4008", "1032,8456",
                                  "1073741824,0,218434821,0,0,0,218434821,0", "2,1"));
    ASSERT_TRUE(file.Enter()) << file.status.Message();
    CurvePtr curve = NewCurve();
    ASSERT_TRUE(curve->ReadFromBlock(file.codec, false, false));
    ASSERT_EQ(curve->KeyCount(), 3);
    EXPECT_EQ(curve->KeyTime(1), Sec(1));
    EXPECT_EQ(curve->KeyValue(2), 3.0f);
    EXPECT_EQ(curve->KeyAttribute(0), curve->KeyAttribute(1));
    EXPECT_EQ(curve->KeyAttribute(0)->referenceCount, 2);
    EXPECT_EQ(curve->KeyFlags(0), 0x408u);
    EXPECT_EQ(curve->KeyAttribute(0)->FloatWord(0), 2.0f);
    EXPECT_EQ(curve->KeyAttribute(0)->Half(2, 0), 3333);
    EXPECT_EQ(curve->KeyAttribute(0)->Half(2, 1), 3333);
    const KFCurveKeyAttr* standard = KFCurveKeyAttrStore::Instance()->DefaultAttribute();
    EXPECT_EQ(curve->KeyAttribute(2), standard);
    EXPECT_EQ(standard->flags, kDefaultFlags) << "reading never changes the default";
    EXPECT_EQ(standard->words[2], kDefaultWeights);
    EXPECT_EQ(curve->CurveFlags() & KFCurve::SendAtOnce, KFCurve::SendAtOnce);
}

// Under 4007 the text 2 is the number 2.0 itself; under 4008 the same value is spelled as its
// bits, 1073741824. The runs 1,2 give the second attribute to keys 1 and 2. It has the default's
// flags but different words, so it must not be taken for the default record.
TEST_F(KeyCurveFileTest, Version4007HoldsAsciiDataWordsAsFloats) {
    AsciiCurveFile file(ArrayForm("4007", "1032,8456", "2,0,0,0,0,0,0,0", "1,2"));
    ASSERT_TRUE(file.Enter());
    CurvePtr curve = NewCurve();
    ASSERT_TRUE(curve->ReadFromBlock(file.codec, false, false));
    ASSERT_EQ(curve->KeyCount(), 3);
    EXPECT_EQ(curve->KeyAttribute(0)->FloatWord(0), 2.0f);
    EXPECT_EQ(curve->KeyAttribute(1), curve->KeyAttribute(2));
    EXPECT_EQ(curve->KeyFlags(2), kDefaultFlags);
    EXPECT_EQ(curve->KeyAttribute(1)->words[2], 0u) << "not the default: its weights are 0";
}

// When both arrays are there the floats win, 8 and not 6.25. When one float is given for two keys,
// the second key reads 0 and not the curve's default, which is 3 here and would show.
TEST_F(KeyCurveFileTest, ValuesComeFromFloatsBeforeDoubles) {
    struct Case {
        const char* arrays;
        float second;
    };
    const Case cases[] = {
        {"KeyValueDouble: *2 {\na: 4.5,6.25\n}\n", 6.25f},
        {"KeyValueDouble: *2 {\na: 4.5,6.25\n}\nKeyValueFloat: *2 {\na: 7,8\n}\n", 8.0f},
        {"KeyValueFloat: *1 {\na: 7\n}\n", 0.0f},  // a short array leaves the rest
    };
    for (const Case& c : cases) {
        AsciiCurveFile file("Default: 3\nKeyVer: 4008\nKeyTime: *2 {\na: 0," + Ticks(1) + "\n}\n" +
                            c.arrays + "KeyAttrFlags: *1 {\na: 4\n}\nKeyAttrRefCount: *1 {\na: 2\n}\n");
        ASSERT_TRUE(file.Enter());
        CurvePtr curve = NewCurve();
        ASSERT_TRUE(curve->ReadFromBlock(file.codec, false, false));
        ASSERT_EQ(curve->KeyCount(), 2);
        EXPECT_EQ(curve->KeyValue(1), c.second) << c.arrays;
        EXPECT_EQ(curve->DefaultValue(), 3.0f);
    }
}

// The letter "R" gives repetition and "K" keeps the slope, each with its own count. The second
// file has the same two blocks after an empty time array, and with no keys the reader leaves the
// extrapolation at constant.
TEST_F(KeyCurveFileTest, ExtrapolationIsReadWithTheKeysOnly) {
    const std::string extrapolation =
        "Pre-Extrapolation:  {\nType: \"R\"\nRepetition: -1\n}\n"
        "Post-Extrapolation:  {\nType: \"K\"\nRepetition: 2\n}\n";
    AsciiCurveFile keyed("Default: 0\nKeyVer: 4008\nKeyTime: *1 {\na: 0\n}\n" + extrapolation);
    ASSERT_TRUE(keyed.Enter());
    CurvePtr curve = NewCurve();
    ASSERT_TRUE(curve->ReadFromBlock(keyed.codec, false, false));
    EXPECT_EQ(curve->KeyCount(), 1);
    EXPECT_EQ(curve->KeyFlags(0), kDefaultFlags) << "keys without runs take the default";
    EXPECT_EQ(curve->PreExtrapolation(), ExtrapolationRepetition);
    EXPECT_EQ(curve->PreExtrapolationCount(), -1);
    EXPECT_EQ(curve->PostExtrapolation(), ExtrapolationKeepSlope);
    EXPECT_EQ(curve->PostExtrapolationCount(), 2);

    AsciiCurveFile empty("Default: 0\nKeyVer: 4008\nKeyTime: *0 {\na: \n}\n" + extrapolation);
    ASSERT_TRUE(empty.Enter());
    CurvePtr untouched = NewCurve();
    ASSERT_TRUE(untouched->ReadFromBlock(empty.codec, false, false));
    EXPECT_EQ(untouched->KeyCount(), 0);
    EXPECT_EQ(untouched->PreExtrapolation(), ExtrapolationConstant);
}

// Without "Default" ReadFromBlock reports failure and leaves the curve's one key in place, and
// ReadKeyCurve gives null instead of an empty curve.
TEST_F(KeyCurveFileTest, ABlockWithoutDefaultReadsNothing) {
    AsciiCurveFile file("KeyVer: 4008\nKeyTime: *1 {\na: 0\n}\n");
    ASSERT_TRUE(file.Enter());
    CurvePtr curve = CurveOf({{0, 1.0f}});
    EXPECT_FALSE(curve->ReadFromBlock(file.codec, false, false));
    EXPECT_EQ(curve->KeyCount(), 1);
    EXPECT_EQ(KFCurve::ReadKeyCurve(file.codec, false, false), nullptr);

    // Arrays without "KeyVer" read as the list form with no keys.
    AsciiCurveFile noVersion("Default: 2\nKeyTime: *1 {\na: 0\n}\n");
    ASSERT_TRUE(noVersion.Enter());
    CurvePtr read(KFCurve::ReadKeyCurve(noVersion.codec, false, false));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->KeyCount(), 0);
    EXPECT_EQ(read->DefaultValue(), 2.0f);
}

// With the first flag true the read takes the default value, removes the two keys the curve had,
// skips the arrays and leaves SendAtOnce cleared. The listener therefore hears nothing until
// SetImmediateNotify turns sending back on, and then gets a single call with the default-value
// event.
TEST_F(KeyCurveFileTest, DefaultOnlyReadHoldsItsChangeUntilTheNextFlush) {
    ListenerLog log;
    // substr(11) cuts off the leading "Default: 0" and its newline, 10 + 1 characters, so that 4.5
    // is the only default in the block. A change to the start of ArrayForm changes this number.
    AsciiCurveFile file("Default: 4.5\nColor: 0.1,0.2,0.3\n" +
                        ArrayForm("4008", "4,4", "0,0,0,0,0,0,0,0", "2,1").substr(11));
    ASSERT_TRUE(file.Enter());
    CurvePtr curve = CurveOf({{0, 1.0f}, {1, 2.0f}});
    ASSERT_TRUE(curve->AddListener(&ListenerLog::Listen, &log));
    ASSERT_TRUE(curve->ReadFromBlock(file.codec, true, true));
    EXPECT_EQ(curve->KeyCount(), 0);
    EXPECT_EQ(curve->DefaultValue(), 4.5f);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(curve->CurveFlags() & KFCurve::SendAtOnce, 0u);
    float color[3];
    curve->Color(color);
    EXPECT_EQ(color[0], 1.0f) << "default-only reads no colour";
    curve->SetImmediateNotify(true);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_NE(log.calls[0].changes.events & KFCurveEventDefaultValue, 0);
    curve->RemoveListener(&ListenerLog::Listen, &log);
}

TEST_F(KeyCurveFileTest, ColourIsReadOnlyWhenAsked) {
    for (const bool withColor : {false, true}) {
        AsciiCurveFile file("Default: 0\nKeyVer: 4008\nColor: 0.25,0.5,0.75\n");
        ASSERT_TRUE(file.Enter());
        CurvePtr curve = NewCurve();
        ASSERT_TRUE(curve->ReadFromBlock(file.codec, false, withColor));
        float color[3];
        curve->Color(color);
        EXPECT_EQ(color[1], withColor ? 0.5f : 1.0f);
    }
}

TEST_F(KeyCurveFileTest, DamagedArraysNeverReachPastTheKeys) {
    // These are, in order, runs that cover 19998 keys when there are 3, a negative run, three runs
    // for one attribute, 2 data words where three attributes need 12, and runs with no attributes
    // at all. None of them may make the read fail, cost a key or leave a key without an attribute.
    const char* damaged[] = {
        "KeyAttrFlags: *2 {\na: 4,8\n}\nKeyAttrRefCount: *2 {\na: 9999,9999\n}\n",
        "KeyAttrFlags: *2 {\na: 4,8\n}\nKeyAttrRefCount: *2 {\na: -5,1\n}\n",
        "KeyAttrFlags: *1 {\na: 4\n}\nKeyAttrRefCount: *3 {\na: 1,1,1\n}\n",
        "KeyAttrFlags: *3 {\na: 4,4,4\n}\nKeyAttrDataFloat: *2 {\na: 1,2\n}\nKeyAttrRefCount: *3 {\na: 1,1,1\n}\n",
        "KeyAttrRefCount: *3 {\na: 1,1,1\n}\n",
    };
    for (const char* arrays : damaged) {
        AsciiCurveFile file("Default: 0\nKeyVer: 4008\nKeyTime: *3 {\na: 0," + Ticks(1) + "," +
                            Ticks(2) + "\n}\n" + arrays);
        ASSERT_TRUE(file.Enter());
        CurvePtr curve = NewCurve();
        ASSERT_TRUE(curve->ReadFromBlock(file.codec, false, false));
        ASSERT_EQ(curve->KeyCount(), 3) << arrays;
        for (int i = 0; i < 3; ++i) EXPECT_NE(curve->KeyAttribute(i), nullptr) << arrays << i;
        for (double t : {-1.0, 0.5, 1.5, 3.0}) curve->Evaluate(Sec(t));
    }
    // Each curve is destroyed at the end of its pass, so a record still counted here would have
    // been left behind by one of the damaged reads.
    EXPECT_EQ(KFCurveKeyAttrStore::Instance()->LiveRecords(), 0);
}

TEST_F(KeyCurveFileTest, ListFormDropsKeysOutOfOrder) {
    AsciiCurveFile file("Default: 0\nKeyVer: 4005\nKeyCount: 3\nKey: 0,1,U,a,n,0,2,U,a,n," +
                            Ticks(1) + ",3,L\n",
                        "6.1.0");
    ASSERT_TRUE(file.Enter());
    CurvePtr curve = NewCurve();
    ASSERT_TRUE(curve->ReadFromBlock(file.codec, false, false));
    ASSERT_EQ(curve->KeyCount(), 2);
    EXPECT_EQ(curve->KeyValue(0), 1.0f);
    EXPECT_EQ(curve->KeyValue(1), 3.0f);
    EXPECT_EQ(curve->KeyFlags(0), 0x108u);
    EXPECT_EQ(curve->KeyFlags(1), KFCurveKeyAttr::Linear);
}

// Each case puts its letters between a first and a third key whose text is fixed. If the reader
// took too many or too few fields for the second key, it would lose its place before the third, so
// the count of 3 checks the length of each form too.
TEST_F(KeyCurveFileTest, ListFormLetters) {
    struct Case {
        const char* key;  // the second key's letters
        std::uint32_t flags;
        float word0;
        float word1;
    };
    // Compared with plain s, b adds the break bit 0x800 and r,0.5 adds 0x1000000; a closing c in
    // place of n adds 0x1000. For p the break bit depends on the key before, whose next-left
    // parameter is 7: 7 - 7 = 0 gives no break, while 7 - 6 = 1 gives 0x108 | 0x800 = 0x908.
    const Case cases[] = {
        {"C,n", KFCurveKeyAttr::Constant | KFCurveKeyAttr::ConstantNext, 0.0f, 0.0f},
        {"C,s", KFCurveKeyAttr::Constant, 0.0f, 0.0f},
        {"U,s,1.5,2.5,n", 0x408, 1.5f, 2.5f},
        {"U,b,1.5,2.5,n", 0xC08, 1.5f, 2.5f},
        {"U,t,0.1,0.2,0.3", 0x208, 0.1f, 0.2f},
        {"U,q,3,4,n,c", 0x1908, 3.0f, 4.0f},
        {"U,a,c", 0x1108, 0.0f, 0.0f},
        {"U,p,-7,0,n,n", 0x108, -7.0f, 0.0f},  // -7 cancels the left parameter 7
        {"U,p,-6,0,n,n", 0x908, -6.0f, 0.0f},
        {"U,s,1,2,r,0.5", 0x1000408, 1.0f, 2.0f},
    };
    for (const Case& c : cases) {
        // The first key carries a next-left auto parameter of 7.
        AsciiCurveFile file(std::string("Default: 0\nKeyVer: 4005\nKeyCount: 3\nKey: 0,0,U,q,0,7,n,n,") +
                                Ticks(1) + ",1," + c.key + "," + Ticks(2) + ",0,L\n",
                            "6.1.0");
        ASSERT_TRUE(file.Enter());
        CurvePtr curve = NewCurve();
        ASSERT_TRUE(curve->ReadFromBlock(file.codec, false, false));
        ASSERT_EQ(curve->KeyCount(), 3) << c.key;
        EXPECT_EQ(curve->KeyFlags(1), c.flags) << c.key;
        EXPECT_FLOAT_EQ(curve->KeyAttribute(1)->FloatWord(0), c.word0) << c.key;
        EXPECT_FLOAT_EQ(curve->KeyAttribute(1)->FloatWord(1), c.word1) << c.key;
    }
}

TEST_F(KeyCurveFileTest, ListFormBadLettersDropOnlyTheirKey) {
    AsciiCurveFile file("Default: 0\nKeyVer: 4005\nKeyCount: 3\nKey: 0,1,L," + Ticks(1) +
                            ",2,X," + Ticks(2) + ",3,L\n",
                        "6.1.0");
    ASSERT_TRUE(file.Enter());
    CurvePtr curve = NewCurve();
    ASSERT_TRUE(curve->ReadFromBlock(file.codec, false, false));
    ASSERT_EQ(curve->KeyCount(), 2);
    EXPECT_EQ(curve->KeyValue(0), 1.0f);
    EXPECT_EQ(curve->KeyValue(1), 3.0f);
    EXPECT_EQ(curve->KeyTime(1), Sec(2));
}

// A codec writing into bytes the test keeps.
struct Writer {
    // The order matters: the stream holds the address of bytes and the codec that of status, so
    // both targets are built before, and destroyed after, what points to them.
    Bytes bytes;
    testing::VectorStream stream{&bytes};
    FbxResult status;
    FbxFileCodec codec{&status};

    bool Start(int fileVersion, bool binary) {
        codec.SetFbx7Mode(true);
        return codec.CreateStreamForWrite(&stream, nullptr, nullptr, fileVersion, binary, false) &&
               codec.WriteHeaderAndBeginBody(nullptr);
    }
};

// Writes the curve in a "Curve" field and reads it back through a second codec. Failures to open,
// close or read come back as null for the caller to check, since ASSERT can't be used in a
// function that returns a value. A failed write is only recorded, and the read is still tried.
CurvePtr RoundTrip(const KFCurve& curve, int fileVersion, bool binary, int keyVer, bool withColor) {
    Writer writer;
    if (!writer.Start(fileVersion, binary)) return nullptr;
    writer.codec.BeginWriteField("Curve");
    writer.codec.BeginWriteBlock();
    EXPECT_TRUE(curve.WriteCurveV6(writer.codec, false, withColor, keyVer));
    writer.codec.EndWriteBlockAndField();
    if (!writer.codec.Close()) return nullptr;
    FbxResult status;
    FbxFileCodec reader(&status);
    reader.SetFbx7Mode(true);
    if (!reader.OpenMemoryForRead(writer.bytes.data(), writer.bytes.size()) ||
        !reader.BeginField("Curve") || !reader.BeginBlock()) {
        return nullptr;
    }
    return CurvePtr(KFCurve::ReadKeyCurve(reader, false, withColor));
}

TEST_F(KeyCurveFileTest, WrittenCurvesReadBackTheSame) {
    CurvePtr curve = NewCurve();
    curve->AddKey(Sec(0), Record(0, 1.0f, kUserCubic, 2.0f, -1.0f));
    curve->AddKey(Sec(0.5), Record(0.5, 3.0f, kUserCubic | KFCurveKeyAttr::GenericBreak, 0.5f, 4.0f));
    curve->AddKey(Sec(1), Record(1, 2.0f, kLinear));
    curve->AddKey(Sec(2), Record(2, 5.0f, 0x2108));
    curve->AddKey(Sec(3), Record(3, 5.0f, 0x2108));
    curve->AddKey(Sec(4), Record(4, 0.0f, KFCurveKeyAttr::Constant));
    curve->SetRightWeight(0, 0.7f, false);
    curve->SetDefaultValue(-2.0f);
    curve->SetPostExtrapolation(ExtrapolationMirrorRepetition);
    curve->SetPostExtrapolationCount(3);
    const float colour[3] = {0.25f, 0.5f, 1.0f};
    curve->SetColor(colour);
    struct Case {
        int fileVersion;
        bool binary;
        int keyVer;
    };
    const Case cases[] = {{7400, true, 4008}, {7400, false, 4008}, {7400, false, 4007},
                          {6100, true, 4008}, {6100, false, 4005}, {6100, true, 4005}};
    for (const Case& c : cases) {
        CurvePtr read = RoundTrip(*curve, c.fileVersion, c.binary, c.keyVer, true);
        ASSERT_NE(read, nullptr) << c.fileVersion << " " << c.binary << " " << c.keyVer;
        ASSERT_EQ(read->KeyCount(), curve->KeyCount()) << c.keyVer;
        EXPECT_EQ(read->DefaultValue(), -2.0f);
        EXPECT_EQ(read->PostExtrapolation(), ExtrapolationMirrorRepetition);
        EXPECT_EQ(read->PostExtrapolationCount(), 3);
        float color[3];
        read->Color(color);
        EXPECT_EQ(color[1], 0.5f);
        for (int i = 0; i < curve->KeyCount(); ++i) {
            EXPECT_EQ(read->KeyTime(i), curve->KeyTime(i)) << c.keyVer << " key " << i;
            EXPECT_EQ(read->KeyValue(i), curve->KeyValue(i)) << c.keyVer << " key " << i;
        }
        // The keys end at 4 s and the samples run to 11.75 s, so the mirrored repetitions are
        // compared too. For key version 4005 this is the only check of the tangents.
        for (double t = -0.5; t < 12.0; t += 0.25) {
            EXPECT_NEAR(read->Evaluate(Sec(t)), curve->Evaluate(Sec(t)), 1e-4)
                << c.fileVersion << " " << c.binary << " " << c.keyVer << " at " << t;
        }
        // The array form stores the attribute words themselves, so they have to come back equal.
        // The list form spells them as letters and numbers and is held to the shape alone.
        if (c.keyVer >= 4007) {
            for (int i = 0; i < curve->KeyCount(); ++i) {
                EXPECT_TRUE(read->KeyAttribute(i)->ContentEquals(*curve->KeyAttribute(i))) << i;
            }
            EXPECT_EQ(read->KeyAttribute(3), read->KeyAttribute(4)) << "a run of equal keys";
        }
    }
}

// The writer repeats the flags by name in a comment line: each name ends in a bar, and a comma
// divides the attributes. The search for the TCB words stops after "TCBBias:", so the bias value
// is not checked.
TEST_F(KeyCurveFileTest, AsciiWritingCommentsTheAttributes) {
    CurvePtr curve = NewCurve();
    curve->AddKey(Sec(0), Record(0, 1.0f, KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantTCB, 0.5f));
    curve->AddKey(Sec(1), Record(1, 2.0f, KFCurveKeyAttr::Constant | KFCurveKeyAttr::ConstantNext));
    Writer writer;
    ASSERT_TRUE(writer.Start(7400, false));
    curve->WriteCurveV6(writer.codec, false, false, 4008);
    ASSERT_TRUE(writer.codec.Close());
    const std::string text(writer.bytes.begin(), writer.bytes.end());
    EXPECT_NE(text.find(";KeyAttrFlags: Cubic|TangeantTCB|, Constant|ConstantNext|"), std::string::npos)
        << text;
    EXPECT_NE(text.find("TCBTension:0.5, TCBContinuity:0, TCBBias:"), std::string::npos) << text;
    EXPECT_NE(text.find("KeyVer: 4008"), std::string::npos);
    EXPECT_EQ(text.find("Pre-Extrapolation"), std::string::npos) << "constant without repetitions";
}

TEST_F(KeyCurveFileTest, TruncatedAsciiListsReadSafely) {
    const std::string body = "Default: 0\nKeyVer: 4005\nKeyCount: 5\nKey: 0,1,U,p,1,2,a,0.2,0.4,c," +
                             Ticks(1) + ",2,U,t,0.1,0.2,0.3," + Ticks(2) + ",3,U,s,1,2,l,0.5," +
                             Ticks(3) + ",4,C,n," + Ticks(4) + ",5,B,b,1,2\n";
    const std::string whole = "; FBX 6.1.0 project file\nCurve: {\n" + body + "}\n";
    // The header line takes 25 characters and "Curve: {" with its newline 9, so the first cut, at
    // 40, leaves only "Defaul" of the body. The last pass has the whole text and is the one that
    // must give all 5 keys.
    for (std::size_t length = 40; length <= whole.size(); ++length) {
        const Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        FbxResult status;
        FbxFileCodec codec(&status);
        codec.SetFbx7Mode(true);
        if (!codec.OpenMemoryForRead(bytes.data(), bytes.size()) || !codec.BeginField("Curve") ||
            !codec.BeginBlock()) {
            continue;
        }
        CurvePtr read(KFCurve::ReadKeyCurve(codec, false, false));
        if (read == nullptr) continue;
        EXPECT_LE(read->KeyCount(), 5) << length;
        if (length == whole.size()) {
            EXPECT_EQ(read->KeyCount(), 5);
        }
        // A tick count cut in the middle can read as an earlier time, and such a key must not get
        // in, since the times have to rise strictly.
        for (int i = 1; i < read->KeyCount(); ++i) EXPECT_LT(read->KeyTime(i - 1), read->KeyTime(i));
        for (double t : {-1.0, 0.5, 2.5, 9.0}) read->Evaluate(Sec(t));
    }
}

TEST_F(KeyCurveFileTest, DamagedBinaryFilesReadSafely) {
    CurvePtr curve = NewCurve();
    curve->AddKey(Sec(0), Record(0, 1.0f, kUserCubic | KFCurveKeyAttr::WeightedMask, 2.0f, -1.0f));
    curve->AddKey(Sec(0.5), Record(0.5, 3.0f, KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantTCB, 0.5f));
    curve->AddKey(Sec(1), Record(1, 2.0f, kLinear));
    curve->AddKey(Sec(2), Record(2, 5.0f, 0x2108));
    curve->SetPreExtrapolation(ExtrapolationRepetition);
    // The source curve lives on through all the reads and keeps its own records, so the count at
    // the end is compared with this one and not with 0.
    const std::int32_t records = KFCurveKeyAttrStore::Instance()->LiveRecords();
    for (const int keyVer : {4008, 4005}) {
        Writer writer;
        ASSERT_TRUE(writer.Start(6100, true));
        // The header is already written here, and the end is taken before Close, so the damage
        // stays within the curve's own bytes.
        const std::size_t start = writer.bytes.size();
        writer.codec.BeginWriteField("Curve");
        writer.codec.BeginWriteBlock();
        curve->WriteCurveV6(writer.codec, false, true, keyVer);
        writer.codec.EndWriteBlockAndField();
        const std::size_t end = writer.bytes.size();
        ASSERT_TRUE(writer.codec.Close());
        // Every byte of the curve's record, replaced by values that break
        // types, counts and lengths.
        for (std::size_t at = start; at < end; ++at) {
            for (const unsigned char replacement : {0x00, 0x7F, 0xFF}) {
                Bytes damaged = writer.bytes;
                damaged[at] = replacement;
                FbxResult status;
                FbxFileCodec reader(&status);
                reader.SetFbx7Mode(true);
                if (!reader.OpenMemoryForRead(damaged.data(), damaged.size()) ||
                    !reader.BeginField("Curve") || !reader.BeginBlock()) {
                    continue;
                }
                CurvePtr read(KFCurve::ReadKeyCurve(reader, false, true));
                if (read == nullptr) continue;
                EXPECT_TRUE(read->IsStorageConsistent()) << keyVer << " at " << at;
                for (int i = 0; i < read->KeyCount(); ++i) {
                    // An ASSERT and not an EXPECT, so that Evaluate below does not run on a key
                    // without an attribute.
                    ASSERT_NE(read->KeyAttribute(i), nullptr) << keyVer << " at " << at;
                }
                for (double t : {-3.0, 0.25, 0.75, 1.5, 9.0}) read->Evaluate(Sec(t));
            }
        }
    }
    EXPECT_EQ(KFCurveKeyAttrStore::Instance()->LiveRecords(), records);
}

}  // namespace
}  // namespace rezida
