// Moving the values of a channel at a time between an open cache and the
// caller: fetches as floats, typed reads and writes, and PC2 samples.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/memory/memory_hooks.h"
#include "geometry/cache/cache.h"
#include "geometry/cache/cache_open_state.h"

namespace rezida {

using namespace cache_status;

namespace {

// A block of n values of T from the hooks, freed when it goes; empty when
// the size overflows or memory runs out.
template <typename T>
class Scratch {
public:
    // A request for zero values also leaves the block empty. ReadConverted and WriteSampleAs take
    // an empty block for a failure, so a converted transfer of no elements returns false. Dividing
    // SIZE_MAX by the value size keeps the test itself from overflowing.
    explicit Scratch(std::uint64_t n) {
        if (n > 0 && n <= SIZE_MAX / sizeof(T)) {
            data_ =
                static_cast<T*>(FbxMemoryHooks::Allocate(static_cast<std::size_t>(n * sizeof(T))));
        }
    }
    ~Scratch() { FbxMemoryHooks::Release(data_); }
    // A copy would hold the same pointer, and both destructors would release it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    T* Data() const { return data_; }

private:
    T* data_ = nullptr;
};

// Values in one element: three for the vector types.
std::uint64_t ValuesFor(int dataType, std::uint32_t count) {
    // The count is widened before the multiplication, so even the largest 32-bit count times three
    // cannot wrap. Ten elements of a three-component type give 30 values, ten of any other type
    // give 10.
    return std::uint64_t{count} * (FbxCache::DataTypeComponentCount(dataType) == 3 ? 3u : 1u);
}

// Converts value by value with a plain cast. Narrowing may round: a double loses digits as a
// float, and the int32 16777217 becomes 16777216. The two buffers must not overlap, since their
// values can differ in width.
template <typename From, typename To>
void ConvertValues(const From* from, To* to, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) to[i] = static_cast<To>(from[i]);
}

// Reads a channel stored as From into the caller's To buffer through a
// temporary one.
template <typename From, typename To>
bool ReadConverted(McCacheFile* mc, int channel, int ticks, int dataType, To* buffer,
                   std::uint32_t& count) {
    // The temporary block is sized for the count the caller offers, not for what the sample holds,
    // because Read is allowed to fill up to that many elements.
    const std::uint64_t n = ValuesFor(dataType, count);
    Scratch<From> temporary(n);
    if (temporary.Data() == nullptr) return false;
    // Read gets its own counter, so the caller's count stays as it was when the read fails.
    std::uint32_t read = count;
    if (!mc->Read(channel, ticks, temporary.Data(), read)) return false;
    // Only what was delivered is converted, and never more than the caller made room for. With
    // room for 100 vector elements and 60 read, 180 values are written and count becomes 60.
    ConvertValues(temporary.Data(), buffer, ValuesFor(dataType, read < count ? read : count));
    count = read < count ? read : count;
    return true;
}


// The precision a value type holds: 1 float, 2 double, 0 neither.
template <typename T>
constexpr int kPrecisionOf = std::is_same_v<T, float> ? 1 : 2;

// Gives the stored type the same codes that kPrecisionOf gives a C++ type, so the two can be
// compared. Integer channels yield 0 and therefore match neither float nor double.
int PrecisionOfType(int dataType) {
    if (FbxCache::IsFloatDataType(dataType)) return 1;
    return dataType == FbxCache::kDoubleArray || dataType == FbxCache::kDoubleVectorArray ? 2 : 0;
}

// A read into a T buffer from a channel of either precision: directly when
// the precisions agree, through a converted copy when they differ; code 1
// for any other value type.
template <typename T, typename Other>
bool ReadMcAs(McCacheFile* mc, int channel, FbxTimeValue time, T* buffer, std::uint32_t& count,
              FbxResult* status) {
    int type = FbxCache::kUnknownData;
    // A channel that cannot be resolved returns false without setting a code here; only the
    // mismatch at the end of this function sets one.
    if (!mc->ChannelDataType(channel, type)) return false;
    const int ticks = FbxCache::McTimeOf(time);
    const int precision = PrecisionOfType(type);
    // With equal precision the values go straight into the caller's buffer, and Read itself
    // updates count.
    if (precision == kPrecisionOf<T>) return mc->Read(channel, ticks, buffer, count);
    if (precision == kPrecisionOf<Other>) {
        return ReadConverted<Other>(mc, channel, ticks, type, buffer, count);
    }
    Code(status, FbxResult::kUnknownError);
    return false;
}

}  // namespace

// ---- Fetching ----

bool FbxCache::ReserveFetchBuffer(std::uint32_t bytesPerValue, std::uint32_t valuesPerElement,
                                  std::uint32_t elementCount, bool conversionNeeded) {
    // An empty sample counts as a failure to reserve, so a fetch of zero elements returns false
    // instead of succeeding with a count of 0.
    if (bytesPerValue == 0 || valuesPerElement == 0 || elementCount == 0) return false;
    // Widening one factor first keeps the product of two 32-bit counts from wrapping.
    const std::uint64_t values = std::uint64_t{valuesPerElement} * elementCount;
    const std::uint64_t bytes = values * bytesPerValue;
    // Buffer sizes are kept in 32 bits.
    if (bytes > UINT32_MAX) return false;
    // The shape is compared part by part, not by total bytes, because fetchValueCount_ depends on
    // how the bytes divide into values.
    const bool same = fetchBuffer_ != nullptr && bytesPerValue == fetchBytesPerValue_ &&
                      valuesPerElement == fetchValuesPerElement_ &&
                      elementCount == fetchElementCount_;
    if (!same) {
        // The buffer only grows; a smaller sample reuses the larger block. Growing discards the
        // old contents and ends the life of a pointer into this buffer that an earlier fetch
        // handed out.
        if (bytes > fetchCapacity_ || fetchBuffer_ == nullptr) {
            FbxMemoryHooks::Release(fetchBuffer_);
            fetchBuffer_ = static_cast<unsigned char*>(FbxMemoryHooks::Allocate(bytes));
            fetchCapacity_ = fetchBuffer_ != nullptr ? static_cast<std::uint32_t>(bytes) : 0;
            if (fetchBuffer_ == nullptr) {
                // With the old block gone and no new one, the recorded shape and value count must
                // not go on describing storage that no longer exists.
                fetchBytesPerValue_ = fetchValuesPerElement_ = fetchElementCount_ = 0;
                fetchValueCount_ = 0;
                return false;
            }
        }
        fetchBytesPerValue_ = bytesPerValue;
        fetchValuesPerElement_ = valuesPerElement;
        fetchElementCount_ = elementCount;
        fetchValueCount_ = static_cast<std::uint32_t>(values);
    }
    // This test stands outside the shape comparison because equal shapes can differ in need: 100
    // floats and 100 int32 values both take 4 bytes and one value per element, yet only the
    // integers need converting. conversionCapacity_ counts floats, while fetchCapacity_ counts
    // bytes.
    if (conversionNeeded && conversionCapacity_ < fetchValueCount_) {
        auto* grown = static_cast<float*>(
            FbxMemoryHooks::Allocate(std::size_t{fetchValueCount_} * sizeof(float)));
        // The new block is obtained before the old one is released, so a failure here leaves the
        // previous conversion buffer and its capacity intact.
        if (grown == nullptr) return false;
        FbxMemoryHooks::Release(conversionBuffer_);
        conversionBuffer_ = grown;
        conversionCapacity_ = fetchValueCount_;
    }
    return true;
}

// Hands out a pointer into the cache's own buffers, which a later fetch may overwrite or free, so
// a caller that needs the values longer must copy them. A null values asks for the count alone,
// without reading the samples. The count is in single values, not elements: 100 points give 300.
bool FbxCache::FetchSample(const float** values, std::uint32_t& count, FbxTimeValue time,
                           int channel) {
    bool fetched = false;
    switch (Format()) {
        case kPc2:
            fetched = FetchPc2Sample(values, count, time);
            break;
        case kMc:
            fetched = FetchMcSample(values, count, time, channel);
            break;
        case kAlembic:
            fetched = FetchAlembicSample(values, count, time, channel);
            break;
        default:
            break;
    }
    // Clearing both outputs in one place lets the format functions return early from any step
    // without leaving a stale pointer or count behind.
    if (!fetched) {
        if (values != nullptr) *values = nullptr;
        count = 0;
    }
    return fetched;
}

bool FbxCache::FetchPc2Sample(const float** values, std::uint32_t& count, FbxTimeValue time) {
    if (state_ == nullptr || state_->pc2 == nullptr || state_->openMode != kRead) return false;
    Pc2File* pc2 = state_->pc2;
    const auto points = static_cast<std::uint32_t>(pc2->PointCount());
    // A point is three 4-byte floats, already in the type handed out, so no conversion buffer is
    // asked for.
    if (!ReserveFetchBuffer(4, 3, points, false)) return false;
    if (values != nullptr) {
        // Samples are frames of the current time mode from time 0, whatever
        // the header's start frame and rate.
        const std::int64_t frame = time.Ratio(0);
        // Frames outside the file are refused, not clamped: with 10 samples, frames 0 to 9 can be
        // fetched. The check also precedes the cast to int below, which would otherwise cut a
        // large 64-bit frame number.
        if (frame < 0 || frame >= pc2->SampleCount()) return false;
        std::uint32_t read = points;
        if (!pc2->ReadSample(static_cast<int>(frame), reinterpret_cast<float*>(fetchBuffer_),
                             read)) {
            return false;
        }
        *values = reinterpret_cast<const float*>(fetchBuffer_);
    }
    // The reservation above already worked this out as points times three, so the count is right
    // even when no values were asked for.
    count = fetchValueCount_;
    return true;
}

bool FbxCache::FetchMcSample(const float** values, std::uint32_t& count, FbxTimeValue time,
                             int channel) {
    if (state_ == nullptr || state_->mc == nullptr) return false;
    McCacheFile* mc = state_->mc;
    int type = kUnknownData;
    if (!mc->ChannelDataType(channel, type)) return false;
    const int ticks = McTimeOf(time);
    std::uint32_t elements = 0;
    // The element count is asked for at the same ticks as the read below, because samples of one
    // channel may differ in size from time to time.
    if (!mc->PointCount(channel, ticks, elements)) return false;
    // Anything not stored as float needs the second buffer, since its values cannot be handed out
    // as they lie in fetchBuffer_.
    if (!ReserveFetchBuffer(static_cast<std::uint32_t>(DataTypeElementSize(type)),
                            static_cast<std::uint32_t>(DataTypeComponentCount(type)), elements,
                            !IsFloatDataType(type))) {
        return false;
    }
    if (values != nullptr) {
        std::uint32_t read = elements;
        // The values arrive in their stored type; the switch below decides whether fetchBuffer_
        // can be handed out or has to be converted first.
        if (!mc->Read(channel, ticks, fetchBuffer_, read)) return false;
        switch (type) {
            case kDoubleArray:
            case kDoubleVectorArray:
                ConvertValues(reinterpret_cast<const double*>(fetchBuffer_), conversionBuffer_,
                              fetchValueCount_);
                *values = conversionBuffer_;
                break;
            case kInt32Array:
                ConvertValues(reinterpret_cast<const std::int32_t*>(fetchBuffer_),
                              conversionBuffer_, fetchValueCount_);
                *values = conversionBuffer_;
                break;
            // Stored floats are handed out in place, without a copy.
            case kFloatArray:
            case kFloatVectorArray:
                *values = reinterpret_cast<const float*>(fetchBuffer_);
                break;
            // A type with no route to float fails here, and FetchSample then clears the outputs.
            default:
                return false;
        }
    }
    count = fetchValueCount_;
    return true;
}

bool FbxCache::FetchAlembicSample(const float** values, std::uint32_t& count, FbxTimeValue time,
                                  int channel) {
    if (state_ == nullptr || state_->alembic == nullptr) return false;
    AlembicCacheReader* reader = state_->alembic;
    const int groupBytes = reader->ValueGroupSize(channel);
    const int perElement = reader->ValuesPerElement(channel);
    const int elements = reader->ElementCount(channel);
    // The width of one value follows from the size of its group: 12 bytes holding 3 values give 4
    // bytes each. The test for a positive perElement avoids a division by zero and turns a bad
    // channel into a width of 0, refused on the next line.
    const int bytesPerValue = perElement > 0 ? groupBytes / perElement : 0;
    if (bytesPerValue <= 0 || perElement <= 0 || elements <= 0) return false;
    if (!ReserveFetchBuffer(static_cast<std::uint32_t>(bytesPerValue),
                            static_cast<std::uint32_t>(perElement),
                            static_cast<std::uint32_t>(elements), !reader->HoldsFloats(channel))) {
        return false;
    }
    if (values != nullptr) {
        if (!reader->Read(channel, fetchBuffer_, elements, time)) return false;
        *values = reinterpret_cast<const float*>(fetchBuffer_);
    }
    count = fetchValueCount_;
    return true;
}

// ---- Typed reads ----

bool FbxCache::ReadIntSample(int channel, FbxTimeValue time, std::int32_t* buffer,
                             std::uint32_t& count, FbxResult* status) {
    Reset(status);
    if (buffer == nullptr) {
        Code(status, FbxResult::kInvalidParameter);
        return false;
    }
    McCacheFile* mc = OpenMcHandle(status);
    if (mc == nullptr) return false;
    int type = kUnknownData;
    if (!mc->ChannelDataType(channel, type)) return false;
    // Integers are read only from integer channels; there is no conversion as there is between
    // float and double.
    if (type != kInt32Array) {
        Code(status, FbxResult::kUnknownError);
        return false;
    }
    // count goes in as the room in the buffer, in elements, and is passed by reference so that
    // Read can report what it delivered.
    return mc->Read(channel, McTimeOf(time), buffer, count);
}

bool FbxCache::ReadDoubleSample(int channel, FbxTimeValue time, double* buffer,
                                std::uint32_t& count, FbxResult* status) {
    Reset(status);
    if (buffer == nullptr) {
        Code(status, FbxResult::kInvalidParameter);
        return false;
    }
    McCacheFile* mc = OpenMcHandle(status);
    // The first template argument is the caller's type, the second the other precision that may be
    // converted from.
    return mc != nullptr && ReadMcAs<double, float>(mc, channel, time, buffer, count, status);
}

bool FbxCache::ReadFloatSample(int channel, FbxTimeValue time, float* buffer, std::uint32_t& count,
                               FbxResult* status) {
    Reset(status);
    if (buffer == nullptr) {
        Code(status, FbxResult::kInvalidParameter);
        return false;
    }
    // Alembic is handled before OpenMcHandle is asked, as its values come from a different reader.
    // The count is passed by value here, so the caller's variable keeps what it held.
    if (Format() == kAlembic) {
        if (state_ == nullptr || state_->alembic == nullptr) {
            Message(status, kNotOpened);
            return false;
        }
        return state_->alembic->Read(channel, buffer, static_cast<int>(count), time);
    }
    McCacheFile* mc = OpenMcHandle(status);
    return mc != nullptr && ReadMcAs<float, double>(mc, channel, time, buffer, count, status);
}

// ---- Writes to an MC cache ----

bool FbxCache::BeginWriteAt(FbxTimeValue time, FbxResult* status) {
    Reset(status);
    McCacheFile* mc = OpenMcHandle(status);
    if (mc == nullptr) return false;
    // Having an MC handle is not enough, because the same handle also serves caches opened for
    // reading.
    if (state_->openMode != kWrite) {
        Message(status, kInvalidOpenFlag);
        return false;
    }
    // The flag outlives this call. While it is set, WriteMcValues adds to the block opened here
    // instead of opening its own, and PrepareMcWrite accepts writes to a cache of several
    // channels. EndWriteBlock must follow to clear it.
    state_->writeBlock = true;
    (void)mc->BeginWrite(McTimeOf(time));
    return true;
}

bool FbxCache::EndWriteBlock(FbxResult* status) {
    Reset(status);
    McCacheFile* mc = OpenMcHandle(status);
    if (mc == nullptr) return false;
    if (state_->openMode != kWrite) {
        Message(status, kInvalidOpenFlag);
        return false;
    }
    (void)mc->EndWrite();
    // From here on a write opens and closes a block of its own again.
    state_->writeBlock = false;
    return true;
}

// The checks shared by the integer, float and double writes. It returns the file to write to and
// the channel's stored type in dataType, or null when the write is refused. It also resets status,
// so the callers need not.
McCacheFile* FbxCache::PrepareMcWrite(const void* buffer, int channel, int& dataType,
                                      FbxResult* status) {
    Reset(status);
    if (buffer == nullptr) {
        Code(status, FbxResult::kInvalidParameter);
        return nullptr;
    }
    McCacheFile* mc = OpenMcHandle(status);
    if (mc == nullptr) return nullptr;
    if (state_->openMode != kWrite) {
        Message(status, kInvalidOpenFlag);
        return nullptr;
    }
    if (!mc->ChannelDataType(channel, dataType)) return nullptr;
    // Outside a block, each write gets a block of its own. That suits a single channel, but with
    // several the values of one time would be scattered over separate blocks, so the caller has to
    // open the block first.
    if (!state_->writeBlock && mc->ChannelCount() > 1) {
        Message(status, "BeginWriteAt not called");
        return nullptr;
    }
    return mc;
}

// The count is in elements of the channel's type, and the values must already have the stored
// precision, since they go to the file as untyped memory.
bool FbxCache::WriteMcValues(McCacheFile* mc, int channel, FbxTimeValue time, const void* values,
                             std::uint32_t count) {
    const int ticks = McTimeOf(time);
    if (state_->writeBlock) return mc->Write(channel, ticks, values, count);
    (void)mc->BeginWrite(ticks);
    // The result is kept until the block is closed, so a failed write does not leave the block
    // open.
    const bool written = mc->Write(channel, ticks, values, count);
    (void)mc->EndWrite();
    return written;
}

bool FbxCache::WriteIntSample(int channel, FbxTimeValue time, const std::int32_t* buffer,
                              std::uint32_t count, FbxResult* status) {
    int type = kUnknownData;
    McCacheFile* mc = PrepareMcWrite(buffer, channel, type, status);
    if (mc == nullptr) return false;
    if (type != kInt32Array) {
        Code(status, FbxResult::kUnknownError);
        return false;
    }
    return WriteMcValues(mc, channel, time, buffer, count);
}

// T is what the caller holds and Other the precision the channel may have instead. Equal precision
// writes the caller's buffer directly; otherwise a converted copy is written. Integer channels are
// refused.
template <typename T, typename Other>
bool FbxCache::WriteSampleAs(int channel, FbxTimeValue time, const T* buffer, std::uint32_t count,
                             FbxResult* status) {
    int type = kUnknownData;
    McCacheFile* mc = PrepareMcWrite(buffer, channel, type, status);
    if (mc == nullptr) return false;
    const int precision = PrecisionOfType(type);
    if (precision == kPrecisionOf<T>) return WriteMcValues(mc, channel, time, buffer, count);
    if (precision != kPrecisionOf<Other>) {
        Code(status, FbxResult::kUnknownError);
        return false;
    }
    // The copy is sized in single values, while WriteMcValues still receives elements: 50 vector
    // elements mean 150 values to convert but a count of 50.
    const std::uint64_t n = ValuesFor(type, count);
    Scratch<Other> copy(n);
    if (copy.Data() == nullptr) return false;
    ConvertValues(buffer, copy.Data(), n);
    return WriteMcValues(mc, channel, time, copy.Data(), count);
}

bool FbxCache::WriteDoubleSample(int channel, FbxTimeValue time, const double* buffer,
                                 std::uint32_t count, FbxResult* status) {
    return WriteSampleAs<double, float>(channel, time, buffer, count, status);
}

bool FbxCache::WriteFloatSample(int channel, FbxTimeValue time, const float* buffer,
                                std::uint32_t count, FbxResult* status) {
    return WriteSampleAs<float, double>(channel, time, buffer, count, status);
}

// ---- PC2 samples ----

bool FbxCache::ReadPc2Sample(int sampleIndex, double* buffer, std::uint32_t pointCount,
                             FbxResult* status) {
    if (buffer == nullptr) {
        Code(status, FbxResult::kInvalidParameter);
        return false;
    }
    // The format, the state and the wanted open mode are checked together, and status is filled in
    // there when the file cannot be used.
    Pc2File* pc2 = Pc2OpenFor(Format() == kPc2, state_, kRead, status);
    if (pc2 == nullptr) return false;
    // A point count other than the header's is refused by the file before
    // any buffer is sized for it.
    if (pointCount != static_cast<std::uint32_t>(pc2->PointCount())) {
        Message(status, "Error reading sample data");
        return false;
    }
    const std::int64_t floats = std::int64_t{3} * pointCount;
    // The file holds floats while the caller wants doubles, so the sample first goes through
    // pc2Values, a buffer kept in the state and shared with WritePc2Sample.
    if (!ReservePc2Values(floats)) return false;
    std::uint32_t points = pointCount;
    if (!pc2->ReadSample(sampleIndex, state_->pc2Values, points)) {
        Message(status, "Error reading sample data");
        return false;
    }
    ConvertValues(state_->pc2Values, buffer, static_cast<std::uint64_t>(floats));
    // status is reset only once everything has succeeded, unlike the MC functions, which reset it
    // on entry.
    Reset(status);
    return true;
}

// No count is passed, so the buffer must hold three doubles for each point the file was opened
// with: 50 points need 150 values.
bool FbxCache::WritePc2Sample(int sampleIndex, const double* buffer, FbxResult* status) {
    if (buffer == nullptr) {
        Code(status, FbxResult::kInvalidParameter);
        return false;
    }
    Pc2File* pc2 = Pc2OpenFor(Format() == kPc2, state_, kWrite, status);
    if (pc2 == nullptr) return false;
    const std::int64_t floats = std::int64_t{3} * pc2->PointCount();
    // A file without points has nothing to write and is refused before a buffer is sized.
    if (floats <= 0 || !ReservePc2Values(floats)) return false;
    // Doubles are rounded to float here, so a sample read back may differ slightly from what was
    // written.
    ConvertValues(buffer, state_->pc2Values, static_cast<std::uint64_t>(floats));
    if (!pc2->WriteSample(sampleIndex, state_->pc2Values)) {
        Message(status, "Error writing sample data");
        return false;
    }
    Reset(status);
    return true;
}

}  // namespace rezida
