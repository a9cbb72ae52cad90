/*
 * Reads a cache made of an XML description and one or more binary data files, and answers queries
 * about its channels and samples. Opening parses the description into channels, indexes their
 * names, then walks the chunks of each data file and records where each sample lies; the values
 * stay on disk until Read fetches them. The steps depend on their order, since indexing the files
 * needs the names, and lookups by time need the samples sorted at the end. A time between two
 * samples resolves to the earlier one. A failure while the description or data is processed
 * empties the channel and file lists again, so a half-read cache is not kept.
 */
#include "geometry/cache/mc_cache.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/files/folder_scan.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/xml_util.h"
#include "geometry/cache/cache.h"
#include "platform/file_system.h"

namespace rezida {
namespace {

// A data file starts with one CACH group, its header, and goes on with MYCH groups, one for each
// block of values.
constexpr std::uint32_t kCacheGroup = McTag("CACH");
constexpr std::uint32_t kBlockGroup = McTag("MYCH");
// STIM stands in the header and dates a whole file; TIME stands in a block and dates that block
// alone. Within a block, a CHNM chunk and then a SIZE chunk come before the values they describe.
constexpr std::uint32_t kStartTag = McTag("STIM");
constexpr std::uint32_t kTimeTag = McTag("TIME");
constexpr std::uint32_t kNameTag = McTag("CHNM");
constexpr std::uint32_t kSizeTag = McTag("SIZE");

// A whole decimal int32, an optional '-' first; nothing else may follow.
// Without wholeText the number may be followed by more: it stops at the
// first non-digit and `text` is left there.
bool ParseInt(const char*& text, int& value, bool wholeText) {
    // Works on a copy, so text and value keep what they had when parsing fails.
    const char* at = text;
    const bool negative = *at == '-';
    if (negative) ++at;
    if (*at < '0' || *at > '9') return false;
    long long number = 0;
    while (*at >= '0' && *at <= '9') {
        number = number * 10 + (*at - '0');
        // The limit is one above INT_MAX so that the digits of -2147483648 get through; a positive
        // 2147483648 is caught by the range test after the sign is applied. Stopping here also
        // keeps a long run of digits from overflowing the sum.
        if (number > 2147483648LL) return false;
        ++at;
    }
    if (negative) number = -number;
    if (number > INT_MAX || number < INT_MIN) return false;
    if (wholeText && *at != '\0') return false;
    value = static_cast<int>(number);
    text = at;
    return true;
}

// A missing attribute and a malformed one both return false and leave value untouched.
bool IntAttribute(xmlNode* node, const char* name, int& value) {
    if (!FbxXmlUtil::HasAttribute(node, name)) return false;
    const FbxCharString text = FbxXmlUtil::AttributeText(node, name, "");
    const char* at = text.Text();
    return ParseInt(at, value, true);
}

// Frees a parsed description whatever way the reading ends.
class DocumentHolder {
public:
    explicit DocumentHolder(xmlNode* root) : root_(root) {}
    ~DocumentHolder() { FbxXmlUtil::FreeDocumentOf(root_); }
    // Two holders of one root would free the document twice.
    DocumentHolder(const DocumentHolder&) = delete;
    DocumentHolder& operator=(const DocumentHolder&) = delete;

private:
    xmlNode* root_;
};

}  // namespace

McCacheFile* FbxMcCache::Make() { return FbxNew<FbxMcCache>(); }

// Turns a frame file's name into its time and refuses names that do not belong to this cache. With
// the base "run", the extension "mcx" and 250 ticks per sample, "runFrame3.mcx" is at 750 and
// "runFrame3Tick10.mcx" at 760.
bool FbxMcCache::FrameTimeOf(const char* entry, std::int64_t& time) const {
    // The parts of a frame file's name compare as the system compares entry
    // names: on Windows "FRAME1.MCX" is frame 1 of the cache "frame".
    auto starts_with = [](const char* text, const char* part, std::size_t length) {
        return std::strlen(text) >= length && platform::EntryNamesMatch(text, length, part, length);
    };
    const auto baseLength = static_cast<std::size_t>(base_.Length());
    if (!starts_with(entry, base_.Text(), baseLength)) return false;
    const char* at = entry + baseLength;
    if (!starts_with(at, "Frame", 5)) return false;
    at += 5;
    int frame = 0;
    // Parsing stops at the first non-digit, which must then begin "Tick" or the extension. A frame
    // number may be negative.
    if (!ParseInt(at, frame, false)) return false;
    int tick = 0;
    if (starts_with(at, "Tick", 4)) {
        at += 4;
        // A tick is an offset forward from its frame, so a sign is refused although ParseInt would
        // take it.
        if (*at == '-' || !ParseInt(at, tick, false)) return false;
    }
    // All that follows the dot must match, so "runFrame3.mcx.bak" is not taken for a frame.
    if (*at != '.' || !platform::EntryNamesMatch(at + 1, std::strlen(at + 1), extension_.Text(),
                                                 static_cast<std::size_t>(extension_.Length()))) {
        return false;
    }
    // Computed in 64 bits, because a large frame number times the ticks per sample can exceed an
    // int.
    time = std::int64_t{frame} * ticksPerSample_ + tick;
    return true;
}

// Empties out first, so no part may point into out's own text. After a failure out may hold the
// parts joined so far.
bool FbxMcCache::JoinName(FbxCharString& out, std::initializer_list<const char*> parts) {
    out.Release();
    for (const char* part : parts) {
        if (!out.AppendText(part)) return false;
    }
    return true;
}

FbxMcCache::~FbxMcCache() {
    // A destructor cannot report a failed close, so the result is dropped.
    if (writing_) (void)writer_.Close();
    Reset();
}

// The name index refers to channels by position and has to go with them. longestName_ goes back to
// 0 because ReadDescription only ever raises it.
void FbxMcCache::Reset() {
    channels_.DeleteAll();
    byName_.Release();
    files_.DeleteOwnedStrings();
    frameTimes_.Release();
    longestName_ = 0;
}

// The bounds check behind the channel queries: an index out of range gives null, which they turn
// into false, 0 or null.
FbxMcCache::Channel* FbxMcCache::ChannelAt(int channel) const {
    return channel >= 0 && channel < channels_.Count() ? channels_[channel] : nullptr;
}

// ---- Opening ----

bool FbxMcCache::OpenForReading(const char* base, const char* folder) {
    // Opening works only on an empty object; otherwise channels and files of two caches would mix.
    if (writing_ || !channels_.IsEmpty() || !files_.IsEmpty() || base == nullptr ||
        folder == nullptr) {
        return false;
    }
    FbxCharString* description = FbxNew<FbxCharString>();
    // Append comes last, so files_ owns the string only if everything before it worked, and
    // deleting it on failure cannot free it twice. The description becomes file 0, and data files
    // start at 1.
    if (description == nullptr || !folder_.AssignText(folder) || !base_.AssignText(base) ||
        !JoinName(*description, {folder, base, ".xml"}) || !files_.Append(description)) {
        FbxDelete(description);
        return false;
    }
    // Each step relies on those before it: the description supplies the extension, tick length,
    // range and channels, the name index serves the lookup of channel names in the data files, and
    // sorting needs the samples of all files together.
    if (!ReadDescription(description->Text()) || !IndexNames() || !IndexDataFiles() ||
        !SortSamples()) {
        Reset();
        return false;
    }
    return true;
}

bool FbxMcCache::ReadDescription(const char* path) {
    xmlNode* root = FbxXmlUtil::ReadFileRootQuietly(path, 0, nullptr);
    // Made right after parsing, so each return below frees the document.
    const DocumentHolder holder(root);
    if (root == nullptr) return false;

    xmlNode* type = FbxXmlUtil::FirstChildNamed(root, "cacheType");
    const FbxCharString mode = FbxXmlUtil::AttributeText(type, "Type", "");
    if (mode.EqualsText("OneFile")) {
        filePerFrame_ = false;
    } else if (mode.EqualsText("OneFilePerFrame")) {
        filePerFrame_ = true;
    } else {
        return false;
    }
    extension_ = FbxXmlUtil::AttributeText(type, "Format", "");
    if (!extension_.EqualsText("mcc") && !extension_.EqualsText("mcx")) return false;

    xmlNode* perFrame = FbxXmlUtil::FirstChildNamed(root, "cacheTimePerFrame");
    // Frame numbers are multiplied by this value, so zero would give all frames the same time.
    if (!IntAttribute(perFrame, "TimePerFrame", ticksPerSample_) || ticksPerSample_ <= 0) {
        return false;
    }
    const FbxCharString range =
        FbxXmlUtil::AttributeText(FbxXmlUtil::FirstChildNamed(root, "time"), "Range", "");
    const char* at = range.Text();
    // The range reads as start, '-', end: "0-2500" gives 0 and 2500. A leading '-' belongs to the
    // number, so "-250-500" gives -250 and 500.
    if (!ParseInt(at, rangeStart_, false) || *at != '-') return false;
    ++at;
    if (!ParseInt(at, rangeEnd_, true) || rangeEnd_ < rangeStart_) return false;

    xmlNode* list = FbxXmlUtil::FirstChildNamed(root, "Channels");
    if (list == nullptr) return false;
    for (xmlNode* node = list->children; node != nullptr; node = node->next) {
        // Whitespace between elements shows up as text nodes, which are no channels. The tag name
        // of an element is not looked at, so each element in the list must describe a channel.
        if (node->type != XML_ELEMENT_NODE) continue;
        Channel* channel = FbxNew<Channel>();
        // The channel is handed to channels_ before it is filled in, so when a later check fails,
        // Reset frees it with the others.
        if (channel == nullptr || !channels_.Append(channel)) {
            FbxDelete(channel);
            return false;
        }
        channel->name = FbxXmlUtil::AttributeText(node, "ChannelName", "");
        channel->interpretation = FbxXmlUtil::AttributeText(node, "ChannelInterpretation", "");
        channel->type = McTypeOfName(FbxXmlUtil::AttributeText(node, "ChannelType", "").Text());
        const FbxCharString sampling = FbxXmlUtil::AttributeText(node, "SamplingType", "");
        channel->regular = sampling.EqualsText("Regular");
        // One bad channel rejects the whole description. The type must be a known one because its
        // layout later sizes the values, and the end may equal the start but not precede it.
        if (channel->name.IsBlank() || channel->type == FbxCache::kUnknownData ||
            (!channel->regular && !sampling.EqualsText("Irregular")) ||
            !IntAttribute(node, "SamplingRate", channel->step) || channel->step <= 0 ||
            !IntAttribute(node, "StartTime", channel->start) ||
            !IntAttribute(node, "EndTime", channel->end) || channel->end < channel->start) {
            return false;
        }
        // IndexFile sizes its name buffer by this length.
        longestName_ = std::max(longestName_, channel->name.Length());
    }
    return true;
}

bool FbxMcCache::IndexNames() {
    const int count = channels_.Count();
    // A description without channels is accepted whatever Resize returns for 0.
    if (!byName_.Resize(count)) return count == 0;
    for (int i = 0; i < count; ++i) byName_[i] = i;
    // The positions are sorted and the channels stay put, so channel numbers follow the
    // description. The order must be that of strcmp, as FindByName searches with it.
    std::sort(byName_.begin(), byName_.end(), [this](int a, int b) {
        return std::strcmp(channels_[a]->name.Text(), channels_[b]->name.Text()) < 0;
    });
    // Two channels of one name could not be told apart.
    for (int i = 1; i < count; ++i) {
        if (channels_[byName_[i - 1]]->name.Equals(channels_[byName_[i]]->name)) return false;
    }
    return true;
}

// A binary search that returns the channel's number, not its place in byName_, or -1 for a null or
// unknown name.
int FbxMcCache::FindByName(const char* name) const {
    if (name == nullptr) return -1;
    int low = 0;
    int high = byName_.Count();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        const int order = std::strcmp(channels_[byName_[mid]]->name.Text(), name);
        if (order == 0) return byName_[mid];
        if (order < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return -1;
}

// Fills paths and times in step, ordered by time. The strings in paths belong to the caller, even
// when the function fails partway.
bool FbxMcCache::ListFrameFiles(FbxDynArray<FbxCharString*>& paths,
                                FbxDynArray<std::int64_t>& times) {
    struct Found {
        std::int64_t time;
        int name;
    };
    // Refers to names by their place in scanned, so sorting leaves the owning array alone.
    FbxDynArray<Found> found;
    FbxDynArray<FbxCharString*> scanned;
    FbxFolderScan scan;
    FbxCharString pattern;
    bool ok = JoinName(pattern, {folder_.Text(), "*.", extension_.Text()});
    // A scan that finds nothing is no error: ok stays true and the lists stay empty.
    for (bool more = ok && scan.Open(pattern.Text()); ok && more; more = scan.Next()) {
        std::int64_t time = 0;
        // The pattern matches on the extension alone, so files of other caches in the folder turn
        // up too and are dropped here.
        if (scan.EntryIsFolder() || !FrameTimeOf(scan.EntryName(), time)) continue;
        auto* name = FbxNew<FbxCharString>();
        if (name == nullptr || !JoinName(*name, {folder_.Text(), scan.EntryName()}) ||
            !scanned.Append(name)) {
            FbxDelete(name);
            ok = false;
            break;
        }
        ok = found.Append(Found{time, scanned.Count() - 1});
    }
    scan.Close();
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.time < b.time; });
    for (int i = 0; ok && i < found.Count(); ++i) {
        ok = times.Append(found[i].time) && paths.Append(scanned[found[i].name]);
        // The caller's list now owns the string; clearing the slot keeps the cleanup below from
        // freeing it.
        if (ok) scanned[found[i].name] = nullptr;
    }
    scanned.DeleteOwnedStrings();
    return ok;
}

bool FbxMcCache::IndexDataFiles() {
    if (!filePerFrame_) {
        auto* name = FbxNew<FbxCharString>();
        if (name == nullptr ||
            !JoinName(*name, {folder_.Text(), base_.Text(), ".", extension_.Text()}) ||
            !files_.Append(name)) {
            FbxDelete(name);
            return false;
        }
        // In a single file each block has to carry its own time, so the header's start time does
        // not stand in for it.
        return IndexFile(1, false);
    }
    FbxDynArray<FbxCharString*> names;
    FbxDynArray<std::int64_t> times;
    bool ok = ListFrameFiles(names, times);
    for (int i = 0; ok && i < names.Count(); ++i) {
        // A frame outside the range the description gives is no part of
        // this cache: a file an earlier cache of the name left behind.
        if (times[i] < rangeStart_ || times[i] > rangeEnd_) continue;
        ok = files_.Append(names[i]);
        // As in ListFrameFiles, a cleared slot marks a string that files_ now owns. Names that
        // were skipped keep their slots and are freed after the loop.
        if (ok) names[i] = nullptr;
    }
    names.DeleteOwnedStrings();
    // Starts at 1 because file 0 is the description. In a file per frame, the header's start time
    // serves blocks that carry none.
    for (int file = 1; ok && file < files_.Count(); ++file) ok = IndexFile(file, true);
    return ok;
}

bool FbxMcCache::IndexFile(int file, bool timeFromHeader) {
    McChunkReader reader;
    if (!reader.Open(files_[file]->Text())) return false;
    const std::int64_t end = reader.FileSize();
    std::uint32_t type = 0;
    std::int64_t at = 0;
    std::int64_t groupEnd = 0;
    // Sets at and groupEnd to the bounds of the header's content, which the loop below walks.
    if (!reader.ReadGroup(0, end, type, at, groupEnd) || type != kCacheGroup) return false;
    std::uint32_t headerStart = 0;
    bool hasStart = false;
    for (McChunk chunk; at < groupEnd; at = chunk.next) {
        if (!reader.ReadChunk(at, groupEnd, chunk)) return false;
        if (chunk.tag == kStartTag) {
            if (!reader.ReadWord(chunk, headerStart)) return false;
            hasStart = true;
        }
    }
    // Names are compared in a buffer one byte longer than the longest
    // channel name: a longer name names no channel.
    const auto nameRoom = static_cast<std::size_t>(longestName_) + 2;
    // If the longest channel name has 8 bytes, the buffer has 10: up to 9 bytes of a name and the
    // terminator. A name cut to 9 bytes still cannot equal one of 8. From here on failures go
    // through ok, so the single release at the end is reached.
    char* name = static_cast<char*>(FbxMemoryHooks::Allocate(nameRoom));
    if (name == nullptr) return false;
    bool ok = true;
    for (std::int64_t block = groupEnd; ok && block < end;) {
        ok = reader.ReadGroup(block, end, type, at, groupEnd) && type == kBlockGroup;
        if (!ok) break;
        // The next block is noted now, because at moves through this one and the inner loop may
        // end early.
        block = groupEnd;
        // The number is unique for each block across all files, which lets a channel that appears
        // twice in one block be recognised below.
        ++blockSerial_;
        // The header's time is only a default; a TIME chunk in the block replaces it.
        bool hasTime = timeFromHeader && hasStart;
        std::uint32_t time = headerStart;
        int channel = -1;
        std::uint32_t count = 0;
        bool hasCount = false;
        for (McChunk chunk; ok && at < groupEnd; at = chunk.next) {
            ok = reader.ReadChunk(at, groupEnd, chunk);
            if (!ok) break;
            if (chunk.tag == kTimeTag) {
                // TIME has to come before the first channel name, otherwise samples of one block
                // could get different times.
                ok = channel < 0 && reader.ReadWord(chunk, time);
                hasTime = true;
            } else if (chunk.tag == kNameTag) {
                const std::size_t take =
                    chunk.size < nameRoom - 1 ? static_cast<std::size_t>(chunk.size) : nameRoom - 1;
                ok = reader.ReadAt(chunk.data, name, take);
                // take is at most nameRoom - 1, so the terminator fits. After a failed read the
                // buffer becomes an empty string.
                name[ok ? take : 0] = '\0';
                channel = ok ? FindByName(name) : -1;
                hasCount = false;
                // Values of a channel the description does not name are
                // passed over.
                if (channel < 0) channel = INT_MAX;
            } else if (chunk.tag == kSizeTag) {
                // A count without a channel name before it makes the file invalid.
                ok = channel >= 0 && reader.ReadWord(chunk, count);
                hasCount = true;
            } else if (channel >= 0 && channel != INT_MAX && hasCount) {
                Channel* target = channels_[channel];
                // With elements of 12 bytes, a count of 100 demands a chunk of exactly 1200 bytes.
                // The product is taken in 64 bits so that a huge count cannot wrap round to a
                // matching size.
                const McValueLayout layout = McLayoutOf(target->type);
                // The values must be exactly the count the block gives.
                ok = hasTime && chunk.tag == layout.tag &&
                     chunk.size == std::uint64_t{count} * layout.elementBytes &&
                     (target->samples.IsEmpty() || target->samples.Last().block != blockSerial_);
                if (ok) {
                    // Only the place of the values is kept: file, offset and count. Read goes back
                    // to the file for them.
                    const Sample sample{static_cast<std::int32_t>(time), file, chunk.data, count,
                                        blockSerial_};
                    ok = target->samples.Append(sample);
                }
                // A count serves one chunk of values; further values need a new SIZE.
                hasCount = false;
            }
        }
    }
    FbxMemoryHooks::Release(name);
    return ok;
}

// Puts the samples of each channel in strictly rising time order, whichever files they came from.
// The lookups by std::upper_bound depend on that order.
bool FbxMcCache::SortSamples() {
    for (Channel* channel : channels_) {
        // In place: std::sort takes no memory of its own.
        std::sort(channel->samples.begin(), channel->samples.end(),
                  [](const Sample& a, const Sample& b) { return a.time < b.time; });
        // Two values of one channel at one time: the file contradicts itself.
        for (int i = 1; i < channel->samples.Count(); ++i) {
            if (channel->samples[i - 1].time == channel->samples[i].time) return false;
        }
    }
    return true;
}

// ---- Queries ----

int FbxMcCache::SampleCount(int channel) {
    const Channel* c = ChannelAt(channel);
    return c != nullptr ? c->samples.Count() : 0;
}

// File 0 is the description; the data files follow from 1.
bool FbxMcCache::FileName(int file, FbxCharString& name) {
    if (file < 0 || file >= files_.Count()) return false;
    name = *files_[file];
    return true;
}

// index is written only when the name is found.
bool FbxMcCache::ChannelIndex(const char* name, int& index) {
    const int found = FindByName(name);
    if (found < 0) return false;
    index = found;
    return true;
}

bool FbxMcCache::ChannelName(int channel, FbxCharString& name) {
    const Channel* c = ChannelAt(channel);
    if (c == nullptr) return false;
    name = c->name;
    return true;
}

bool FbxMcCache::ChannelDataType(int channel, int& type) {
    const Channel* c = ChannelAt(channel);
    if (c == nullptr) return false;
    type = c->type;
    return true;
}

bool FbxMcCache::ChannelInterpretation(int channel, FbxCharString& text) {
    const Channel* c = ChannelAt(channel);
    if (c == nullptr) return false;
    text = c->interpretation;
    return true;
}

// An index out of range also answers false, so false alone does not prove an irregular channel.
bool FbxMcCache::IsRegular(int channel) {
    const Channel* c = ChannelAt(channel);
    return c != nullptr && c->regular;
}

bool FbxMcCache::SamplingStep(int channel, int& ticks) {
    const Channel* c = ChannelAt(channel);
    if (c == nullptr) return false;
    ticks = c->step;
    return true;
}

// This is the start the description declares, not the time of the first sample found; DataTime
// gives the times of real samples.
bool FbxMcCache::StartTime(int channel, int& ticks) {
    const Channel* c = ChannelAt(channel);
    if (c == nullptr) return false;
    ticks = c->start;
    return true;
}

bool FbxMcCache::EndTime(int channel, int& ticks) {
    const Channel* c = ChannelAt(channel);
    if (c == nullptr) return false;
    ticks = c->end;
    return true;
}

// datum counts the samples in time order from 0, not in the order the files hold them.
bool FbxMcCache::DataTime(int channel, int datum, int& ticks) {
    const Channel* c = ChannelAt(channel);
    if (c == nullptr || datum < 0 || datum >= c->samples.Count()) return false;
    ticks = c->samples[datum].time;
    return true;
}

// Holds each sample until the next one begins. With samples at 0, 250 and 500, ticks 300 finds
// 250, ticks 9999 finds 500, and ticks -1 finds none and gives null.
const FbxMcCache::Sample* FbxMcCache::SampleAt(int channel, int ticks) const {
    const Channel* c = ChannelAt(channel);
    if (c == nullptr) return nullptr;
    // The last sample whose time is not after ticks.
    const Sample* after =
        std::upper_bound(c->samples.begin(), c->samples.end(), ticks,
                         [](int t, const Sample& sample) { return t < sample.time; });
    return after == c->samples.begin() ? nullptr : after - 1;
}

bool FbxMcCache::PointCount(int channel, int ticks, std::uint32_t& count) {
    const Sample* sample = SampleAt(channel, ticks);
    if (sample == nullptr) return false;
    count = sample->count;
    return true;
}

// Looks strictly after ticks: with samples at 0, 250 and 500, 250 leads to 500, and 500 returns
// false with next unchanged.
bool FbxMcCache::NextTime(int channel, int ticks, int& next) {
    const Channel* c = ChannelAt(channel);
    if (c == nullptr) return false;
    const Sample* after =
        std::upper_bound(c->samples.begin(), c->samples.end(), ticks,
                         [](int t, const Sample& sample) { return t < sample.time; });
    if (after == c->samples.end()) return false;
    next = after->time;
    return true;
}

bool FbxMcCache::NextTimeAnyChannel(int ticks, int& next) {
    bool found = false;
    for (int channel = 0; channel < channels_.Count(); ++channel) {
        int time = 0;
        // The found flag is needed because next holds nothing comparable until the first channel
        // has answered; after that the earliest time wins.
        if (NextTime(channel, ticks, time) && (!found || time < next)) {
            next = time;
            found = true;
        }
    }
    return found;
}

// count goes in as the room in the buffer, in elements, and comes back as the number read. A
// larger sample is cut to the room given, and a smaller one leaves the rest of the buffer
// untouched. On failure count does not change.
bool FbxMcCache::Read(int channel, int ticks, void* buffer, std::uint32_t& count) {
    const Sample* sample = SampleAt(channel, ticks);
    if (sample == nullptr || buffer == nullptr || writing_) return false;
    // A sample was found, so the channel number is known to be in range and is used here without
    // another check.
    const McValueLayout layout = McLayoutOf(channels_[channel]->type);
    const std::uint32_t elements = count < sample->count ? count : sample->count;
    McChunkReader reader;
    // The width of a single value, not of an element: 12 bytes for 3 values give 4.
    const auto width = static_cast<int>(layout.elementBytes / layout.valuesPerElement);
    // The file is opened anew for each read and no handle is kept, so the data files must stay in
    // place while the cache is in use.
    if (!reader.Open(files_[sample->file]->Text()) ||
        !reader.ReadValues(sample->offset, buffer,
                           std::uint64_t{elements} * layout.valuesPerElement, width)) {
        return false;
    }
    count = elements;
    return true;
}

}  // namespace rezida
