/*
 * Keeps messages as sets of named byte values and builds log records on top of them, with class,
 * raw text and id held as ordinary attributes. The Make functions fill these in; FormatText later
 * picks a translation and replaces "{name}" with the attribute of that name. KindName turns the
 * class text into a display name through a process-wide map and a bit mask, which the register and
 * unregister functions must keep in step. Base64 helpers carry plain values and byte blocks as
 * text.
 */
#include "object/messages/message.h"

#include <climits>
#include <cstring>
#include <iterator>
#include <new>

#include "foundation/containers/result.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/base64.h"
#include "object/messages/localized_table.h"
#include "object/values/value_text.h"
#include "platform/local_time.h"

namespace rezida {

namespace {

// The display names of the log kinds, by class text. Process-wide: the first
// object manager fills it, the last one empties it.
FbxTextMap<FbxCharString>& KindMap() {
    // Built on the first call, so the map exists even when it is needed during static
    // initialization.
    static FbxTextMap<FbxCharString> kinds;
    return kinds;
}

struct StandardKind {
    const char* classText;
    const char* displayName;
};
// A row's position is also its bit in standardKindsHeld: "FbxLogMsg:Warning" stands at index 3 and
// so owns the bit of value 8.
constexpr StandardKind kStandardKinds[] = {
    {"FbxLogMsg", "LOG"},
    {"FbxLogMsg:Debug", "DEBUG"},
    {"FbxLogMsg:Info", "INFO"},
    {"FbxLogMsg:Warning", "WARNING"},
    {"FbxLogMsg:Fatal", "FATAL"},
    {"FbxLogMsg:Error", "ERROR"},
    {"FbxLogMsg:Progress", "PROGRESS"},
    {"FbxLogMsg:BeginOp", "BEGIN-OP"},
    {"FbxLogMsg:EndOp", "END-OP"},
    {"FbxLogMsg:Journal", "JOURNAL"},
};

// Writes into a caller's buffer and remembers whether anything had to be
// left out.
class BoundedWriter {
public:
    // One byte is held back for the closing zero, so maxBytes must be at least 1; a buffer of 1024
    // takes 1023 characters.
    BoundedWriter(char* buffer, int maxBytes) : buffer_(buffer), room_(maxBytes - 1) {}

    void Put(const char* bytes, int count) {
        for (int i = 0; i < count; ++i) {
            // The test comes before each byte, so a text that fills the room exactly is not cut:
            // with 4 bytes "abc" fits, while "abcd" leaves "abc" and marks the cut.
            if (used_ == room_) {
                cut_ = true;
                return;
            }
            buffer_[used_++] = bytes[i];
        }
    }
    void PutText(const char* text) { Put(text, static_cast<int>(std::strlen(text))); }
    // Has to be the last call, as the buffer has no closing zero until then.
    bool Finish() {
        buffer_[used_] = '\0';
        return !cut_;
    }

private:
    char* buffer_;
    int room_;
    int used_ = 0;
    bool cut_ = false;
};

template <typename T>
FbxCharString EncodeValue(const T& value) {
    FbxCharString text;
    // The bytes are encoded as they lie in memory: on a little-endian machine the 32-bit value 1
    // is 01 00 00 00 and becomes "AQAAAA==".
    if (FbxBase64::EncodeToString(&value, static_cast<int>(sizeof value), text) < 0) text = "";
    return text;
}

// A text that decodes to more bytes than the value has is refused before it
// is decoded: the decoding never writes past the value's own room.
template <typename T>
bool DecodeValue(const char* text, T& value) {
    if (text == nullptr) return false;
    // Base64 spends 4 characters on each started group of 3 bytes: a 4-byte value needs (4 + 2) /
    // 3 * 4 = 8 characters.
    constexpr std::size_t kLongest = (sizeof(T) + 2) / 3 * 4;
    // Looking one character past the longest is enough to tell that a text is too long, without
    // measuring all of it.
    const std::size_t length = strnlen(text, kLongest + 1);
    if (length > kLongest) return false;
    // Room for whole groups, which can exceed the value: 8 characters without padding decode to 6
    // bytes, though a 4-byte value is wanted.
    unsigned char bytes[kLongest / 4 * 3];
    const int count =
        FbxBase64::Decode(text, static_cast<int>(length), bytes, static_cast<int>(sizeof bytes));
    // Too few bytes are refused as well as too many, and the caller's value changes only after
    // this check.
    if (count != static_cast<int>(sizeof(T))) return false;
    std::memcpy(&value, bytes, sizeof(T));
    return true;
}

}  // namespace

// ---- Values ----

bool FbxMessageValue::AssignBytes(const void* bytes, int count) {
    // The old block goes first, so any failure below leaves the value empty, and bytes must not
    // point into this value's own block.
    Release();
    if (count < 0 || (bytes == nullptr && count > 0)) return false;
    if (count == 0) return true;
    char* block = static_cast<char*>(FbxMemoryHooks::Allocate(static_cast<std::size_t>(count)));
    if (block == nullptr) return false;
    std::memcpy(block, bytes, static_cast<std::size_t>(count));
    bytes_ = block;
    count_ = count;
    return true;
}

void FbxMessageValue::Release() noexcept {
    FbxMemoryHooks::Release(bytes_);
    // Clearing both fields keeps a later Release or AssignBytes from giving the same block back
    // twice.
    bytes_ = nullptr;
    count_ = 0;
}

// ---- Messages ----

FbxMessage* FbxMessage::Create(const char* classText) {
    // In a block from the hooks, so that Release can give it back to them.
    FbxMessage* message = FbxNew<FbxMessage>();
    if (message == nullptr) return nullptr;
    if (!message->SetAttributeText(kClassAttribute, classText)) {
        message->Release();
        return nullptr;
    }
    return message;
}

void FbxMessage::Release() {
    // The destructor is virtual, and every message class derives from this
    // one alone, so the block starts at this.
    FbxDelete(this);
}

bool FbxMessage::SetAttributeText(const char* name, const char* text) {
    if (text == nullptr) text = "";
    // The closing zero is stored as part of the value: "abc" takes 4 bytes, and a null or empty
    // text takes 1.
    return SetAttributeBytes(name, text, static_cast<int>(std::strlen(text)) + 1);
}

bool FbxMessage::SetAttributeBytes(const char* name, const void* bytes, int count) {
    // Null bytes are accepted with a count of 0, which makes an attribute that exists but has no
    // bytes.
    if (name == nullptr || count < 0 || (bytes == nullptr && count > 0)) return false;
    return attributes_.FindOrInsert(name, FbxMessageBytesView{bytes, count}).node != nullptr;
}

const FbxMessageValue* FbxMessage::Find(const char* name) const {
    if (name == nullptr) return nullptr;
    const auto* node = attributes_.Find(name);
    // The pointer leads into the message's own map, so it must not outlive the attribute or the
    // message.
    return node != nullptr ? &node->Value() : nullptr;
}

bool FbxMessage::HasAttribute(const char* name) const { return Find(name) != nullptr; }

bool FbxMessage::GetAttributeText(const char* name, FbxCharString& text) const {
    const FbxMessageValue* value = Find(name);
    if (value == nullptr) return false;
    // A value need not end with a zero: read no further than its bytes.
    const char* bytes = value->Bytes();
    const int count = value->Count();
    // The length ends at the first zero or at the count: the 5 bytes "ab", zero, "cd" give "ab".
    // An empty value never has its null pointer read.
    int length = 0;
    while (length < count && bytes[length] != '\0') ++length;
    text.AssignBytes(length, bytes);
    return true;
}

bool FbxMessage::GetAttributeBytes(const char* name, void*& bytes, int& count) const {
    // Both outputs are cleared first, so they are null and 0 on failure. An attribute without
    // bytes also gives null and 0, but returns true.
    bytes = nullptr;
    count = 0;
    const FbxMessageValue* value = Find(name);
    if (value == nullptr) return false;
    if (value->Count() > 0) {
        // The copy belongs to the caller, who has to return it through FbxMemoryHooks.
        void* block = FbxMemoryHooks::Allocate(static_cast<std::size_t>(value->Count()));
        if (block == nullptr) return false;
        std::memcpy(block, value->Bytes(), static_cast<std::size_t>(value->Count()));
        bytes = block;
        count = value->Count();
    }
    return true;
}

bool FbxMessage::GetAttributeInt(const char* name, std::int32_t& value) const {
    FbxCharString text;
    // Numbers are read from the attribute's text, not from raw bytes, so this fails both for an
    // absent attribute and for text that does not parse. The number and bool readers work the same
    // way.
    return GetAttributeText(name, text) && FbxValueText::ParseInt(text, value);
}

bool FbxMessage::GetAttributeNumber(const char* name, double& value) const {
    FbxCharString text;
    return GetAttributeText(name, text) && FbxValueText::ParseNumber(text, value);
}

bool FbxMessage::GetAttributeBool(const char* name, bool& value) const {
    FbxCharString text;
    return GetAttributeText(name, text) && FbxValueText::ParseBool(text, value);
}

FbxCharString FbxMessage::ClassText() const {
    FbxCharString text;
    GetAttributeText(kClassAttribute, text);
    return text;
}

// Matches the whole class text or any single part between colons. "FbxLogMsg:Error" is of class
// "FbxLogMsg", "Error" and "FbxLogMsg:Error", but not "Log"; "a:b:c" matches "b" but not "a:b".
bool FbxMessage::IsOfClass(const char* name) const {
    if (name == nullptr) return false;
    const FbxCharString classText = ClassText();
    if (classText.EqualsText(name)) return true;
    const std::size_t nameLength = std::strlen(name);
    const char* part = classText.Text();
    for (;;) {
        const char* end = std::strchr(part, ':');
        const std::size_t partLength =
            end != nullptr ? static_cast<std::size_t>(end - part) : std::strlen(part);
        // Comparing lengths first rules out mere prefixes and keeps memcmp inside both texts.
        if (partLength == nameLength && std::memcmp(part, name, nameLength) == 0) return true;
        if (end == nullptr) return false;
        part = end + 1;
    }
}

char* FbxMessage::TimestampText(char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return buffer;
    const platform::CalendarTime now = platform::LocalCalendarTime();
    // With a four-digit year this is 19 characters, so 20 bytes hold it with its closing zero.
    FormatToBuffer(buffer, size, "%d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day,
                   now.hour, now.minute, now.second);
    return buffer;
}

FbxCharString FbxMessage::EncodeInt(std::int32_t value) { return EncodeValue(value); }
FbxCharString FbxMessage::EncodeNumber(double value) { return EncodeValue(value); }
FbxCharString FbxMessage::EncodeByte(std::uint8_t value) { return EncodeValue(value); }

bool FbxMessage::DecodeBytes(const char* text, void*& bytes, int& count) {
    bytes = nullptr;
    count = 0;
    if (text == nullptr) return false;
    const std::size_t length = std::strlen(text);
    // The decoder takes its lengths as int, so a longer text is refused before the cast.
    if (length > static_cast<std::size_t>(INT_MAX)) return false;
    if (length == 0) return true;
    // Every 4 characters give at most 3 bytes: 8 characters reserve 6, and padding only lowers the
    // number written. Fewer than 4 characters reserve nothing.
    const std::size_t capacity = length / 4 * 3;
    void* block = capacity > 0 ? FbxMemoryHooks::Allocate(capacity) : nullptr;
    if (capacity > 0 && block == nullptr) return false;
    const int written =
        FbxBase64::Decode(text, static_cast<int>(length), block, static_cast<int>(capacity));
    // A negative result is a failure and zero is a success with no bytes; either way the block
    // goes back and the outputs stay null and 0.
    if (written <= 0) {
        FbxMemoryHooks::Release(block);
        return written == 0;
    }
    bytes = block;
    count = written;
    return true;
}

bool FbxMessage::DecodeInt(const char* text, std::int32_t& value) {
    return DecodeValue(text, value);
}
bool FbxMessage::DecodePointer(const char* text, std::uintptr_t& value) {
    // The text must hold exactly as many bytes as a pointer has here: one encoded from 4 bytes is
    // refused where pointers take 8.
    return DecodeValue(text, value);
}
bool FbxMessage::DecodeByte(const char* text, std::uint8_t& value) {
    return DecodeValue(text, value);
}

// ---- Log records ----

FbxLogMsg* FbxLogMsg::Create(const char* classText) {
    FbxLogMsg* record = FbxNew<FbxLogMsg>();
    if (record == nullptr) return nullptr;
    if (!record->SetAttributeText(kClassAttribute, classText)) {
        record->Release();
        return nullptr;
    }
    return record;
}

FbxLogMsg* FbxLogMsg::Make(const char* classText, const char* text, const char* id) {
    FbxLogMsg* record = Create(classText);
    if (record == nullptr) return nullptr;
    // A null text or id is stored as an empty one, so a finished record has both attributes. If
    // either cannot be stored, the record is released and the caller gets null.
    if (!record->SetAttributeText(kRawMessageAttribute, text) ||
        !record->SetAttributeText(kIdAttribute, id)) {
        record->Release();
        return nullptr;
    }
    return record;
}

FbxLogMsg* FbxLogMsg::MakeDebug(const char* text, const char* id) {
    return Make("FbxLogMsg:Debug", text, id);
}
FbxLogMsg* FbxLogMsg::MakeInfo(const char* text, const char* id) {
    return Make("FbxLogMsg:Info", text, id);
}
FbxLogMsg* FbxLogMsg::MakeWarning(const char* text, const char* id) {
    return Make("FbxLogMsg:Warning", text, id);
}
FbxLogMsg* FbxLogMsg::MakeFatal(const char* text, const char* id) {
    return Make("FbxLogMsg:Fatal", text, id);
}
FbxLogMsg* FbxLogMsg::MakeError(const char* text, const char* id) {
    return Make("FbxLogMsg:Error", text, id);
}
FbxLogMsg* FbxLogMsg::MakeErrorFromResult(const FbxResult& result, const char* id) {
    return Make("FbxLogMsg:Error", result.Message(), id);
}
FbxLogMsg* FbxLogMsg::MakeProgress(const char* text, const char* id) {
    return Make("FbxLogMsg:Progress", text, id);
}
FbxLogMsg* FbxLogMsg::MakeBeginOp(const char* text, const char* id) {
    return Make("FbxLogMsg:BeginOp", text, id);
}
FbxLogMsg* FbxLogMsg::MakeEndOp(const char* text, const char* id) {
    return Make("FbxLogMsg:EndOp", text, id);
}
FbxLogMsg* FbxLogMsg::MakeJournal(const char* text, const char* id) {
    return Make("FbxLogMsg:Journal", text, id);
}
FbxLogMsg* FbxLogMsg::MakeRendererCrash(const char* text, const char* id) {
    // This class and those of the functions below have no row in kStandardKinds, so KindName
    // answers "LOG" for them unless someone registers a name.
    return Make("FbxLogMsg:FbxOOPRendererCrash", text, id);
}
FbxLogMsg* FbxLogMsg::MakeInsufficientDisk(const char* text, const char* id) {
    return Make("FbxLogMsg:InsufficientDisk", text, id);
}
FbxLogMsg* FbxLogMsg::MakeInsufficientMemory(const char* text, const char* id) {
    return Make("FbxLogMsg:InsufficientMemory", text, id);
}
FbxLogMsg* FbxLogMsg::MakeInvalidImages(const char* text, const char* id) {
    return Make("FbxLogMsg:InvalidImages", text, id);
}
FbxLogMsg* FbxLogMsg::MakePluginError(const char* text, int /*code*/, const char* id) {
    return Make("FbxLogMsg:PluginError", text, id);
}

// False has two meanings: no raw text, which leaves the buffer empty, or a text that did not fit,
// which leaves its beginning, closed with a zero.
bool FbxLogMsg::FormatText(char* buffer, int maxBytes, const FbxLocalizedTable* table) const {
    if (buffer == nullptr || maxBytes <= 0) return false;
    buffer[0] = '\0';
    FbxCharString raw;
    if (!GetAttributeText(kRawMessageAttribute, raw) || raw.IsBlank()) return false;

    const char* text = raw.Text();
    FbxCharString id;
    if (table != nullptr) {
        GetAttributeText(kIdAttribute, id);
        // The id is tried first; otherwise the raw text serves as the key, which finds units that
        // were stored by their source. Without either, the raw text itself is formatted.
        text = table->HasText(id.Text()) ? table->Translate(id.Text(), nullptr)
                                         : table->Translate(raw.Text(), raw.Text());
    }

    BoundedWriter out(buffer, maxBytes);
    for (const char* p = text; *p != '\0';) {
        // A backslash before an opening brace makes the brace literal: "\{file}" comes out as
        // "{file}" and no attribute is looked up.
        if (p[0] == '\\' && p[1] == '{') {
            out.Put("{", 1);
            p += 2;
            continue;
        }
        if (p[0] == '{') {
            const char* close = std::strchr(p + 1, '}');
            if (close != nullptr) {
                // The name lies between the braces: in "{file}" the closing brace is 5 characters
                // on, which leaves a name of 4.
                const FbxCharString name(p + 1, static_cast<int>(close - p - 1));
                FbxCharString value;
                if (GetAttributeText(name.Text(), value)) {
                    // The value goes through the table too and falls back to itself. It is written
                    // straight out and not scanned again, so braces inside a value stay as they
                    // are.
                    out.PutText(table != nullptr ? table->Translate(value.Text(), value.Text())
                                                 : value.Text());
                } else {
                    // An unknown name is copied with its braces, which keeps the gap visible in
                    // the line.
                    out.Put(p, static_cast<int>(close - p + 1));
                }
                p = close + 1;
                continue;
            }
        }
        // An opening brace with no closing one after it also ends up here and is copied like any
        // other character.
        out.Put(p, 1);
        ++p;
    }
    return out.Finish();
}

namespace {

// The standard kinds registered under their own display names, one bit
// each by position in the table: every manager that is the only one alive
// registers them, and a bit costs nothing to set. A standard kind registered
// under another name is in the map like any other kind.
std::uint32_t standardKindsHeld = 0;
// Each row needs its own bit in the 32-bit mask; the ten rows use bits 0 to 9.
static_assert(std::size(kStandardKinds) <= 32);

int StandardKindAt(const char* classText) {
    for (int i = 0; i < static_cast<int>(std::size(kStandardKinds)); ++i) {
        if (std::strcmp(kStandardKinds[i].classText, classText) == 0) return i;
    }
    // Callers must rule out -1 before they shift by the result.
    return -1;
}

}  // namespace

const char* FbxLogMsg::KindName() const {
    const FbxCharString classText = ClassText();
    const auto* node = KindMap().Find(classText.Text());
    // The map is asked first, so a standard kind registered under another name shows that name.
    // This pointer leads into the map and holds only until the kind is renamed or unregistered,
    // whereas the names returned below are constants.
    if (node != nullptr) return node->Value().Text();
    const int standard = StandardKindAt(classText.Text());
    if (standard >= 0 && (standardKindsHeld & (1u << standard)) != 0) {
        return kStandardKinds[standard].displayName;
    }
    return "LOG";
}

bool FbxLogMsg::RegisterKind(const char* classText, const char* displayName) {
    if (classText == nullptr) return false;
    const int standard = StandardKindAt(classText);
    if (standard >= 0) {
        // The bit is cleared before anything else, so that a standard kind is never held by both
        // the bit and the map.
        standardKindsHeld &= ~(1u << standard);
        if (displayName != nullptr &&
            std::strcmp(displayName, kStandardKinds[standard].displayName) == 0) {
            // An older name has to leave the map, or KindName would still find it before the bit.
            // Registering "FbxLogMsg:Error" as "ERR" and then as "ERROR" erases "ERR" and sets bit
            // 5.
            KindMap().EraseKey(classText);
            standardKindsHeld |= 1u << standard;
            return true;
        }
    }
    const auto result = KindMap().FindOrInsert(classText, displayName);
    if (result.node == nullptr) return false;
    // For a class text already in the map the insert leaves the old name, so the new one is
    // assigned here.
    return result.inserted || result.node->Value().AssignText(displayName);
}

void FbxLogMsg::UnregisterKind(const char* classText) {
    if (classText == nullptr) return;
    // A standard kind may be held in the map or by its bit, so both places are cleared.
    KindMap().EraseKey(classText);
    const int standard = StandardKindAt(classText);
    if (standard >= 0) standardKindsHeld &= ~(1u << standard);
}

bool FbxLogMsg::RegisterStandardKinds() {
    bool all = true;
    for (const StandardKind& kind : kStandardKinds) {
        // The call stands left of the "&&" so that one failure does not stop the remaining kinds
        // from being registered.
        all = RegisterKind(kind.classText, kind.displayName) && all;
    }
    return all;
}

void FbxLogMsg::UnregisterStandardKinds() {
    // This also removes standard kinds that were given other names; kinds outside the table stay
    // registered.
    for (const StandardKind& kind : kStandardKinds) UnregisterKind(kind.classText);
}

}  // namespace rezida
