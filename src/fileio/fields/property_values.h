// Property records as FBX 6 and FBX 7 files write them: the flag letters
// after a record's names, then one value (or a few) by the kind of the
// property it goes to, the limits or enum texts of a user-defined property,
// and blob bytes carried in "BinaryData" chunks.
#pragma once

#include <cstdint>

#include "foundation/strings/char_string.h"

namespace rezida {

class FbxBlobStream;
class FbxFileCodec;
class FbxPropertyRef;
class FbxResult;

// What a record's flag letters say. Each letter counts wherever it stands;
// other characters are ignored.
// A text of a record kept while the record's next values are read (a binary
// file's text lives in a buffer the next read reuses). Almost every name and
// type is short: those stay on the stack, since each record holds three.
class FbxRecordText {
public:
    explicit FbxRecordText(const char* text);
    FbxRecordText(const FbxRecordText&) = delete;
    FbxRecordText& operator=(const FbxRecordText&) = delete;

    const char* Text() const { return text_; }
    bool IsBlank() const { return text_[0] == '\0'; }

private:
    char local_[64];
    FbxCharString long_;
    const char* text_ = local_;
};

struct FbxFlagLetters {
    bool animatable = false;   // 'A'
    bool animated = false;     // '+'
    bool userDefined = false;  // 'U': the user property extras follow the value
    bool hidden = false;       // 'H'
    bool attribute = false;    // 'N': the record belongs to the model's node attribute
    // The character right after the first 'L' (lock) or 'M' (mute): '1'-'9'
    // and 'a'-'e' give 1 to 14, anything else (the end of the text included)
    // 15; 0 without the letter.
    std::uint32_t lockLevel = 0;
    std::uint32_t muteLevel = 0;
};

FbxFlagLetters FbxDecodeFlagLetters(const char* letters);

// Whether a record of this type name carries no value to read ("Action",
// "event" and "Compound"); false for null.
bool FbxIsValuelessType(const char* typeName);

// Whether `flags` (a property's effective flags) already say everything the
// letters say: the animatable, user-defined, animated and hidden bits and
// both levels. Most records restate what the property holds, and then
// neither FbxApplyFlagLetters nor FbxApplyFlagLevels would change anything.
bool FbxFlagLettersHeld(std::uint32_t flags, const FbxFlagLetters& letters);

// The animatable, user-defined, animated and hidden flags of the property
// set or cleared only where its effective (inherited) state differs from the
// letters: a property keeps what its class template gives it until a record
// contradicts it.
void FbxApplyFlagLetters(const FbxPropertyRef& property, const FbxFlagLetters& flags);

// The lock and mute fields of the property, each replaced where it differs
// from the record's level.
void FbxApplyFlagLevels(const FbxPropertyRef& property, const FbxFlagLetters& flags);

// Reads the next value(s) of the current field by `kind` (the property's own
// kind, whatever the record says) and writes them into the property. An
// enumeration's index is written as an integer and also left in
// `enumValue`. A blob reads its byte count and chunks; a blob that cannot be
// read whole is not written (the status says why). References and
// undefined kinds read nothing.
void FbxReadPropertyValue(FbxFileCodec& codec, const FbxPropertyRef& property, std::int32_t kind,
                          int* enumValue, FbxResult* status);

// The extras of a user-defined property after its value: minimum and maximum
// of a numeric kind, or the '~'-separated enum texts (after which the index
// is written again). `withLongLong` also reads the limits of signed 64-bit
// properties.
void FbxReadPropertyLimits(FbxFileCodec& codec, const FbxPropertyRef& property,
                           std::int32_t kind, int enumValue, bool withLongLong);

// The blob value of the current field: a byte count, then the "BinaryData"
// chunks of its block, taken up to the count. The count is held against the
// bytes the chunks carry before the sink makes room. False, with code 1
// "Error decoding binary data chunk" in the status, when the chunks cannot
// fill the count, cannot be read or the sink refuses them.
bool FbxReadBinaryData(FbxFileCodec& codec, FbxBlobStream& sink, FbxResult* status);

}  // namespace rezida
