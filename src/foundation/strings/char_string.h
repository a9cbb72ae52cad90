// The library's one text type: a single pointer to a zero-terminated byte
// buffer of exactly length + 1 bytes from the memory hooks, or to one shared
// empty text that every empty string points at (so empty strings cost no
// allocation). Texts are byte strings: a UTF-8 character counts as its bytes,
// and the length is always counted up to the first zero byte.
//
// Sizes and positions are 32-bit signed, -1 meaning "absent". A start position
// that is negative or beyond the length is taken as the length. Null texts are
// accepted wherever a text is read and mean "nothing" or the empty text.
//
// Growing operations that return bool report false when the memory hooks fail
// and leave the string as it was; constructors and the operations that build a
// new string give the empty text then. No operation throws.
#pragma once

#include <compare>
#include <cstdarg>
#include <cstddef>

#include "platform/printf_format.h"

namespace rezida {

class FbxCharString {
public:
    // Modes of TrimmedCopy: any value other than TrimEnd and TrimStart trims both ends.
    enum TrimMode : int { TrimEnd = 0, TrimStart = 1, TrimBoth = 2 };
    // Modes of PadTo: any other value cuts without padding.
    enum PadMode : int { PadEnd = 0, PadStart = 1, PadBoth = 2 };

    FbxCharString() noexcept : data_(sharedEmpty_) {}
    FbxCharString(const char* text);  // NOLINT(google-explicit-constructor): texts convert freely
    FbxCharString(const char* bytes, int count);
    FbxCharString(const FbxCharString& other);
    FbxCharString(FbxCharString&& other) noexcept : data_(other.data_) {
        other.data_ = sharedEmpty_;
    }
    FbxCharString& operator=(const FbxCharString& other);
    FbxCharString& operator=(FbxCharString&& other) noexcept;
    FbxCharString& operator=(const char* text);
    ~FbxCharString();

    static FbxCharString FromText(const char* text);
    static FbxCharString FromCopy(const FbxCharString& other);
    // count bytes (zero bytes included, though the length stops at the first);
    // empty for null bytes or a count <= 0.
    static FbxCharString FromBytes(const char* bytes, int count);
    // "%d", "%f" and "%f" texts in the "C" locale's form.
    static FbxCharString FromInt(int value);
    static FbxCharString FromFloat(float value);
    static FbxCharString FromDouble(double value);
    // n copies of the character; empty for n <= 0 or a zero character.
    static FbxCharString FromRepeat(char character, int n);

    // The core assignment: a count <= 0 (or null bytes) frees the block and
    // empties the string; an equal length reuses the block in place, any
    // other length reallocates it to count + 1 bytes. The bytes may lie
    // inside this string.
    bool AssignBytes(int count, const char* bytes);
    bool Assign(const FbxCharString& other);
    bool AssignText(const char* text);
    // The first min(n, length of text) bytes; a null text or n <= 0 empties.
    bool AssignPrefix(const char* text, int n);
    bool AssignInt(int value);
    bool AssignFloat(float value);
    bool AssignDouble(double value);
    // A fresh 2-byte block replaces the old one; a failed allocation or a zero
    // character leaves the string empty.
    bool AssignChar(char character);
    // Frees the block; the string becomes empty.
    void Release() noexcept;
    // Hands the heap block to the caller (who frees it with
    // FbxMemoryHooks::Release), or null when the string was empty; the string
    // becomes empty.
    [[nodiscard]] char* Detach() noexcept;
    // Replaces the block by a fresh one of n + 1 bytes whose last byte is zero
    // and whose other bytes the caller fills through Buffer(). The old block
    // goes to *oldBlock (null when there was none), or is freed when oldBlock
    // is null. n = 0 only empties the string (true); a negative n or a failed
    // allocation empties it and gives false.
    bool AllocateRaw(int n, char** oldBlock = nullptr);
    // The writable heap block; null while the string is the shared empty text.
    char* Buffer() noexcept { return HasBlock() ? data_ : nullptr; }
    void Swap(FbxCharString& other) noexcept;

    // Appending reallocates to old length + added + 1 bytes; the added bytes
    // may lie inside this string.
    bool AppendBytes(int count, const char* bytes);
    bool AppendText(const char* text);
    bool Append(const FbxCharString& other);
    // A zero character appends nothing.
    bool AppendChar(char character);
    // The bytes of text up to n or up to its first zero byte, whichever comes
    // first; a null text or n <= 0 leaves the string unchanged.
    bool AppendPrefix(const char* text, int n);
    bool AppendInt(int value);
    bool AppendFloat(float value);
    bool AppendDouble(double value);

    // New strings made of two pieces, in one block of exactly the sum of the
    // lengths plus one.
    static FbxCharString JoinBuffers(int countA, const char* bytesA, int countB,
                                     const char* bytesB);
    FbxCharString Concat(const FbxCharString& other) const;
    FbxCharString ConcatText(const char* text) const;
    FbxCharString ConcatChar(char character) const;
    FbxCharString ConcatInt(int value) const;
    FbxCharString ConcatFloat(float value) const;
    FbxCharString ConcatDouble(double value) const;
    FbxCharString PrefixChar(char character) const;
    FbxCharString PrefixText(const char* text) const;
    FbxCharString PrefixInt(int value) const;
    FbxCharString PrefixFloat(float value) const;

    // Never null.
    const char* Text() const noexcept { return data_; }
    int Length() const noexcept;
    bool IsBlank() const noexcept { return data_ == nullptr || data_[0] == '\0'; }
    // The text from index on; the empty text for an index outside 0..length-1.
    const char* TextAt(int index) const noexcept;
    // The byte at index; 0 for an index outside 0..length-1.
    char CharAt(int index) const noexcept;

    // Byte-wise comparison as unsigned values: -1, 0 or 1. Null reads as "".
    int CompareText(const char* text) const noexcept;
    // Case-insensitive comparison (ASCII letters, as the "C" locale folds
    // them): negative, 0 or positive.
    int CompareTextNoCase(const char* text) const noexcept;
    bool Equals(const FbxCharString& other) const noexcept;
    bool Differs(const FbxCharString& other) const noexcept;
    bool Less(const FbxCharString& other) const noexcept;
    bool LessOrEqual(const FbxCharString& other) const noexcept;
    bool GreaterOrEqual(const FbxCharString& other) const noexcept;
    bool Greater(const FbxCharString& other) const noexcept;
    bool EqualsText(const char* text) const noexcept;
    bool DiffersText(const char* text) const noexcept;
    bool LessText(const char* text) const noexcept;
    bool LessOrEqualText(const char* text) const noexcept;
    bool GreaterOrEqualText(const char* text) const noexcept;
    bool GreaterText(const char* text) const noexcept;

    // Byte positions, -1 when absent. A zero character is never found.
    int FindChar(char character, int start = 0) const noexcept;
    int FindLastChar(char character) const noexcept;
    // First byte at or after start that occurs in the set; -1 for a null set.
    int FindAnyOf(const char* set, int start = 0) const noexcept;
    // First occurrence at or after start; 0 for a null text, start for "".
    int FindText(const char* text, int start = 0) const noexcept;
    // True when the (non-zero) character occurs in the set text.
    static bool ContainsChar(char character, const char* set) noexcept;

    // The core of the substrings: false and an empty destination when start is
    // beyond the length or count is negative; otherwise the destination gets
    // the bytes from start, count cut to what remains. The destination may be
    // this string.
    bool CopyRange(FbxCharString& destination, int count, int start) const;
    FbxCharString Slice(int start, int count) const;
    FbxCharString SliceFrom(int start) const;
    // The first / last n bytes (all when shorter; empty for n <= 0).
    FbxCharString Head(int n) const;
    FbxCharString Tail(int n) const;

    // Replaces every byte equal to from (in place, keeping the block); true
    // when any was replaced.
    bool SwapChars(char from, char to) noexcept;
    // Copies with ASCII letters converted, as the "C" locale's toupper and
    // tolower do.
    FbxCharString UpperCopy() const;
    FbxCharString LowerCopy() const;
    // Removes bytes equal to the character (white space, as the "C" locale's
    // isspace has it, for a zero character) from the end, the start or both.
    FbxCharString TrimmedCopy(int mode = TrimBoth, char character = '\0') const;
    // The first width bytes, padded with the character up to width at the end,
    // the start, or both (the odd byte at the end).
    FbxCharString PadTo(int mode, int width, char character = ' ') const;
    // Replaces the first occurrence of search at or after position (a null
    // replacement removes it) and moves position past the inserted text; false
    // and nothing changed when there is none. A null or empty search finds
    // nothing.
    bool ReplaceFirstFrom(const char* search, const char* replacement, int& position);
    bool ReplaceFirstAt(const char* search, const char* replacement, int position = 0);
    // Replaces every occurrence, left to right; inserted text is never
    // searched again. True when at least one occurrence was replaced.
    bool ReplaceEvery(const char* search, const char* replacement);
    // Tokens are the maximal runs of bytes not in the separator set (a null
    // set separates nothing).
    int CountTokens(const char* separators) const noexcept;
    // Token `index` (0-based); empty when there is no such token.
    FbxCharString TokenAt(int index, const char* separators) const;
    // The first token at or after byte `position` (0, or where the previous
    // call left it), which moves past it (to the end when there is none, and
    // the token is empty). Walking a text's tokens this way costs one pass,
    // where TokenAt scans from the start.
    FbxCharString NextToken(const char* separators, int& position) const;

    FbxCharString& operator+=(const FbxCharString& other) {
        Append(other);
        return *this;
    }
    FbxCharString& operator+=(const char* text) {
        AppendText(text);
        return *this;
    }
    FbxCharString& operator+=(char character) {
        AppendChar(character);
        return *this;
    }

    friend bool operator==(const FbxCharString& a, const FbxCharString& b) noexcept {
        return a.Equals(b);
    }
    friend bool operator==(const FbxCharString& a, const char* b) noexcept {
        return a.EqualsText(b);
    }
    friend std::strong_ordering operator<=>(const FbxCharString& a,
                                            const FbxCharString& b) noexcept {
        return a.CompareText(b.data_) <=> 0;
    }
    friend std::strong_ordering operator<=>(const FbxCharString& a, const char* b) noexcept {
        return a.CompareText(b) <=> 0;
    }

private:
    bool HasBlock() const noexcept { return data_ != sharedEmpty_; }
    bool StoreBytes(std::size_t count, const char* bytes);
    bool AddBytes(std::size_t count, const char* bytes);
    void Adopt(char* block) noexcept;
    static FbxCharString Joined(std::size_t countA, const char* bytesA, std::size_t countB,
                                const char* bytesB);

    // The shared empty text: one zero byte, never written, never freed.
    static char sharedEmpty_[1];
    char* data_;
};

static_assert(sizeof(FbxCharString) == sizeof(char*));

inline void swap(FbxCharString& a, FbxCharString& b) noexcept { a.Swap(b); }

inline FbxCharString operator+(const FbxCharString& a, const FbxCharString& b) {
    return a.Concat(b);
}
inline FbxCharString operator+(const FbxCharString& a, const char* b) { return a.ConcatText(b); }
inline FbxCharString operator+(const char* a, const FbxCharString& b) { return b.PrefixText(a); }
inline FbxCharString operator+(const FbxCharString& a, char b) { return a.ConcatChar(b); }
inline FbxCharString operator+(char a, const FbxCharString& b) { return b.PrefixChar(a); }

// printf-style formatting into a caller's buffer, numbers in the "C" locale's
// form. The text is cut to fit and always terminated (size > 0). Returns the
// number of bytes written without the terminator, or -1 when the text did not
// fit, the buffer is null or empty, or the format is null.
int FormatToBuffer(char* buffer, std::size_t size, const char* format, ...)
    REZIDA_PRINTF_FORMAT(3, 4);
int FormatToBufferV(char* buffer, std::size_t size, const char* format, std::va_list args);

}  // namespace rezida
