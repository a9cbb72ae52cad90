// What an open cache holds: channels, sampling, times and data files.
#include "foundation/strings/path_util.h"
#include "geometry/cache/cache.h"
#include "geometry/cache/cache_open_state.h"

namespace rezida {

using namespace cache_status;

namespace {

// A channel index the component does not have: code 4.
bool ChannelInRange(McCacheFile* mc, int channel, FbxResult* status) {
    // mc must not be null, so callers check the handle first. With 3 channels, 0 to 2 pass while
    // -1 and 3 are refused.
    if (channel >= 0 && channel < mc->ChannelCount()) return true;
    Code(status, FbxResult::kIndexOutOfRange);
    return false;
}

// Tests the lower bound only and needs no open handle. An index that is too high is left to the
// component, and the code differs from the one ChannelInRange gives.
bool NotNegative(int channel, FbxResult* status) {
    if (channel >= 0) return true;
    Code(status, FbxResult::kInvalidParameter);
    return false;
}

}  // namespace

// ---- Value types and times ----

int FbxCache::DataTypeElementSize(int dataType) {
    // The size is that of one number, not of one array element, so a double vector answers 8 and
    // not 24. Unknown types answer 0.
    switch (dataType) {
        case kDoubleArray:
        case kDoubleVectorArray:
            return 8;
        case kInt32Array:
        case kFloatArray:
        case kFloatVectorArray:
            return 4;
        default:
            return 0;
    }
}

int FbxCache::DataTypeComponentCount(int dataType) {
    // Multiplied by DataTypeElementSize this gives the bytes of one element: 3 × 8 = 24 for a
    // double vector, 1 × 4 = 4 for a float.
    switch (dataType) {
        case kDoubleArray:
        case kInt32Array:
        case kFloatArray:
            return 1;
        case kDoubleVectorArray:
        case kFloatVectorArray:
            return 3;
        default:
            return 0;
    }
}

// False covers unknown types as well as doubles and integers, so it must not be read as "holds
// doubles".
bool FbxCache::IsFloatDataType(int dataType) {
    return dataType == kFloatArray || dataType == kFloatVectorArray;
}

// The division drops any fraction of an MC tick. A 24th of a second is 1924423250 ticks and gives
// exactly 250, while 7697692 ticks give 0.
int FbxCache::McTimeOf(FbxTimeValue time) {
    // 6 × t / 46186158 is t / 7697693 exactly; dividing first keeps any time
    // in range.
    return static_cast<int>(time.Ticks() / kTicksPerMcTick);
}

// The 64-bit parameter widens the component's int before the multiplication. Going through
// McTimeOf and back returns the same time only for whole MC ticks: 7697700 comes back as 7697693.
FbxTimeValue FbxCache::TimeOfMc(std::int64_t mcTicks) {
    return FbxTimeValue(mcTicks * kTicksPerMcTick);
}

// Tells a wrong format from a cache that is not open. It does not reset status, so callers do that
// first and leave its message in place when it returns null. The handle still belongs to state_
// and must not be destroyed by the caller.
McCacheFile* FbxCache::OpenMcHandle(FbxResult* status) const {
    if (Format() != kMc) {
        Message(status, kInvalidFormat);
        return nullptr;
    }
    if (state_ == nullptr || state_->mc == nullptr) {
        Message(status, kNotOpened);
        return nullptr;
    }
    return state_->mc;
}

// ---- Channels ----

int FbxCache::ChannelCount(FbxResult* status) const {
    // Failure is -1, which keeps 0 free for an open cache without channels. An unknown format also
    // gives -1, but with the status reset and no message.
    Reset(status);
    const int format = Format();
    if (format != kPc2 && format != kMc && format != kAlembic) return -1;
    if (!HasHandle()) {
        Message(status, kNotOpened);
        return -1;
    }
    // A PC2 cache counts as one channel; ChannelName gives it an empty name and ChannelIndexByName
    // answers 0 for whatever name is asked.
    if (format == kPc2) return 1;
    return format == kMc ? state_->mc->ChannelCount() : state_->alembic->ChannelCount();
}

bool FbxCache::ChannelName(int channel, FbxCharString& name, FbxResult* status) const {
    Reset(status);
    if (!NotNegative(channel, status)) return false;
    const int format = Format();
    if (format != kPc2 && format != kMc && format != kAlembic) return false;
    if (!HasHandle()) {
        Message(status, kNotOpened);
        return false;
    }
    if (format == kPc2) {
        name = "";
        return true;
    }
    // The component fills a local string, so name keeps its old value when the lookup fails. A
    // refusal here leaves status reset, so callers must test the returned bool.
    FbxCharString found;
    const bool ok = format == kMc ? state_->mc->ChannelName(channel, found)
                                  : state_->alembic->ChannelName(channel, found);
    if (ok) name = found;
    return ok;
}

bool FbxCache::ChannelDataType(int channel, int& type, FbxResult* status) const {
    Reset(status);
    if (!NotNegative(channel, status)) return false;
    const int format = Format();
    // Only MC channels carry a data type here. PC2 and Alembic get a message, whereas an unknown
    // format returns false with status merely reset.
    if (format == kPc2 || format == kAlembic) {
        Message(status, kInvalidFormat);
        return false;
    }
    if (format != kMc) return false;
    McCacheFile* mc = OpenMcHandle(status);
    if (mc == nullptr) return false;
    int found = kUnknownData;
    if (!mc->ChannelDataType(channel, found)) return false;
    type = found;
    return true;
}

int FbxCache::ChannelIndexByName(const char* name, FbxResult* status) const {
    // Status is reset only after the format and handle checks, so an unknown format returns -1 and
    // leaves it untouched.
    const int format = Format();
    if (format == kUnknownFormat) return -1;
    if ((format == kPc2 || format == kMc || format == kAlembic) && !HasHandle()) {
        Message(status, "Cache file not open!");
        return -1;
    }
    Reset(status);
    // A null or empty name means the first channel, and 0 is returned without asking the component
    // whether that channel exists.
    if (name == nullptr || name[0] == '\0' || format == kPc2) return 0;
    int index = -1;
    if (format == kMc) return state_->mc->ChannelIndex(name, index) ? index : -1;
    if (format == kAlembic) return state_->alembic->ChannelIndex(name, index) ? index : -1;
    return -1;
}

bool FbxCache::ChannelInterpretation(int channel, FbxCharString& text, FbxResult* status) const {
    Reset(status);
    McCacheFile* mc = OpenMcHandle(status);
    // The null test has to come first, because ChannelInRange calls through mc. The other MC
    // queries that check the range rely on the same order.
    if (mc == nullptr || !ChannelInRange(mc, channel, status)) return false;
    FbxCharString found;
    if (!mc->ChannelInterpretation(channel, found)) {
        Message(status, "Error retrieving channel interpretation data");
        return false;
    }
    text = found;
    return true;
}

bool FbxCache::ChannelSamplingType(int channel, int& type, FbxResult* status) const {
    Reset(status);
    McCacheFile* mc = OpenMcHandle(status);
    if (mc == nullptr || !ChannelInRange(mc, channel, status)) return false;
    type = mc->IsRegular(channel) ? kRegular : kIrregular;
    return true;
}

bool FbxCache::ChannelSamplingRate(int channel, FbxTimeValue& step, FbxResult* status) const {
    Reset(status);
    McCacheFile* mc = OpenMcHandle(status);
    if (mc == nullptr || !ChannelInRange(mc, channel, status)) return false;
    // An irregular channel has no single step to report, so it is refused before the component is
    // asked.
    if (!mc->IsRegular(channel)) {
        Message(status, "Sampling type for this channel is irregular");
        return false;
    }
    int ticks = 0;
    if (!mc->SamplingStep(channel, ticks)) {
        Message(status, "Error retrieving channel sampling rate");
        return false;
    }
    // A step of 250 MC ticks becomes 1924423250 time ticks, a 24th of a second.
    step = TimeOfMc(ticks);
    return true;
}

bool FbxCache::ChannelSampleCount(int channel, int& count, FbxResult* status) const {
    Reset(status);
    const int format = Format();
    if (format != kMc && format != kAlembic) {
        Message(status, kInvalidFormat);
        return false;
    }
    if (!HasHandle()) {
        Message(status, kNotOpened);
        return false;
    }
    if (format == kMc) {
        if (!ChannelInRange(state_->mc, channel, status)) return false;
        count = state_->mc->SampleCount(channel);
        return true;
    }
    // The same range rule as ChannelInRange, written out because that helper takes only an MC
    // component.
    if (channel < 0 || channel >= state_->alembic->ChannelCount()) {
        Code(status, FbxResult::kIndexOutOfRange);
        return false;
    }
    count = state_->alembic->SampleCount(channel);
    return true;
}

bool FbxCache::ChannelTimeRange(int channel, FbxTimeValue& start, FbxTimeValue& end,
                                FbxResult* status) const {
    Reset(status);
    const int format = Format();
    if (format != kMc && format != kAlembic) {
        Message(status, kInvalidFormat);
        return false;
    }
    if (!HasHandle()) {
        Message(status, kNotOpened);
        return false;
    }
    if (!NotNegative(channel, status)) return false;
    if (format == kAlembic) {
        // Both ends are read into locals, so start and end change together or not at all. The MC
        // branch below keeps the same rule.
        FbxTimeValue first;
        FbxTimeValue last;
        if (!state_->alembic->TimeRange(channel, first, last)) return false;
        start = first;
        end = last;
        return true;
    }
    int first = 0;
    int last = 0;
    if (!state_->mc->StartTime(channel, first) || !state_->mc->EndTime(channel, last)) {
        return false;
    }
    start = TimeOfMc(first);
    end = TimeOfMc(last);
    return true;
}

bool FbxCache::ChannelPointCount(int channel, FbxTimeValue time, std::uint32_t& count,
                                 FbxResult* status) const {
    Reset(status);
    McCacheFile* mc = OpenMcHandle(status);
    if (mc == nullptr || !ChannelInRange(mc, channel, status)) return false;
    FbxTimeValue start;
    FbxTimeValue end;
    // ChannelTimeRange resets status again, which loses nothing because no error has been recorded
    // by this point.
    if (!ChannelTimeRange(channel, start, end, status)) return false;
    // Both ends count as inside. They are whole MC ticks, so rounding time down in McTimeOf cannot
    // move it before the first one.
    if (time < start || time > end) {
        Message(status, "Specified time is out of range");
        return false;
    }
    std::uint32_t found = 0;
    if (!mc->PointCount(channel, McTimeOf(time), found)) {
        Message(status, "Error retrieving channel point count");
        return false;
    }
    count = found;
    return true;
}

std::uint32_t FbxCache::ChannelDataCount(int channel, FbxResult* status) const {
    Reset(status);
    McCacheFile* mc = OpenMcHandle(status);
    if (mc == nullptr) return 0;
    const int count = mc->SampleCount(channel);
    // Having no samples counts as an error here, while ChannelSampleCount reports 0 as a success.
    // The channel is not range checked, and since the component answers 0 on failure, a bad index
    // and an empty channel look alike.
    if (count <= 0) {
        Code(status, FbxResult::kUnknownError);
        return 0;
    }
    return static_cast<std::uint32_t>(count);
}

bool FbxCache::ChannelDataTime(int channel, int dataIndex, FbxTimeValue& time,
                               FbxResult* status) const {
    Reset(status);
    McCacheFile* mc = OpenMcHandle(status);
    if (mc == nullptr) return false;
    int ticks = 0;
    // Neither the channel nor dataIndex is checked beforehand; the component's refusal covers both
    // and gives one code.
    if (!mc->DataTime(channel, dataIndex, ticks)) {
        Code(status, FbxResult::kUnknownError);
        return false;
    }
    time = TimeOfMc(ticks);
    return true;
}

bool FbxCache::NextDataTime(FbxTimeValue time, FbxTimeValue& next, int channel,
                            FbxResult* status) const {
    Reset(status);
    McCacheFile* mc = OpenMcHandle(status);
    if (mc == nullptr) return false;
    int ticks = 0;
    // Exactly -1 searches across the channels; other values, negative ones included, go to the
    // component as a channel index. The time is first rounded down to a whole MC tick.
    const bool found = channel == -1 ? mc->NextTimeAnyChannel(McTimeOf(time), ticks)
                                     : mc->NextTime(channel, McTimeOf(time), ticks);
    if (!found) {
        Code(status, FbxResult::kUnknownError);
        return false;
    }
    next = TimeOfMc(ticks);
    return true;
}

bool FbxCache::SetMultiChannelFetch(bool on, FbxResult* status) {
    Reset(status);
    McCacheFile* mc = OpenMcHandle(status);
    if (mc == nullptr) return false;
    mc->SetMultiChannelFetch(on);
    return true;
}

bool FbxCache::McFileMode(int& mode, FbxResult* status) const {
    Reset(status);
    McCacheFile* mc = OpenMcHandle(status);
    if (mc == nullptr) return false;
    mode = mc->FileMode();
    return true;
}

// ---- Data files ----

int FbxCache::DataFileCount(FbxResult* status) const {
    Reset(status);
    if (Format() != kMc || state_ == nullptr || state_->mc == nullptr) return 0;
    const int files = state_->mc->FileCount();
    // The description file is left out, so 3 files mean 2 data files. The test keeps an empty
    // count from becoming -1. A wrong format or a closed cache also gives 0, without a message.
    return files > 0 ? files - 1 : 0;
}

bool FbxCache::DataFileName(int index, FbxCharString& relative, FbxCharString& absolute,
                            FbxResult* status) const {
    Reset(status);
    if (Format() != kMc) {
        Message(status, kInvalidFormat);
        return false;
    }
    if (state_ == nullptr || state_->mc == nullptr) {
        Message(status, "The cache file can not be opened");
        return false;
    }
    // Null is passed so that the nested call leaves this method's status alone.
    if (index < 0 || index >= DataFileCount(nullptr)) {
        Message(status, "The file index is invalid");
        return false;
    }
    FbxCharString name;
    // Data files count from 0 for the caller, but the component's file 0 is the description, so
    // index 0 asks for file 1.
    if (!state_->mc->FileName(index + 1, name)) {
        Message(status, "Failed to get the cache file's name");
        return false;
    }
    (void)name.SwapChars('\\', '/');
    absolute = name;
    // The slashes are swapped in a copy, which leaves the stored file name as it was given.
    FbxCharString stored = FbxCharString::FromCopy(fileName_.GetString());
    (void)stored.SwapChars('\\', '/');
    // The folder comes from the cache's stored name and the last part from the data file. A cache
    // stored as "cache\walk.xml" with a data file "C:/p/cache/walk1.mcx" gives "cache/walk1.mcx".
    relative = FbxPathUtil::FolderPart(stored.Text());
    relative += '/';
    relative += FbxPathUtil::FileNamePart(name.Text(), true);
    return true;
}

// ---- Rates ----

double FbxCache::SamplesPerSecond(FbxResult* status) const {
    Reset(status);
    const int format = Format();
    if (format != kPc2 && format != kMc && format != kAlembic) {
        Message(status, kInvalidFormat);
        return 0.0;
    }
    if (!HasHandle()) {
        Message(status, kNotOpened);
        return 0.0;
    }
    if (format == kPc2) {
        // The rate of a PC2 file is answered only when it is open for reading; another mode gives
        // 0.0 and a message.
        if (state_->openMode != kRead) {
            Message(status, kInvalidOpenFlag);
            return 0.0;
        }
        return state_->pc2->SampleRate();
    }
    if (format == kMc) {
        const int ticks = state_->mc->TicksPerSample();
        // MC time runs at 6000 ticks a second, so 250 ticks per sample are 24 samples a second. A
        // count of 0 is answered with 0.0 instead of being divided by.
        return ticks == 0 ? 0.0 : 6000.0 / ticks;
    }
    // Alembic ends here: 0.0 with the status still reset, so it means no rate rather than an
    // error.
    return 0.0;
}

FbxTimeValue FbxCache::SampleDuration(FbxResult* status) const {
    // The null status drops any message, and status is then reset. A closed cache or wrong format
    // therefore shows only as a zero duration.
    const double rate = SamplesPerSecond(nullptr);
    Reset(status);
    // The whole part is taken before dividing: 29.97 samples a second give
    // a 29th of a second, and rates below 1 no duration.
    if (!(rate >= 1.0) || rate >= 9.2e18) return FbxTimeValue(0);
    const auto whole = static_cast<std::int64_t>(rate);
    return FbxTimeValue(FbxTimeValue::kTicksPerSecond / whole);
}

std::uint32_t FbxCache::Pc2SampleCount(FbxResult* status) const {
    Reset(status);
    const Pc2File* pc2 = Pc2OpenFor(Format() == kPc2, state_, kRead, status);
    // Pc2OpenFor has already filled status when it returns null, so status tells a refused call
    // from a file with 0 samples.
    return pc2 != nullptr ? static_cast<std::uint32_t>(pc2->SampleCount()) : 0;
}

std::uint32_t FbxCache::Pc2ValueCount(FbxResult* status) const {
    Reset(status);
    const Pc2File* pc2 = Pc2OpenFor(Format() == kPc2, state_, kRead, status);
    // Counts single floats, not points, with x, y and z for each: 100 points give 300. This is the
    // number of floats a buffer for one sample needs.
    return pc2 != nullptr ? 3u * static_cast<std::uint32_t>(pc2->PointCount()) : 0;
}

double FbxCache::Pc2StartFrame(FbxResult* status) const {
    Reset(status);
    const Pc2File* pc2 = Pc2OpenFor(Format() == kPc2, state_, kRead, status);
    // 0.0 can also be a real start frame, so callers must look at status to recognise a failure.
    return pc2 != nullptr ? static_cast<double>(pc2->StartFrame()) : 0.0;
}

}  // namespace rezida
