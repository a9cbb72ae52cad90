// Messages the library hands to whoever listens: a class text and named
// attributes. A log record is a message of the class "FbxLogMsg" (or one of
// its kinds, "FbxLogMsg:Error" and so on) carrying a raw text, possibly with
// {name} placeholders, and an identifier a translation table may know.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/containers/ordered_map.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxLocalizedTable;
class FbxResult;

// The raw bytes of one attribute value, owned. Values are kept as the bytes
// they were given (a text with its terminating zero, the 4 bytes of an int32,
// ...), which holds exactly what the encoded form would.
class FbxMessageValue {
public:
    FbxMessageValue() noexcept = default;
    ~FbxMessageValue() { Release(); }
    FbxMessageValue(const FbxMessageValue&) = delete;
    FbxMessageValue& operator=(const FbxMessageValue&) = delete;

    // False, with the value left empty, when the copy cannot be had.
    bool AssignBytes(const void* bytes, int count);
    void Release() noexcept;

    const char* Bytes() const noexcept { return bytes_; }
    int Count() const noexcept { return count_; }

private:
    char* bytes_ = nullptr;
    int count_ = 0;
};

// Borrowed bytes, the form in which a value is handed to the attribute map.
struct FbxMessageBytesView {
    const void* bytes;
    int count;
};

template <>
struct FbxStoredCopy<FbxMessageValue> {
    static bool Assign(FbxMessageValue& target, const FbxMessageBytesView& source) {
        return target.AssignBytes(source.bytes, source.count);
    }
};

class FbxMessage {
public:
    // Name of the attribute that holds the class text.
    static constexpr const char* kClassAttribute = "FbxMessageClass";

    // A message with its class text set; null when memory is exhausted.
    static FbxMessage* Create(const char* classText);

    // Destroys the message and gives its memory back to the hooks.
    virtual void Release();
    virtual ~FbxMessage() = default;
    virtual const char* ClassName() const { return "FbxMessage"; }

    FbxMessage(const FbxMessage&) = delete;
    FbxMessage& operator=(const FbxMessage&) = delete;

    // An attribute keeps the value it was first given: setting it again
    // changes nothing and reports true. False when memory runs out or for a
    // null name (and for a negative count or null bytes with a count).
    bool SetAttributeText(const char* name, const char* text);
    bool SetAttributeBytes(const char* name, const void* bytes, int count);

    bool HasAttribute(const char* name) const;
    // False when the attribute is absent. A value that is not a text reads
    // up to its first zero byte.
    bool GetAttributeText(const char* name, FbxCharString& text) const;
    // A new block from the memory hooks with the value's bytes (the caller
    // frees it with FbxMemoryHooks::Release; null for an empty value) and
    // their count. False when the attribute is absent or the block cannot be
    // had.
    bool GetAttributeBytes(const char* name, void*& bytes, int& count) const;
    // The value's text read as a number or a boolean the way property values
    // are read from text.
    bool GetAttributeInt(const char* name, std::int32_t& value) const;
    bool GetAttributeNumber(const char* name, double& value) const;
    bool GetAttributeBool(const char* name, bool& value) const;

    // The class text; empty when it could not be stored.
    FbxCharString ClassText() const;
    // True when the class text is name, or when any of its ':'-separated
    // parts is: "FbxLogMsg:Error" is of "FbxLogMsg:Error", "FbxLogMsg" and
    // "Error".
    bool IsOfClass(const char* name) const;

    // The local time as "%Y-%m-%d %H:%M:%S" into the buffer (cut to fit,
    // always terminated when size > 0); returns the buffer.
    static char* TimestampText(char* buffer, std::size_t size);

    // ---- Value codecs, for callers that build attribute values themselves:
    // the base64 text of a value's raw bytes, and back. ----

    // Empty when memory runs out.
    static FbxCharString EncodeInt(std::int32_t value);
    static FbxCharString EncodeNumber(double value);
    static FbxCharString EncodeByte(std::uint8_t value);
    // The decoded bytes in a new block from the memory hooks (the caller
    // frees it with FbxMemoryHooks::Release; null for a text of no bytes) and
    // their count. False for a text that is not base64 or when the block
    // cannot be had.
    static bool DecodeBytes(const char* text, void*& bytes, int& count);
    // False, with the value untouched, unless the text decodes to exactly as
    // many bytes as the value has.
    static bool DecodeInt(const char* text, std::int32_t& value);
    static bool DecodePointer(const char* text, std::uintptr_t& value);
    static bool DecodeByte(const char* text, std::uint8_t& value);

protected:
    FbxMessage() = default;
    template <typename T, typename... Args>
    friend T* FbxNew(Args&&... args);
    template <typename T>
    friend void FbxDelete(T* object);

private:
    const FbxMessageValue* Find(const char* name) const;

    FbxTextMap<FbxMessageValue> attributes_;
};

class FbxLogMsg : public FbxMessage {
public:
    static constexpr const char* kRawMessageAttribute = "FbxLogMsgRawMessage";
    static constexpr const char* kIdAttribute = "FbxLogMsgID";

    const char* ClassName() const override { return "FbxLogMsg"; }

    // The record's text into the buffer, placeholders expanded: "\{" gives
    // "{", "{name}" gives the value of the attribute name when there is one
    // (else it stays as it is), every other byte is copied. With a table, the
    // translation of the identifier, else of the raw text, replaces the raw
    // text, and inserted values are translated too. At most maxBytes - 1
    // bytes and a zero are written; false when the text was cut, and for a
    // null buffer, maxBytes <= 0 or a record without a raw text.
    virtual bool FormatText(char* buffer, int maxBytes, const FbxLocalizedTable* table) const;
    // The display name registered for the class text; "LOG" when none is.
    virtual const char* KindName() const;

    // A record of the class text with no further attribute; null when memory
    // is exhausted.
    static FbxLogMsg* Create(const char* classText);

    // Records of each kind with their raw text and identifier (null texts are
    // stored as empty ones); null when memory is exhausted.
    static FbxLogMsg* MakeDebug(const char* text, const char* id);
    static FbxLogMsg* MakeInfo(const char* text, const char* id);
    static FbxLogMsg* MakeWarning(const char* text, const char* id);
    static FbxLogMsg* MakeFatal(const char* text, const char* id);
    static FbxLogMsg* MakeError(const char* text, const char* id);
    static FbxLogMsg* MakeErrorFromResult(const FbxResult& result, const char* id);
    static FbxLogMsg* MakeProgress(const char* text, const char* id);
    static FbxLogMsg* MakeBeginOp(const char* text, const char* id);
    static FbxLogMsg* MakeEndOp(const char* text, const char* id);
    static FbxLogMsg* MakeJournal(const char* text, const char* id);
    static FbxLogMsg* MakeRendererCrash(const char* text, const char* id);
    static FbxLogMsg* MakeInsufficientDisk(const char* text, const char* id);
    static FbxLogMsg* MakeInsufficientMemory(const char* text, const char* id);
    static FbxLogMsg* MakeInvalidImages(const char* text, const char* id);
    // The code only tells the caller's reason; the record does not keep it.
    static FbxLogMsg* MakePluginError(const char* text, int code, const char* id);

    // The process-wide kind map from class text to display name. Adding an
    // entry that exists renames it. False when memory runs out.
    static bool RegisterKind(const char* classText, const char* displayName);
    static void UnregisterKind(const char* classText);
    // The ten standard kinds ("FbxLogMsg" "LOG" to "FbxLogMsg:Journal"
    // "JOURNAL"): registered by the first object manager, unregistered by the
    // last one. False when memory runs out (the kinds registered stay).
    static bool RegisterStandardKinds();
    static void UnregisterStandardKinds();

private:
    template <typename T, typename... Args>
    friend T* FbxNew(Args&&... args);
    template <typename T>
    friend void FbxDelete(T* object);
    FbxLogMsg() = default;
    static FbxLogMsg* Make(const char* classText, const char* text, const char* id);
};

}  // namespace rezida
