// Sections, footers, file identity and the password record of the codec.
#include <cstdio>
#include <cstring>

#include "fileio/codec/byte_cursor.h"
#include "fileio/codec/file_codec.h"
#include "fileio/codec/wrapped_file.h"
#include "foundation/memory/memory_hooks.h"

namespace rezida {

namespace {

constexpr unsigned char kFooterMagic[16] = {0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5, 0xD9, 0x7E,
                                            0xEC, 0xE9, 0x0C, 0xE3, 0x75, 0x8F, 0x29, 0x0B};
// WriteSectionFooter fills only the first 8 bytes of the record, length and version, and zeroes
// the rest. With the 16 magic bytes the footer takes 144 bytes, a multiple of 16, so a footer that
// starts on such a boundary also ends on one.
constexpr std::size_t kFooterRecordSize = 128;
constexpr std::size_t kFooterSize = kFooterRecordSize + 16;

// Starts the identity chains and also both password chains, so a change here alters how stored
// identities and stored passwords read.
constexpr unsigned char kIdentitySeed = 0x40;
// The first half is the initial identity value, the second a key of its own.
constexpr unsigned char kIdentityTable[32] = {
    0x58, 0xAB, 0xA9, 0xF0, 0x6C, 0xA2, 0xD8, 0x3F, 0x4D, 0x47, 0x49, 0xA3, 0xB4, 0xB2, 0xE7, 0x3D,
    0xE2, 0x4F, 0x7B, 0x5F, 0xCD, 0xE4, 0xC8, 0x6D, 0xDB, 0xD8, 0xFB, 0xD7, 0x40, 0x58, 0xC6, 0x78};

}  // namespace

// An empty table gives 0 as well, so the result does not prove that a section exists.
int FbxFileCodec::LastSectionIndex() const {
    return section_starts_.Count() > 0 ? section_starts_.Count() - 1 : 0;
}

// An index outside the table gives version 0 instead of an error. CurrentSectionVersion gives the
// same 0 when no section is open.
int FbxFileCodec::SectionVersion(int index) const {
    if (index < 0 || index >= section_versions_.Count()) return 0;
    return section_versions_[index];
}

int FbxFileCodec::CurrentSectionVersion() const {
    return current_section_ < 0 ? 0 : SectionVersion(current_section_);
}

// An ASCII file gets a single section that starts where the stream stands now; no footers are
// looked for.
bool FbxFileCodec::BuildAsciiSectionTable() {
    section_starts_.Release();
    section_versions_.Release();
    if (!section_starts_.Append(stream_->Tell()) || !section_versions_.Append(file_version_)) {
        ReportNoMemory();
        return false;
    }
    return true;
}

// The stream must stand at the start of section 0 when this is called. With first = 40 and footers
// that give the starts 4096, 1152 and then 0, the walk collects 4096 and 1152, and the table
// becomes 40, 1152, 4096. The arrays of starts and versions stay parallel.
bool FbxFileCodec::BuildSectionTable() {
    section_starts_.Release();
    section_versions_.Release();
    const std::int64_t first = stream_->Tell();
    if (!section_starts_.Append(first) || !section_versions_.Append(file_version_)) {
        ReportNoMemory();
        return false;
    }

    // Walk the footers back from the end of the file, collecting the later
    // sections last to first, then put them in file order after section 0.
    FbxDynArray<std::int64_t> starts;
    FbxDynArray<int> versions;
    std::uint64_t end = FileSize();
    for (;;) {
        std::uint64_t start;
        int version;
        if (!ReadSectionFooter(end, &start, &version)) break;
        // Each accepted start lies before the end it was found from, so the walk moves strictly
        // towards the beginning of the file and must finish.
        if (start >= end) break;
        // Start 0 marks the footer of the first section. Its version, when it has one, replaces
        // the file version entered above.
        if (start == 0) {
            if (version != 0) section_versions_[0] = version;
            break;
        }
        // No section starts before the first one.
        if (start <= static_cast<std::uint64_t>(first)) break;
        // A chain longer than the limit is refused whole: dropping the
        // sections beyond it would read a different file without a word.
        if (starts.Count() + 1 >= limits_.max_sections) {
            ReportCorrupted();
            return false;
        }
        if (!starts.Append(static_cast<std::int64_t>(start)) ||
            !versions.Append(version == 0 ? 4000 : version)) {
            ReportNoMemory();
            return false;
        }
        // The footer of the section before this one ends where this section starts.
        end = start;
    }
    for (int i = starts.Count() - 1; i >= 0; --i) {
        if (!section_starts_.Append(starts[i]) || !section_versions_.Append(versions[i])) {
            ReportNoMemory();
            return false;
        }
    }
    // The footer reads moved the stream, so it goes back to where the caller had it.
    if (!stream_->Seek(first, FbxDiskFile::kFromStart)) {
        ReportCorrupted();
        return false;
    }
    return true;
}

// The footer is expected to end at `end` rounded down to a multiple of 16. For end = 1160 that is
// 1152, which puts the footer at 1008. The outputs are set only when a footer is found.
bool FbxFileCodec::ReadSectionFooter(std::uint64_t end, std::uint64_t* start, int* version) {
    bool found = false;
    const std::uint64_t aligned = end - end % 16;
    if (aligned >= static_cast<std::uint64_t>(kFooterSize)) {
        const std::uint64_t footer = aligned - kFooterSize;
        unsigned char bytes[kFooterSize];
        if (stream_->Seek(static_cast<std::int64_t>(footer), FbxDiskFile::kFromStart) &&
            stream_->Read(bytes, kFooterSize) == kFooterSize &&
            std::memcmp(bytes + kFooterRecordSize, kFooterMagic, 16) == 0) {
            FbxByteCursor cursor(bytes, kFooterRecordSize, byte_swap_);
            const std::uint32_t length = cursor.ReadU32();
            const std::uint32_t read_version = cursor.ReadU32();
            // A length that reaches back past the beginning of the file is no footer. With the
            // footer at 1008, a length of 608 gives start 400, while length 0 gives start 0.
            if (length <= footer) {
                *start = length != 0 ? footer - length : 0;
                *version = read_version > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(read_version);
                found = true;
            }
        }
    }
    // The stream is put back at `end` in each case, and a seek that fails counts as no footer.
    return stream_->Seek(static_cast<std::int64_t>(end), FbxDiskFile::kFromStart) && found;
}

bool FbxFileCodec::WriteSectionFooter(std::uint64_t section_start, int version) {
    if (!CanWrite()) return false;
    // Padding up to the next multiple of 16, never none, so the footer and
    // the section end on a multiple of 16 too.
    const std::uint64_t position = static_cast<std::uint64_t>(stream_->Tell());
    // Position 1000 gets 8 bytes and puts the footer at 1008; position 1008 is already aligned and
    // gets 16.
    const std::uint64_t pad = 16 - position % 16;
    PutRepeated('\0', static_cast<int>(pad));
    // The length includes the padding, so that ReadSectionFooter lands on section_start when it
    // subtracts it from the footer's offset. A start of 0, or one not before the current position,
    // is written as 0.
    const std::uint64_t length = section_start != 0 && section_start < position
                                     ? position + pad - section_start
                                     : 0;
    // The length field has 32 bits; a longer section fails here instead of being stored cut short.
    // The padding has been put out by then.
    if (length > 0xFFFFFFFFu) {
        WriteFailure(1, "Write error");
        return false;
    }
    PutNumber(length, 4);
    PutNumber(static_cast<std::uint32_t>(version), 4);
    PutRepeated('\0', kFooterRecordSize - 8);
    PutBytes(kFooterMagic, sizeof kFooterMagic);
    CheckStreamError(nullptr);
    return !write_failed_;
}

// One section is open at a time, and CloseSection has to come before the next OpenSection. A
// failure after the index check goes through ResetSectionState, so that another section can still
// be opened.
bool FbxFileCodec::OpenSection(int index) {
    if (current_section_ >= 0) return false;
    if (index < 0 || index >= section_starts_.Count()) {
        if (status_ != nullptr) Report(1, "Unknown error", nullptr);
        return false;
    }
    // Set before the checks, because CheckFileIdentity compares it with the last section.
    current_section_ = index;
    // Section 0 is parsed and checked once. Later openings take the kept block and skip both
    // steps.
    if (index == 0 && first_section_cached_) {
        top_block_ = cached_block_;
        current_block_ = cached_block_;
    } else {
        top_block_ = FbxNew<FbxFieldBlock>(stream_, static_cast<std::uint64_t>(section_starts_[index]),
                                           file_size_, binary_, byte_swap_, wide_headers_, nullptr);
        current_block_ = top_block_;
        if (top_block_ == nullptr || !top_block_->Parse()) {
            ResetSectionState();
            ReportCorrupted();
            return false;
        }
        if (binary_ && !CheckFileIdentity()) {
            ResetSectionState();
            ReportCorrupted();
            return false;
        }
        // Kept only after the parse and the identity check have passed. Until then
        // ResetSectionState deletes the block like that of any other section.
        if (index == 0) {
            cached_block_ = top_block_;
            first_section_cached_ = true;
        }
    }
    // Runs for the cached section too, so each opening locks a section with a password again.
    if (binary_) ReadPasswordRecord();
    // The checks above read fields; the reader starts from the beginning.
    top_block_->Rewind();
    writing_ = 0;
    return true;
}

void FbxFileCodec::CloseSection() {
    // Has to come before the reset, which clears the very state this test and the finishing step
    // depend on.
    if (writing_ != 0 && binary_ && current_section_ >= 0) FinishWrittenSection();
    ResetSectionState();
}

void FbxFileCodec::ResetSectionState() {
    if (top_block_ != nullptr) {
        // The cached block outlives its section and is only rewound; a block of any other section
        // is deleted here.
        if (top_block_ == cached_block_) {
            top_block_->Rewind();
        } else {
            FbxDelete(top_block_);
        }
    }
    top_block_ = nullptr;
    current_block_ = nullptr;
    current_section_ = -1;
    writing_ = 0;
    password_locked_ = false;
    stored_password_ = "";
    ResetWriteCounters();
}

FbxTimeValue FbxFileCodec::ReadTimeField(const char* name) {
    // A missing field gives a default-constructed time, with no sign to the caller that it was
    // missing.
    if (!BeginField(name)) return FbxTimeValue();
    const FbxTimeValue time = ReadNextTime();
    EndField();
    return time;
}

// ---------------------------------------------------------------------------
// Identity

void FbxFileCodec::ScrambleIdentity(const unsigned char in[16], const unsigned char key[16],
                                    unsigned char out[16]) {
    // Each output byte feeds the next one. An input byte of 0x10 under key byte 0x31 gives 0x40 ^
    // 0x10 ^ 0x31 = 0x61, and 0x61 then takes the place of the seed for the second byte.
    unsigned char previous = kIdentitySeed;
    for (int i = 0; i < 16; ++i) {
        previous = static_cast<unsigned char>(previous ^ in[i] ^ key[i]);
        out[i] = previous;
    }
}

void FbxFileCodec::UnscrambleIdentity(const unsigned char in[16], const unsigned char key[16],
                                      unsigned char out[16]) {
    // Here the chain runs on the input bytes: 0x40 ^ 0x61 ^ 0x31 gives 0x10 back. The separate
    // result buffer lets `in` and `out` be the same array, since in[i] is still needed after
    // result[i] is made.
    unsigned char previous = kIdentitySeed;
    unsigned char result[16];
    for (int i = 0; i < 16; ++i) {
        result[i] = static_cast<unsigned char>(previous ^ in[i] ^ key[i]);
        previous = in[i];
    }
    std::memcpy(out, result, 16);
}

namespace {

// The identity key text of a creation time, made in place so that computing
// an identity never depends on memory being available.
void FormatKeyText(const FbxLocalTimeStamp& t, char (&text)[96]) {
    // With each field in its width the text has exactly 16 characters. 2024-03-15 14:30:05 and 120
    // ms gives "0503141512202430". The division by 10 keeps the milliseconds to two digits.
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%04d%02d", t.second, t.month, t.hour,
                  t.day, t.millisecond / 10, t.year, t.minute);
}

// The key text as 16 bytes: fields beyond their widths make it longer, and
// only its first 16 bytes key the chains.
void KeyBytes(const FbxLocalTimeStamp& time, unsigned char key[16]) {
    char text[96];
    FormatKeyText(time, text);
    std::memset(key, 0, 16);
    const std::size_t length = std::strlen(text);
    std::memcpy(key, text, length < 16 ? length : 16);
}

}  // namespace

FbxCharString FbxFileCodec::IdentityKeyText() const {
    char text[96];
    FormatKeyText(creation_time_, text);
    return FbxCharString(text);
}

void FbxFileCodec::IdentityValue(unsigned char out[16]) const {
    unsigned char key[16];
    KeyBytes(creation_time_, key);
    ScrambleIdentity(kIdentityTable, key, out);
}

void FbxFileCodec::ComputeIdentityBlock(unsigned char out[16]) const {
    // Three chains in a row: the table's first half under the time key gives the identity value,
    // that goes under the table's second half, and the result goes under the time key again.
    unsigned char key[16], value[16], middle[16];
    KeyBytes(creation_time_, key);
    ScrambleIdentity(kIdentityTable, key, value);
    ScrambleIdentity(value, kIdentityTable + 16, middle);
    ScrambleIdentity(middle, key, out);
}

bool FbxFileCodec::MatchIdentityBlock(const unsigned char block[16],
                                      const unsigned char value[16]) const {
    // Undoes the three chains on the block and the one chain on the value, then compares what both
    // started from. The creation time must already be the one from the file, since it makes the
    // key.
    unsigned char key[16], a[16], b[16], c[16];
    KeyBytes(creation_time_, key);
    UnscrambleIdentity(block, key, a);
    UnscrambleIdentity(a, kIdentityTable + 16, b);
    UnscrambleIdentity(b, key, a);
    UnscrambleIdentity(value, key, c);
    return std::memcmp(a, c, 16) == 0;
}

int FbxFileCodec::PeekIdentityBlock(unsigned char out[16]) {
    // Reads ahead without moving the stream. Near the end of the file the count can be below 16,
    // and a position that cannot be restored counts as nothing read.
    const std::int64_t here = stream_->Tell();
    const std::size_t n = stream_->Read(out, 16);
    return stream_->Seek(here, FbxDiskFile::kFromStart) ? static_cast<int>(n) : 0;
}

FbxCharString FbxFileCodec::CreationTimeText() const {
    char text[128];
    const FbxLocalTimeStamp& t = creation_time_;
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d:%03d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond);
    return FbxCharString(text);
}

void FbxFileCodec::ParseCreationTime(const char* text) {
    if (text == nullptr) return;
    FbxLocalTimeStamp& t = creation_time_;
    // Reads the form CreationTimeText writes, such as "2024-03-15 14:30:05:120". Parts that are
    // missing from the text keep the values creation_time_ already had.
    std::sscanf(text, "%d-%d-%d %d:%d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                &t.second, &t.millisecond);
}

bool FbxFileCodec::CheckFileIdentity() {
    // The stream stands right after the top block's null record, where the
    // identity block follows.
    unsigned char peeked[16];
    // Taken first, while the stream still stands where Parse left it.
    const int peeked_count = PeekIdentityBlock(peeked);

    unsigned char value[16];
    bool have_value = false;
    if (BeginField("FileId") && ValueCount() > 0) {
        int size = 0;
        const void* bytes = ReadNextBytes(&size);
        // An identity shorter than 16 bytes cannot match.
        if (bytes == nullptr || size < 16) return false;
        std::memcpy(value, bytes, 16);
        have_value = true;
    } else if (BeginField("Source") && ValueCount() > 0) {
        const char* text = ReadNextString();
        std::memset(value, 0, 16);
        const std::size_t length = std::strlen(text);
        std::memcpy(value, text, length < 16 ? length : 16);
        have_value = true;
    }
    bool have_time = false;
    if (BeginField("CreationTime") && ValueCount() > 0) {
        ParseCreationTime(ReadNextString());
        have_time = true;
    }
    // The value and the time are needed together: with both, a full block must follow and match;
    // with one alone, the check fails.
    if (have_value && have_time) return peeked_count == 16 && MatchIdentityBlock(peeked, value);
    if (have_value || have_time) return false;
    // Without either field, an earlier section passes, and the last one passes only when no bytes
    // follow its fields.
    return current_section_ < LastSectionIndex() || peeked_count == 0;
}

// ---------------------------------------------------------------------------
// Password

bool FbxFileCodec::SetPasswordKey(const char* key) {
    // Only a key of exactly kPasswordKeyLength characters replaces the old one; the extra byte
    // copied is the terminating zero.
    if (key == nullptr || std::strlen(key) != kPasswordKeyLength) return false;
    std::memcpy(password_key_, key, kPasswordKeyLength + 1);
    return true;
}

// Forward chain: q0 = p0 ^ seed, qi = pi ^ q(i-1) ^ key(i mod 5). The empty
// text still gives q0 (from its terminating zero). A scrambled character of
// 0 cannot be held in the text, which ends there.
FbxCharString FbxFileCodec::ScramblePassword(const char* text) const {
    // "A" (0x41) becomes 0x01, and an empty or null text becomes "@" (0x40). The first character
    // does not use the password key; the second uses password_key_[1], and password_key_[0] first
    // serves at index 5.
    if (text == nullptr) text = "";
    FbxCharString out;
    auto previous = static_cast<unsigned char>(static_cast<unsigned char>(text[0]) ^ kIdentitySeed);
    for (std::size_t i = 0;;) {
        if (previous == 0 || !out.AppendChar(static_cast<char>(previous))) break;
        if (text[i] == '\0' || text[++i] == '\0') break;
        previous = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) ^ previous ^
                                              static_cast<unsigned char>(password_key_[i % 5]));
    }
    return out;
}

// Backward chain, the inverse: q0 = p0 ^ seed, qi = pi ^ p(i-1) ^ key(i mod 5).
FbxCharString FbxFileCodec::UnscramblePassword(const char* text) const {
    if (text == nullptr) text = "";
    FbxCharString out;
    // "@" gives 0 here and so an empty text, which is how the empty password comes back. The chain
    // uses the scrambled character before this one, not the plain one just made.
    auto plain = static_cast<unsigned char>(static_cast<unsigned char>(text[0]) ^ kIdentitySeed);
    for (std::size_t i = 0;;) {
        if (plain == 0 || !out.AppendChar(static_cast<char>(plain))) break;
        if (text[i] == '\0' || text[++i] == '\0') break;
        plain = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) ^
                                           static_cast<unsigned char>(text[i - 1]) ^
                                           static_cast<unsigned char>(password_key_[i % 5]));
    }
    return out;
}

void FbxFileCodec::ReadPasswordRecord() {
    password_locked_ = false;
    stored_password_ = "";
    // The first of the two names that has a value wins. The section counts as locked even when the
    // string read is empty.
    for (const char* name : {"NodeId", "Param2a"}) {
        if (BeginField(name) && ValueCount() > 0) {
            stored_password_ = ReadNextString();
            password_locked_ = true;
            return;
        }
    }
}

bool FbxFileCodec::UnlockWithPassword(const char* text) {
    if (!password_locked_) return true;
    const FbxCharString plain = UnscramblePassword(stored_password_.Text());
    // A null text counts as the empty password. A wrong password changes nothing, so the caller
    // may try again.
    if (std::strcmp(plain.Text(), text == nullptr ? "" : text) == 0) {
        password_locked_ = false;
        return true;
    }
    return false;
}

}  // namespace rezida
