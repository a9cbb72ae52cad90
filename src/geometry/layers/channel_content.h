// The pieces of the content form that geometry streams into an off-load
// store: whole byte runs, int32 values and channel arrays, in the machine's
// byte order. Any short read or write is a failure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rezida {

class FbxCallerStream;
class FbxChannelArray;

class FbxChannelContent {
public:
    [[nodiscard]] static bool WriteBytes(FbxCallerStream& stream, const void* bytes,
                                         std::size_t count);
    [[nodiscard]] static bool ReadBytes(FbxCallerStream& stream, void* buffer, std::size_t count);
    [[nodiscard]] static bool WriteInt(FbxCallerStream& stream, std::int32_t value) {
        return WriteBytes(stream, &value, sizeof value);
    }
    [[nodiscard]] static bool ReadInt(FbxCallerStream& stream, std::int32_t& value) {
        return ReadBytes(stream, &value, sizeof value);
    }
    [[nodiscard]] static bool WriteByte(FbxCallerStream& stream, std::uint8_t value) {
        return WriteBytes(stream, &value, sizeof value);
    }
    [[nodiscard]] static bool ReadByte(FbxCallerStream& stream, std::uint8_t& value) {
        return ReadBytes(stream, &value, sizeof value);
    }

    // int32 count, then, when it is positive, the elements' bytes taken from
    // a read-write view in the array's own kind.
    [[nodiscard]] static bool WriteArray(FbxCallerStream& stream, FbxChannelArray& array);
    // The same form read back: the array is resized to the count and the
    // bytes are read into it. False when the array cannot take that count.
    [[nodiscard]] static bool ReadArray(FbxCallerStream& stream, FbxChannelArray& array);
};

}  // namespace rezida
