/*
 * Stores, joins, searches and edits zero-terminated byte texts whose blocks come from the memory
 * hooks. StoreBytes replaces a text, AddBytes extends one and Joined builds a new one from up to
 * two pieces, so the size limit and the terminator are handled mainly there; AllocateRaw serves
 * code that fills the bytes itself. Numbers become text in a stack buffer first and then take the
 * same paths. data_ points either at the shared empty byte or at a block the object owns, and
 * HasBlock tells which. The replacing edits build a separate result and swap it in last, so a
 * failure leaves the old text.
 */
#include "foundation/strings/char_string.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "foundation/memory/memory_hooks.h"
#include "platform/number_format.h"

namespace rezida {

// The address, not the content, marks a string without a block: a heap block may hold an empty
// text too and must still be freed. The constant initializer puts the byte in place before any
// dynamic initialization, so global strings can point at it.
char FbxCharString::sharedEmpty_[1] = {'\0'};

namespace {

// Lengths stay representable as the 32-bit sizes of the interface.
constexpr std::size_t kMaxLength = INT_MAX;

std::size_t TextLength(const char* text) { return text != nullptr ? std::strlen(text) : 0; }

// True when bytes lies inside the `length` + 1 bytes of block.
bool PointsInto(const char* bytes, const char* block, std::size_t length) {
    // Compared as integers because ordering pointers into unrelated objects has no specified
    // result. The subtraction runs only after address >= first, so it cannot wrap, and <= lets the
    // terminator count as inside.
    const auto address = reinterpret_cast<std::uintptr_t>(bytes);
    const auto first = reinterpret_cast<std::uintptr_t>(block);
    return address >= first && address - first <= length;
}

// Turns a negative count into 0 before the cast; as a size_t, -1 would become a huge length.
std::size_t CountOf(int count, const char* bytes) {
    return (bytes == nullptr || count <= 0) ? 0 : static_cast<std::size_t>(count);
}

// Bytes of text up to n or its first zero byte, whichever comes first.
std::size_t PrefixLength(const char* text, int n) {
    if (text == nullptr || n <= 0) return 0;
    // The search is bounded by n, so text needs no terminator within its first n bytes. For "abc",
    // n = 10 gives 3 and n = 2 gives 2.
    const void* zero = std::memchr(text, '\0', static_cast<std::size_t>(n));
    return zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - text)
                           : static_cast<std::size_t>(n);
}

// Number texts: "%d" needs at most 12 bytes of its 20, the "%f" of a float at
// most 48 of its 50; a double gets room for its longest "%f" text, so large
// magnitudes are written whole instead of cut.
struct NumberText {
    // Returned by value, so a number needs no heap block until it is stored. Bytes past length are
    // left uninitialized; callers pass length on and do not measure the text again.
    char bytes[platform::kFixedTextCapacity];
    std::size_t length;
};

NumberText IntText(int value) {
    NumberText text;
    // A negative result becomes length 0, so a failed conversion appends nothing, and assigning it
    // empties the string.
    const int length = platform::FormatInt(value, text.bytes, 20);
    text.length = length > 0 ? static_cast<std::size_t>(length) : 0;
    return text;
}

// The capacity must lie between 1 and kFixedTextCapacity: it bounds the writing into bytes, and
// capacity - 1 would wrap for 0. A reported length of 50 at capacity 50 is taken as 49, leaving
// out the terminator's place.
NumberText FixedText(double value, std::size_t capacity) {
    NumberText text;
    const int length = platform::FormatFixed(value, text.bytes, capacity);
    text.length = length > 0 ? static_cast<std::size_t>(length) : 0;
    if (text.length >= capacity) text.length = capacity - 1;
    return text;
}

NumberText FloatText(float value) { return FixedText(value, 50); }
NumberText DoubleText(double value) { return FixedText(value, platform::kFixedTextCapacity); }

// The range from '\t' to '\r' takes in tab, line feed, vertical tab, form feed and carriage
// return. The process locale has no influence, unlike with isspace.
bool IsAsciiSpace(unsigned char byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// Bytes outside the ASCII letters pass unchanged, so the bytes of multi-byte UTF-8 characters stay
// intact.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Start positions: negative or beyond the length both read as the length.
std::size_t ClampStart(int start, std::size_t length) {
    // The sign is tested before the cast. With length 5, a start of 3 stays 3, while -1 and 7 both
    // become 5, where a search has nothing left to scan.
    return (start < 0 || static_cast<std::size_t>(start) > length) ? length
                                                                   : static_cast<std::size_t>(start);
}

// strchr also matches the terminator of its text, so without the test for 0 a zero byte would
// count as a separator.
bool IsSeparator(unsigned char byte, const char* separators) {
    return separators != nullptr && byte != 0 && std::strchr(separators, byte) != nullptr;
}

}  // namespace

// ---- construction and assignment -------------------------------------------------------------

FbxCharString::FbxCharString(const char* text) : data_(sharedEmpty_) {
    // data_ has to point at the shared empty text before this call, since StoreBytes asks HasBlock
    // whether there is an old block to reuse. If the allocation fails, the new string simply stays
    // empty.
    StoreBytes(TextLength(text), text);
}

FbxCharString::FbxCharString(const char* bytes, int count) : data_(sharedEmpty_) {
    StoreBytes(CountOf(count, bytes), bytes);
}

FbxCharString::FbxCharString(const FbxCharString& other) : data_(sharedEmpty_) {
    // The source is measured up to its first zero byte, so bytes behind an embedded zero are not
    // copied, and the new block fits the visible text.
    if (other.HasBlock()) StoreBytes(std::strlen(other.data_), other.data_);
}

FbxCharString& FbxCharString::operator=(const FbxCharString& other) {
    // Self-assignment needs no test: the lengths are equal, so StoreBytes moves the bytes onto
    // themselves. The result is dropped here; a caller that must know about a failed allocation
    // uses Assign.
    Assign(other);
    return *this;
}

FbxCharString& FbxCharString::operator=(FbxCharString&& other) noexcept {
    // Without this test a self-move would release its own text. Otherwise the old block is freed
    // first and the swap leaves other with the shared empty text.
    if (this != &other) {
        Release();
        Swap(other);
    }
    return *this;
}

FbxCharString& FbxCharString::operator=(const char* text) {
    AssignText(text);
    return *this;
}

FbxCharString::~FbxCharString() { Release(); }

FbxCharString FbxCharString::FromText(const char* text) { return FbxCharString(text); }
FbxCharString FbxCharString::FromCopy(const FbxCharString& other) { return FbxCharString(other); }
FbxCharString FbxCharString::FromBytes(const char* bytes, int count) {
    return FbxCharString(bytes, count);
}

FbxCharString FbxCharString::FromInt(int value) {
    const NumberText text = IntText(value);
    // A second piece of length 0 makes Joined a plain copy into a block of the exact size. The
    // other number and substring builders use it the same way.
    return Joined(text.length, text.bytes, 0, nullptr);
}

FbxCharString FbxCharString::FromFloat(float value) {
    const NumberText text = FloatText(value);
    return Joined(text.length, text.bytes, 0, nullptr);
}

FbxCharString FbxCharString::FromDouble(double value) {
    const NumberText text = DoubleText(value);
    return Joined(text.length, text.bytes, 0, nullptr);
}

FbxCharString FbxCharString::FromRepeat(char character, int n) {
    FbxCharString result;
    // A zero character is refused because n zero bytes would occupy a block and still read as the
    // empty text.
    if (character == '\0' || n <= 0) return result;
    if (result.AllocateRaw(n)) std::memset(result.data_, character, static_cast<std::size_t>(n));
    return result;
}

// Takes ownership of block, which must come from the memory hooks because Release will hand it
// back there. The old block is freed first, so nothing still to be read may lie in it.
void FbxCharString::Adopt(char* block) noexcept {
    Release();
    data_ = block != nullptr ? block : sharedEmpty_;
}

// data_ changes only after an allocation has succeeded, so a false result leaves the old text in
// place. A count of 0 needs no memory and cannot fail.
bool FbxCharString::StoreBytes(std::size_t count, const char* bytes) {
    if (count == 0 || bytes == nullptr) {
        Release();
        return true;
    }
    if (count > kMaxLength) return false;
    if (HasBlock()) {
        // The visible text is measured, not the block, which can be larger after SwapChars has cut
        // the text short.
        const std::size_t length = std::strlen(data_);
        // With equal lengths the zero byte at data_[count] is already there, so only the text
        // bytes need moving.
        if (length == count) {
            std::memmove(data_, bytes, count);  // the bytes may be our own
            return true;
        }
        // Reached with a different length only. Assigning "abcdef" its own text from offset 2
        // gives count 4 against length 6, so "cdef" is copied out before the old block goes.
        if (PointsInto(bytes, data_, length)) {
            // Reallocating would move or cut the source: copy into a fresh block.
            char* block = static_cast<char*>(FbxMemoryHooks::Allocate(count + 1));
            if (block == nullptr) return false;
            std::memcpy(block, bytes, count);
            block[count] = '\0';
            // Must follow the memcpy, because Adopt frees the block that bytes points into.
            Adopt(block);
            return true;
        }
    }
    // The shared empty text is not a block of the memory hooks, so null is passed in its place.
    char* block = static_cast<char*>(
        FbxMemoryHooks::Reallocate(HasBlock() ? data_ : nullptr, count + 1));
    if (block == nullptr) return false;
    data_ = block;
    std::memcpy(data_, bytes, count);
    data_[count] = '\0';
    return true;
}

bool FbxCharString::AssignBytes(int count, const char* bytes) {
    return StoreBytes(CountOf(count, bytes), bytes);
}

bool FbxCharString::Assign(const FbxCharString& other) {
    return StoreBytes(std::strlen(other.data_), other.data_);
}

bool FbxCharString::AssignText(const char* text) { return StoreBytes(TextLength(text), text); }

bool FbxCharString::AssignPrefix(const char* text, int n) {
    return StoreBytes(PrefixLength(text, n), text);
}

bool FbxCharString::AssignInt(int value) {
    const NumberText text = IntText(value);
    return StoreBytes(text.length, text.bytes);
}

bool FbxCharString::AssignFloat(float value) {
    const NumberText text = FloatText(value);
    return StoreBytes(text.length, text.bytes);
}

bool FbxCharString::AssignDouble(double value) {
    const NumberText text = DoubleText(value);
    return StoreBytes(text.length, text.bytes);
}

bool FbxCharString::AssignChar(char character) {
    // The character arrives by value, so freeing the block first cannot destroy it, even if it was
    // read from this string. Unlike in StoreBytes, the old text is gone if the allocation then
    // fails.
    Release();
    if (character == '\0') return true;
    char* block = static_cast<char*>(FbxMemoryHooks::Allocate(2));
    if (block == nullptr) return false;
    block[0] = character;
    block[1] = '\0';
    data_ = block;
    return true;
}

void FbxCharString::Release() noexcept {
    // Resetting data_ afterwards makes a second Release, or the destructor after it, find no block
    // and free nothing.
    if (HasBlock()) FbxMemoryHooks::Release(data_);
    data_ = sharedEmpty_;
}

char* FbxCharString::Detach() noexcept {
    // Ownership decides here, not the text: a string that SwapChars cut to nothing still hands
    // over its block.
    char* block = HasBlock() ? data_ : nullptr;
    data_ = sharedEmpty_;
    return block;
}

bool FbxCharString::AllocateRaw(int n, char** oldBlock) {
    // Detaching comes first, so the string is already empty on each of the early returns below,
    // and a caller that asked for the old block gets it even when the allocation fails.
    char* old = Detach();
    if (oldBlock != nullptr) {
        *oldBlock = old;
    } else {
        FbxMemoryHooks::Release(old);
    }
    if (n == 0) return true;
    if (n < 0) return false;
    char* block = static_cast<char*>(FbxMemoryHooks::Allocate(static_cast<std::size_t>(n) + 1));
    if (block == nullptr) return false;
    // Only the terminator is set. The other bytes are indeterminate until the caller fills them,
    // and Length and the other methods that measure the text must not run before that.
    block[n] = '\0';
    data_ = block;
    return true;
}

void FbxCharString::Swap(FbxCharString& other) noexcept {
    // Only the pointers change hands, so this cannot fail, and it works when either side is the
    // shared empty text.
    char* mine = data_;
    data_ = other.data_;
    other.data_ = mine;
}

// ---- appending -------------------------------------------------------------------------------

bool FbxCharString::AddBytes(std::size_t count, const char* bytes) {
    // Nothing to add counts as success and leaves the block alone, even when the string is empty.
    if (count == 0 || bytes == nullptr) return true;
    const std::size_t length = std::strlen(data_);
    // Written as a subtraction so that the sum cannot overflow: with 2 bytes left below the limit,
    // a count of 3 is refused.
    if (count > kMaxLength - length) return false;
    // Bytes taken from this very string are found again at the same offset
    // in the reallocated block.
    const bool own = HasBlock() && PointsInto(bytes, data_, length);
    // Taken before the reallocation, after which bytes may point into freed memory. Appending
    // "abc" to itself gives offset 0 and a block of 7 bytes; the copy then reads bytes 0 to 2 and
    // writes bytes 3 to 5, so source and target do not overlap.
    const std::size_t offset = own ? static_cast<std::size_t>(bytes - data_) : 0;
    char* block = static_cast<char*>(
        FbxMemoryHooks::Reallocate(HasBlock() ? data_ : nullptr, length + count + 1));
    if (block == nullptr) return false;
    data_ = block;
    std::memcpy(data_ + length, own ? data_ + offset : bytes, count);
    data_[length + count] = '\0';
    return true;
}

bool FbxCharString::AppendBytes(int count, const char* bytes) {
    return AddBytes(CountOf(count, bytes), bytes);
}

bool FbxCharString::AppendText(const char* text) { return AddBytes(TextLength(text), text); }

bool FbxCharString::Append(const FbxCharString& other) {
    return AddBytes(std::strlen(other.data_), other.data_);
}

bool FbxCharString::AppendChar(char character) {
    // For a zero character the count is 0 and AddBytes returns at once, which keeps an embedded
    // terminator out of the text.
    return AddBytes(character != '\0' ? 1 : 0, &character);
}

bool FbxCharString::AppendPrefix(const char* text, int n) {
    return AddBytes(PrefixLength(text, n), text);
}

bool FbxCharString::AppendInt(int value) {
    const NumberText text = IntText(value);
    return AddBytes(text.length, text.bytes);
}

bool FbxCharString::AppendFloat(float value) {
    const NumberText text = FloatText(value);
    return AddBytes(text.length, text.bytes);
}

bool FbxCharString::AppendDouble(double value) {
    const NumberText text = DoubleText(value);
    return AddBytes(text.length, text.bytes);
}

// ---- concatenation ---------------------------------------------------------------------------

FbxCharString FbxCharString::Joined(std::size_t countA, const char* bytesA, std::size_t countB,
                                    const char* bytesB) {
    // The pieces are only read and the result gets its own block, so both may come from the same
    // string. A total beyond the limit and a failed allocation both give the empty text, which a
    // caller cannot tell from two empty pieces.
    FbxCharString result;
    if (bytesA == nullptr) countA = 0;
    if (bytesB == nullptr) countB = 0;
    // countA is checked first, so kMaxLength - countA cannot wrap in the second test.
    if (countA > kMaxLength || countB > kMaxLength - countA) return result;
    const std::size_t total = countA + countB;
    if (total == 0) return result;
    char* block = static_cast<char*>(FbxMemoryHooks::Allocate(total + 1));
    if (block == nullptr) return result;
    if (countA > 0) std::memcpy(block, bytesA, countA);
    if (countB > 0) std::memcpy(block + countA, bytesB, countB);
    block[total] = '\0';
    // Set directly: result still points at the shared empty text, so there is no old block to
    // free.
    result.data_ = block;
    return result;
}

FbxCharString FbxCharString::JoinBuffers(int countA, const char* bytesA, int countB,
                                         const char* bytesB) {
    return Joined(CountOf(countA, bytesA), bytesA, CountOf(countB, bytesB), bytesB);
}

FbxCharString FbxCharString::Concat(const FbxCharString& other) const {
    return Joined(std::strlen(data_), data_, std::strlen(other.data_), other.data_);
}

FbxCharString FbxCharString::ConcatText(const char* text) const {
    return Joined(std::strlen(data_), data_, TextLength(text), text);
}

FbxCharString FbxCharString::ConcatChar(char character) const {
    // A zero character has length 0, so the result is a plain copy of this text.
    return Joined(std::strlen(data_), data_, character != '\0' ? 1 : 0, &character);
}

FbxCharString FbxCharString::ConcatInt(int value) const {
    const NumberText text = IntText(value);
    return Joined(std::strlen(data_), data_, text.length, text.bytes);
}

FbxCharString FbxCharString::ConcatFloat(float value) const {
    const NumberText text = FloatText(value);
    return Joined(std::strlen(data_), data_, text.length, text.bytes);
}

FbxCharString FbxCharString::ConcatDouble(double value) const {
    const NumberText text = DoubleText(value);
    return Joined(std::strlen(data_), data_, text.length, text.bytes);
}

FbxCharString FbxCharString::PrefixChar(char character) const {
    return Joined(character != '\0' ? 1 : 0, &character, std::strlen(data_), data_);
}

FbxCharString FbxCharString::PrefixText(const char* text) const {
    return Joined(TextLength(text), text, std::strlen(data_), data_);
}

FbxCharString FbxCharString::PrefixInt(int value) const {
    const NumberText text = IntText(value);
    return Joined(text.length, text.bytes, std::strlen(data_), data_);
}

FbxCharString FbxCharString::PrefixFloat(float value) const {
    const NumberText text = FloatText(value);
    return Joined(text.length, text.bytes, std::strlen(data_), data_);
}

// ---- access and comparison -------------------------------------------------------------------

int FbxCharString::Length() const noexcept { return static_cast<int>(std::strlen(data_)); }

const char* FbxCharString::TextAt(int index) const noexcept {
    // An index equal to the length is refused as well. The empty text returned then lies outside
    // this string's buffer, so the distance between the result and Text() means nothing in that
    // case.
    if (index < 0 || index >= Length()) return sharedEmpty_;
    return data_ + index;
}

char FbxCharString::CharAt(int index) const noexcept {
    // Length scans the text on each call, so reading a long text byte by byte through CharAt takes
    // quadratic time; walk Text() instead.
    if (index < 0 || index >= Length()) return '\0';
    return data_[index];
}

int FbxCharString::CompareText(const char* text) const noexcept {
    // strcmp compares the bytes as unsigned char.
    const int order = std::strcmp(data_, text != nullptr ? text : "");
    // strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 here.
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int FbxCharString::CompareTextNoCase(const char* text) const noexcept {
    const auto* a = reinterpret_cast<const unsigned char*>(data_);
    const auto* b = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
    for (;; ++a, ++b) {
        // Both sides are folded to lower case and compared as unsigned bytes, which also sets the
        // order: '_' (95) sorts before 'A', which is folded to 97.
        const int ca = static_cast<unsigned char>(AsciiLower(static_cast<char>(*a)));
        const int cb = static_cast<unsigned char>(AsciiLower(static_cast<char>(*b)));
        // Returns the raw difference, not just -1 or 1: "abc" against "AB" gives 'c' - 0 = 99. If
        // one text ends first its zero differs from the other byte, so neither pointer runs past
        // its terminator.
        if (ca != cb || ca == 0) return ca - cb;
    }
}

// This and the relations below all rest on CompareText, so they agree with each other and with the
// comparison operators. Case counts, and bytes from 0x80 up sort after ASCII.
bool FbxCharString::Equals(const FbxCharString& other) const noexcept {
    return CompareText(other.data_) == 0;
}
bool FbxCharString::Differs(const FbxCharString& other) const noexcept {
    return CompareText(other.data_) != 0;
}
bool FbxCharString::Less(const FbxCharString& other) const noexcept {
    return CompareText(other.data_) < 0;
}
bool FbxCharString::LessOrEqual(const FbxCharString& other) const noexcept {
    return CompareText(other.data_) <= 0;
}
bool FbxCharString::GreaterOrEqual(const FbxCharString& other) const noexcept {
    return CompareText(other.data_) >= 0;
}
bool FbxCharString::Greater(const FbxCharString& other) const noexcept {
    return CompareText(other.data_) > 0;
}
bool FbxCharString::EqualsText(const char* text) const noexcept { return CompareText(text) == 0; }
bool FbxCharString::DiffersText(const char* text) const noexcept { return CompareText(text) != 0; }
bool FbxCharString::LessText(const char* text) const noexcept { return CompareText(text) < 0; }
bool FbxCharString::LessOrEqualText(const char* text) const noexcept {
    return CompareText(text) <= 0;
}
bool FbxCharString::GreaterOrEqualText(const char* text) const noexcept {
    return CompareText(text) >= 0;
}
bool FbxCharString::GreaterText(const char* text) const noexcept { return CompareText(text) > 0; }

// ---- search ----------------------------------------------------------------------------------

int FbxCharString::FindChar(char character, int start) const noexcept {
    const std::size_t length = std::strlen(data_);
    const std::size_t from = ClampStart(start, length);
    // The terminator lies outside the length - from bytes searched, so a zero character is not
    // found, and a start at the end searches 0 bytes and gives -1.
    const void* hit = std::memchr(data_ + from, character, length - from);
    return hit != nullptr ? static_cast<int>(static_cast<const char*>(hit) - data_) : -1;
}

int FbxCharString::FindLastChar(char character) const noexcept {
    // strrchr would report the position of the terminator for a zero character.
    if (character == '\0') return -1;
    const char* hit = std::strrchr(data_, character);
    return hit != nullptr ? static_cast<int>(hit - data_) : -1;
}

int FbxCharString::FindAnyOf(const char* set, int start) const noexcept {
    if (set == nullptr) return -1;
    const std::size_t from = ClampStart(start, std::strlen(data_));
    const char* hit = std::strpbrk(data_ + from, set);
    return hit != nullptr ? static_cast<int>(hit - data_) : -1;
}

int FbxCharString::FindText(const char* text, int start) const noexcept {
    if (text == nullptr) return 0;
    const std::size_t from = ClampStart(start, std::strlen(data_));
    // The hit is measured from the start of the text, not from the start position: "bc" in
    // "abcabc" from 2 gives 4. For an empty text strstr returns its starting point, hence the
    // clamped start.
    const char* hit = std::strstr(data_ + from, text);
    return hit != nullptr ? static_cast<int>(hit - data_) : -1;
}

bool FbxCharString::ContainsChar(char character, const char* set) noexcept {
    // strchr finds the terminator of the set when asked for a zero character, so that case is
    // excluded first.
    return character != '\0' && set != nullptr && std::strchr(set, character) != nullptr;
}

// ---- substrings ------------------------------------------------------------------------------

bool FbxCharString::CopyRange(FbxCharString& destination, int count, int start) const {
    const std::size_t length = std::strlen(data_);
    // A negative start is an error here, while the searches read it as the length. A start equal
    // to the length is accepted and gives an empty destination and true. When the destination is
    // this string, an error empties this string.
    if (start < 0 || static_cast<std::size_t>(start) > length || count < 0) {
        destination.Release();
        return false;
    }
    const std::size_t from = static_cast<std::size_t>(start);
    std::size_t bytes = static_cast<std::size_t>(count);
    // Comparing with length - from avoids adding two large numbers. For "abcdef", start 4 and
    // count 10 leave 2 bytes, "ef". If that is stored into this same string, StoreBytes sees the
    // overlap and copies to a fresh block.
    if (bytes > length - from) bytes = length - from;
    return destination.StoreBytes(bytes, data_ + from);
}

FbxCharString FbxCharString::Slice(int start, int count) const {
    FbxCharString result;
    if (count != 0) CopyRange(result, count, start);
    return result;
}

FbxCharString FbxCharString::SliceFrom(int start) const {
    FbxCharString result;
    const int length = Length();
    // The check keeps length - start from going negative; a start outside the text gives the empty
    // string.
    if (start >= 0 && start <= length) CopyRange(result, length - start, start);
    return result;
}

FbxCharString FbxCharString::Head(int n) const {
    if (n <= 0) return FbxCharString();
    const std::size_t length = std::strlen(data_);
    const std::size_t bytes = static_cast<std::size_t>(n) < length ? static_cast<std::size_t>(n) : length;
    return Joined(bytes, data_, 0, nullptr);
}

FbxCharString FbxCharString::Tail(int n) const {
    if (n <= 0) return FbxCharString();
    const std::size_t length = std::strlen(data_);
    const std::size_t bytes = static_cast<std::size_t>(n) < length ? static_cast<std::size_t>(n) : length;
    // For "abcdef" and n = 2 the copy begins at 6 - 2 = 4 and gives "ef"; with n at or above the
    // length it begins at 0.
    return Joined(bytes, data_ + (length - bytes), 0, nullptr);
}

// ---- edits -----------------------------------------------------------------------------------

bool FbxCharString::SwapChars(char from, char to) noexcept {
    // Without a block data_ is the byte shared by the empty strings, which must not be written. A
    // zero from is refused because the loop stops before the terminator and could not match it.
    if (from == '\0' || !HasBlock()) return false;
    bool replaced = false;
    for (char* p = data_; *p != '\0'; ++p) {
        if (*p == from) {
            *p = to;
            replaced = true;
            if (to == '\0') break;  // the text ends here now
        }
    }
    return replaced;
}

FbxCharString FbxCharString::UpperCopy() const {
    FbxCharString copy(*this);
    // The copy has no block when this text is empty or the allocation failed; the empty text is
    // returned then. The conversion writes only to the copy's own block.
    if (copy.HasBlock()) {
        for (char* p = copy.data_; *p != '\0'; ++p) *p = AsciiUpper(*p);
    }
    return copy;
}

FbxCharString FbxCharString::LowerCopy() const {
    FbxCharString copy(*this);
    if (copy.HasBlock()) {
        for (char* p = copy.data_; *p != '\0'; ++p) *p = AsciiLower(*p);
    }
    return copy;
}

FbxCharString FbxCharString::TrimmedCopy(int mode, char character) const {
    const auto removable = [character](char c) {
        return character == '\0' ? IsAsciiSpace(static_cast<unsigned char>(c)) : c == character;
    };
    std::size_t begin = 0;
    // The end is trimmed first, then the start, and both loops stop where the bounds meet. "  ab "
    // trimmed on both sides gives end 4 and begin 2, so 2 bytes are copied; a text of blanks alone
    // gives 0 bytes and the empty string.
    std::size_t end = std::strlen(data_);
    if (mode != TrimStart) {
        while (end > begin && removable(data_[end - 1])) --end;
    }
    if (mode != TrimEnd) {
        while (begin < end && removable(data_[begin])) ++begin;
    }
    return Joined(end - begin, data_ + begin, 0, nullptr);
}

FbxCharString FbxCharString::PadTo(int mode, int width, char character) const {
    // A width of 0 or less keeps nothing and gives the empty string.
    const std::size_t wanted = width > 0 ? static_cast<std::size_t>(width) : 0;
    const std::size_t length = std::strlen(data_);
    const std::size_t kept = length < wanted ? length : wanted;
    std::size_t before = 0;
    std::size_t after = 0;
    if (kept < wanted && character != '\0') {
        // "abc" at width 8 needs 5 bytes: PadBoth puts 5 >> 1 = 2 before and 3 after. With a zero
        // character this step is skipped, so a short text comes back unpadded.
        const std::size_t pad = wanted - kept;
        if (mode == PadEnd) {
            after = pad;
        } else if (mode == PadStart) {
            before = pad;
        } else if (mode == PadBoth) {
            before = pad >> 1;
            after = pad - before;
        }
    }
    FbxCharString result;
    // The total is either the wanted width or the shorter kept length, so it fits the int that
    // AllocateRaw takes.
    const std::size_t total = before + kept + after;
    if (total == 0 || !result.AllocateRaw(static_cast<int>(total))) return result;
    std::memset(result.data_, character, before);
    std::memcpy(result.data_ + before, data_, kept);
    std::memset(result.data_ + before + kept, character, after);
    return result;
}

bool FbxCharString::ReplaceFirstFrom(const char* search, const char* replacement, int& position) {
    // strstr matches an empty search at any position, so it is refused before the search.
    if (search == nullptr || search[0] == '\0') return false;
    // FindText reads a negative position as the length, so nothing is found from there and
    // position stays as it was.
    const int found = FindText(search, position);
    if (found < 0) return false;
    const std::size_t length = std::strlen(data_);
    const std::size_t at = static_cast<std::size_t>(found);
    const std::size_t after = at + std::strlen(search);
    const std::size_t replacementLength = TextLength(replacement);
    if (replacementLength > kMaxLength - (length - (after - at))) return false;
    const std::size_t total = length - (after - at) + replacementLength;
    // This string stays untouched until the swap. Its old block then lives in result until the
    // function returns, so search and replacement may point into this very text.
    FbxCharString result;
    if (total > 0) {
        if (!result.AllocateRaw(static_cast<int>(total))) return false;
        std::memcpy(result.data_, data_, at);
        if (replacementLength > 0) std::memcpy(result.data_ + at, replacement, replacementLength);
        std::memcpy(result.data_ + at + replacementLength, data_ + after, length - after);
    }
    Swap(result);
    // Replacing "-" by "+-+" in "a-b-c" from 0 finds index 1 and sets position to 1 + 3 = 4, the
    // 'b', so a loop over this call does not match the inserted "-" again.
    position = static_cast<int>(at + replacementLength);
    return true;
}

bool FbxCharString::ReplaceFirstAt(const char* search, const char* replacement, int position) {
    // position is this function's own copy, so the caller does not learn where the replacement
    // ended.
    return ReplaceFirstFrom(search, replacement, position);
}

bool FbxCharString::ReplaceEvery(const char* search, const char* replacement) {
    if (search == nullptr || search[0] == '\0') return false;
    const std::size_t searchLength = std::strlen(search);
    const std::size_t replacementLength = TextLength(replacement);
    const std::size_t length = std::strlen(data_);
    // Each search resumes right after the text just inserted, which is the
    // same as scanning the original left to right without overlaps: count
    // first, then build the result in one block of its exact size.
    std::size_t occurrences = 0;
    for (const char* p = std::strstr(data_, search); p != nullptr;
         p = std::strstr(p + searchLength, search)) {
        ++occurrences;
    }
    if (occurrences == 0) return false;
    // For "aXbX" with "X" replaced by "--", 2 matches leave 4 - 2 = 2 kept bytes and a total of 2
    // + 2 * 2 = 6.
    const std::size_t kept = length - occurrences * searchLength;
    // Dividing the remaining room avoids overflow in the product below, and the test for 0 keeps
    // an empty replacement from dividing by zero.
    if (replacementLength != 0 && occurrences > (kMaxLength - kept) / replacementLength) return false;
    const std::size_t total = kept + occurrences * replacementLength;
    FbxCharString result;
    // The total is 0 when the matches cover the whole text and nothing is inserted; result then
    // stays the shared empty text without an allocation.
    if (total > 0) {
        if (!result.AllocateRaw(static_cast<int>(total))) return false;
        char* out = result.data_;
        const char* rest = data_;
        for (const char* p = std::strstr(rest, search); p != nullptr;
             p = std::strstr(rest, search)) {
            // Each round copies the untouched bytes before the match, then the replacement, and
            // moves rest behind the match. This search must step exactly like the counting loop,
            // or the copies would not fit the block.
            const std::size_t before = static_cast<std::size_t>(p - rest);
            std::memcpy(out, rest, before);
            out += before;
            if (replacementLength > 0) std::memcpy(out, replacement, replacementLength);
            out += replacementLength;
            rest = p + searchLength;
        }
        // Copies what follows the last match; AllocateRaw has already written the terminator
        // behind it.
        std::memcpy(out, rest, std::strlen(rest));
    }
    Swap(result);
    return true;
}

int FbxCharString::CountTokens(const char* separators) const noexcept {
    int count = 0;
    bool inToken = false;
    for (const char* p = data_; *p != '\0'; ++p) {
        const bool separator = IsSeparator(static_cast<unsigned char>(*p), separators);
        // Counts a token at its first byte, where a separator or the start of the text came
        // before. ",a,,b" with "," gives 2, as neighbouring separators enclose no empty token.
        if (!separator && !inToken) ++count;
        inToken = !separator;
    }
    return count;
}

FbxCharString FbxCharString::TokenAt(int index, const char* separators) const {
    if (index < 0) return FbxCharString();
    // Starts at -1 so that the first token raises it to 0, matching the 0-based index.
    int seen = -1;
    const char* p = data_;
    while (*p != '\0') {
        while (*p != '\0' && IsSeparator(static_cast<unsigned char>(*p), separators)) ++p;
        // Only separators were left, so the trailing run must not count as a token.
        if (*p == '\0') break;
        const char* begin = p;
        while (*p != '\0' && !IsSeparator(static_cast<unsigned char>(*p), separators)) ++p;
        if (++seen == index) return Joined(static_cast<std::size_t>(p - begin), begin, 0, nullptr);
    }
    return FbxCharString();
}

FbxCharString FbxCharString::NextToken(const char* separators, int& position) const {
    // No Length() here: it counts the bytes, which would make a walk over
    // all tokens quadratic again.
    if (position < 0) position = 0;
    // position must be 0 or what the previous call left for the same, unchanged text, since it is
    // not compared with the length.
    const char* p = data_ + position;
    while (*p != '\0' && IsSeparator(static_cast<unsigned char>(*p), separators)) ++p;
    const char* begin = p;
    while (*p != '\0' && !IsSeparator(static_cast<unsigned char>(*p), separators)) ++p;
    // Stops on the separator after the token, which the next call skips. "a, b" with ", " gives
    // "a" and 1, then "b" and 4, then the empty text with position still 4. A found token has at
    // least one byte, so a walk can end at the first empty result.
    position = static_cast<int>(p - data_);
    return begin == p ? FbxCharString() : Joined(static_cast<std::size_t>(p - begin), begin, 0, nullptr);
}

// ---- formatting into a caller's buffer -------------------------------------------------------

int FormatToBufferV(char* buffer, std::size_t size, const char* format, std::va_list args) {
    if (buffer == nullptr || size == 0) return -1;
    const int length = platform::FormatTextV(buffer, size, format, args);
    if (length < 0) {
        // A failed formatting leaves an empty text, so the caller can read the buffer whatever was
        // written before the failure.
        buffer[0] = '\0';
        return -1;
    }
    // The terminator needs a byte too: a length of 5 fits size 6 but gives -1 for size 5. The cast
    // comes after negative values have been ruled out.
    return static_cast<std::size_t>(length) < size ? length : -1;
}

int FormatToBuffer(char* buffer, std::size_t size, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    // The result is kept in a variable because va_end must run before the return. The called
    // function consumes args, so they cannot be read again without a new va_start.
    const int length = FormatToBufferV(buffer, size, format, args);
    va_end(args);
    return length;
}

}  // namespace rezida
