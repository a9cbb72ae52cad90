// Writing an MC cache: data files block by block as the channels are
// written, the description when the cache is finished.
#include <algorithm>
#include <cstring>

#include "foundation/files/file_system.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/xml_writer.h"
#include "geometry/cache/cache.h"
#include "geometry/cache/mc_cache.h"

namespace rezida {
namespace {

// The CACH group opens a data file and holds its version and time range; a MYCH group follows for
// each time written.
constexpr std::uint32_t kCacheGroup = McTag("CACH");
constexpr std::uint32_t kBlockGroup = McTag("MYCH");
// The root element of the descriptions this component writes.
constexpr char kDescriptionRoot[] = "McCacheDescription";

// The list gets a heap copy of its own, which must be deleted later. When the copy or the append
// fails, the copy is deleted here and the list gains no entry.
bool AppendOwned(FbxDynArray<FbxCharString*>& list, const FbxCharString& text) {
    auto* copy = FbxNew<FbxCharString>();
    if (copy != nullptr && copy->Assign(text) && list.Append(copy)) return true;
    FbxDelete(copy);
    return false;
}

}  // namespace

// Needs an object with no files or channels yet. The folder and base are joined with nothing
// between them, so the folder must bring its own trailing separator. files_[0] becomes the
// description's path, but nothing is written there until Save.
bool FbxMcCache::Create(const char* folder, const char* base, bool filePerFrame,
                        const char* extension, int ticksPerSample) {
    if (writing_ || !channels_.IsEmpty() || !files_.IsEmpty() || folder == nullptr ||
        base == nullptr || base[0] == '\0' || extension == nullptr || ticksPerSample <= 0) {
        return false;
    }
    if (std::strcmp(extension, "mcc") != 0 && std::strcmp(extension, "mcx") != 0) return false;
    if (!folder_.AssignText(folder) || !base_.AssignText(base) ||
        !extension_.AssignText(extension)) {
        return false;
    }
    filePerFrame_ = filePerFrame;
    ticksPerSample_ = ticksPerSample;
    anyBlock_ = false;
    inBlock_ = false;
    writerOk_ = true;
    FbxCharString description;
    if (!JoinName(description, {folder, base, ".xml"}) || !AppendOwned(files_, description)) {
        Reset();
        return false;
    }
    writing_ = true;
    if (filePerFrame_) return true;
    FbxCharString data;
    // The one data file stays open until Save. Its header goes out with zero as start and end,
    // because the range is known only after the last block; Save patches both words.
    if (!JoinName(data, {folder, base, ".", extension}) || !AppendOwned(files_, data) ||
        !writer_.Open(data.Text(), extension_.EqualsText("mcx")) ||
        !WriteCacheHeader(writer_, 0, 0)) {
        (void)writer_.Close();
        writing_ = false;
        Reset();
        return false;
    }
    return true;
}

// Notes where the STIM and ETIM chunks begin, which is the offset PatchWord expects: it skips the
// chunk header itself. A file per frame passes its one time as both ends, so Save has nothing to
// patch there.
bool FbxMcCache::WriteCacheHeader(McChunkWriter& writer, int start, int end) {
    static constexpr char kVersion[4] = {'0', '.', '1', '\0'};
    writer.BeginGroup(kCacheGroup);
    writer.Chunk(McTag("VRSN"), kVersion, sizeof kVersion);
    startWordAt_ = writer.Position();
    writer.WordChunk(McTag("STIM"), static_cast<std::uint32_t>(start));
    endWordAt_ = writer.Position();
    writer.WordChunk(McTag("ETIM"), static_cast<std::uint32_t>(end));
    writer.EndGroup();
    return writer.IsOk();
}

// The index handed back is the channel's place in channels_, in order of adding; byName_ holds the
// same indices sorted by name. A name already taken, or a data type without a layout, is refused.
bool FbxMcCache::AddChannel(const char* name, const char* interpretation, int dataType,
                            int& index) {
    if (!writing_ || name == nullptr || name[0] == '\0' || interpretation == nullptr ||
        McLayoutOf(dataType).tag == 0 || FindByName(name) >= 0) {
        return false;
    }
    Channel* channel = FbxNew<Channel>();
    if (channel == nullptr || !channels_.Append(channel)) {
        FbxDelete(channel);
        return false;
    }
    channel->name = name;
    channel->interpretation = interpretation;
    channel->type = dataType;
    channel->step = ticksPerSample_;
    const int added = channels_.Count() - 1;
    // Keep the name order for lookups.
    int at = 0;
    // Names compare byte by byte, as strcmp does. With "a" and "c" present, "b" stops at 1 and
    // goes between them.
    while (at < byName_.Count() && std::strcmp(channels_[byName_[at]]->name.Text(), name) < 0) {
        ++at;
    }
    // Both lists must hold the same channels, so when the name comes out blank or the insert
    // fails, the channel leaves channels_ before it is deleted; otherwise a dangling pointer would
    // stay there.
    if (channel->name.IsBlank() || byName_.InsertAt(at, added) < 0) {
        channels_.RemoveLast();
        FbxDelete(channel);
        return false;
    }
    if (channel->name.Length() > longestName_) longestName_ = channel->name.Length();
    index = added;
    return true;
}

bool FbxMcCache::FrameFileName(int ticks, FbxCharString& name) const {
    // Whole frames below the time, the ticks past it as "Tick<t>".
    std::int64_t frame = ticks / ticksPerSample_;
    // Division rounds towards zero, so a negative remainder moves the frame down one and keeps the
    // tick part from 0 up. At 250 ticks per sample, 600 gives "Frame2Tick100", 500 gives "Frame2",
    // and -100 gives frame -1 and tick 150, since -250 + 150 = -100.
    if (ticks % ticksPerSample_ < 0) --frame;
    const auto tick = static_cast<int>(ticks - frame * ticksPerSample_);
    const FbxCharString frameText = FbxCharString::FromInt(static_cast<int>(frame));
    const FbxCharString tickText = FbxCharString::FromInt(tick);
    return !frameText.IsBlank() && !tickText.IsBlank() &&
           JoinName(name, {folder_.Text(), base_.Text(), "Frame", frameText.Text(),
                           tick != 0 ? "Tick" : "", tick != 0 ? tickText.Text() : "", ".",
                           extension_.Text()});
}

bool FbxMcCache::BeginWrite(int ticks) {
    // Times go forward block by block: a data file holds each time once.
    if (!writing_ || inBlock_ || (anyBlock_ && ticks <= lastTime_)) return false;
    if (filePerFrame_) {
        FbxCharString name;
        // files_ and frameTimes_ grow together, so that files_[i + 1] is the file of
        // frameTimes_[i]; a time whose path could not be added is taken back.
        if (!FrameFileName(ticks, name) || !frameTimes_.Append(ticks)) return false;
        if (!AppendOwned(files_, name)) {
            frameTimes_.RemoveLast();
            return false;
        }
        if (!writer_.Open(name.Text(), extension_.EqualsText("mcx")) ||
            !WriteCacheHeader(writer_, ticks, ticks)) {
            (void)writer_.Close();
            writerOk_ = false;
            return false;
        }
    }
    writer_.BeginGroup(kBlockGroup);
    writer_.WordChunk(McTag("TIME"), static_cast<std::uint32_t>(ticks));
    ++blockSerial_;
    inBlock_ = true;
    blockTime_ = ticks;
    return writer_.IsOk();
}

// Appends a name, a count and a value chunk to the open block, and records where the values lie.
// count is in elements, not numbers: 10 entries of a DoubleVectorArray are 30 doubles. A count of
// 0 is accepted with null values, except for a Double channel, which takes exactly one.
bool FbxMcCache::Write(int channel, int ticks, const void* values, std::uint32_t count) {
    Channel* target = ChannelAt(channel);
    if (!writing_ || !inBlock_ || ticks != blockTime_ || target == nullptr ||
        (values == nullptr && count > 0)) {
        return false;
    }
    // One value set per channel and block.
    if (!target->samples.IsEmpty() && target->samples.Last().block == blockSerial_) return false;
    const McValueLayout layout = McLayoutOf(target->type);
    if (target->type == FbxCache::kDouble && count != 1) return false;
    // Bytes of a single number, the unit in which byte order is converted: 24 / 3 = 8 for double
    // vectors, 12 / 3 = 4 for float vectors.
    const auto width = static_cast<int>(layout.elementBytes / layout.valuesPerElement);
    writer_.Chunk(McTag("CHNM"), target->name.Text(),
                  static_cast<std::uint64_t>(target->name.Length()) + 1);
    writer_.WordChunk(McTag("SIZE"), count);
    // Taken before the value chunk is written: the position plus the chunk header (16 bytes in the
    // 64-bit form, 8 otherwise) is where the first value will lie.
    const std::int64_t data = writer_.Position() + (writer_.Is64() ? 16 : 8);
    writer_.ValueChunk(layout.tag, values, std::uint64_t{count} * layout.valuesPerElement, width);
    if (!writer_.IsOk()) return false;
    const Sample sample{ticks, files_.Count() - 1, data, count, blockSerial_};
    return target->samples.Append(sample);
}

bool FbxMcCache::EndWrite() {
    if (!writing_ || !inBlock_) return false;
    inBlock_ = false;
    writer_.EndGroup();
    bool ok = writer_.IsOk();
    if (filePerFrame_) ok = writer_.Close() && ok;
    // Remembered until Save, so a caller that ignores this result still learns of the failure.
    if (!ok) writerOk_ = false;
    if (!anyBlock_) firstTime_ = blockTime_;
    anyBlock_ = true;
    lastTime_ = blockTime_;
    return ok;
}

bool FbxMcCache::Save() {
    if (!writing_) return false;
    bool ok = !inBlock_ || EndWrite();
    if (!filePerFrame_) {
        writer_.PatchWord(startWordAt_, static_cast<std::uint32_t>(anyBlock_ ? firstTime_ : 0));
        writer_.PatchWord(endWordAt_, static_cast<std::uint32_t>(anyBlock_ ? lastTime_ : 0));
        ok = writer_.Close() && ok;
    }
    ok = writerOk_ && ok;
    rangeStart_ = anyBlock_ ? firstTime_ : 0;
    rangeEnd_ = anyBlock_ ? lastTime_ : 0;
    // What each channel holds decides its range and whether its step is
    // fixed.
    for (Channel* channel : channels_) {
        const int count = channel->samples.Count();
        channel->start = count > 0 ? channel->samples[0].time : 0;
        channel->end = count > 0 ? channel->samples.Last().time : 0;
        channel->regular = true;
        channel->step = ticksPerSample_;
        // The first gap is the candidate step and every later gap must equal it. Times 250, 500,
        // 750 give a regular step of 250; 250, 500, 1000 are irregular and keep ticksPerSample_ as
        // the step. Differences are taken in 64 bits because two int times can lie further apart
        // than an int holds.
        if (count > 1) {
            const std::int64_t step =
                std::int64_t{channel->samples[1].time} - channel->samples[0].time;
            for (int i = 2; i < count && channel->regular; ++i) {
                channel->regular =
                    std::int64_t{channel->samples[i].time} - channel->samples[i - 1].time == step;
            }
            if (channel->regular && step <= INT32_MAX) channel->step = static_cast<int>(step);
            if (step > INT32_MAX) channel->regular = false;
        }
    }
    const bool described = WriteDescription();
    // Only once the description names this cache's frames do the files of
    // an earlier cache of the name become strays.
    if (described && filePerFrame_) ok = RemoveStaleFrameFiles() && ok;
    writing_ = false;
    return described && ok;
}

bool FbxMcCache::WroteFrameFile(const char* entry, std::int64_t time) const {
    // One data file per block, the blocks in ascending time.
    const int* at = std::lower_bound(frameTimes_.begin(), frameTimes_.end(), time,
                                     [](int written, std::int64_t t) { return written < t; });
    for (; at != frameTimes_.end() && *at == time; ++at) {
        const FbxCharString& written = *files_[static_cast<int>(at - frameTimes_.begin()) + 1];
        // entry is a bare file name while files_ holds whole paths, so the folder's length is
        // skipped before comparing.
        const char* name = written.Text() + folder_.Length();
        if (platform::EntryNamesMatch(entry, std::strlen(entry), name, std::strlen(name))) {
            return true;
        }
    }
    return false;
}

// Deletes what ListFrameFiles finds, less the files this cache wrote, those with a description of
// their own, and links. Nothing is removed when the listing fails, and the first failed removal
// ends the loop.
bool FbxMcCache::RemoveStaleFrameFiles() {
    FbxDynArray<FbxCharString*> paths;
    FbxDynArray<std::int64_t> times;
    bool ok = ListFrameFiles(paths, times);
    for (int i = 0; ok && i < paths.Count(); ++i) {
        const FbxCharString& path = *paths[i];
        if (WroteFrameFile(path.Text() + folder_.Length(), times[i])) continue;
        // "<base>Frame<n>.<ext>" is also the one data file of a cache named
        // "<base>Frame<n>": with a description of its own, it is that one's.
        FbxCharString description;
        // The path less its extension and dot: "aFrame3.mcx" has 11 characters, 11 - 3 - 1 leaves
        // "aFrame3", and "aFrame3.xml" is looked for.
        const int stem = path.Length() - extension_.Length() - 1;
        if (!description.AssignPrefix(path.Text(), stem) || !description.AppendText(".xml")) {
            ok = false;
            break;
        }
        if (FbxFileSystem::Exists(description.Text())) continue;
        // A link is never removed, nor followed: what it names is not ours.
        if (!platform::IsFileNotLink(path.Text())) continue;
        if (!FbxFileSystem::Remove(path.Text())) ok = false;
    }
    paths.DeleteOwnedStrings();
    return ok;
}

bool FbxMcCache::WriteDescription() {
    FbxXmlWriter* xml = FbxXmlWriter::Create();
    if (xml == nullptr) return false;
    // A number whose text could not be made fails the description.
    bool numbers = true;
    auto number = [&numbers](int value) {
        FbxCharString text = FbxCharString::FromInt(value);
        numbers = numbers && !text.IsBlank();
        return text;
    };
    FbxCharString range;
    const bool joined =
        JoinName(range, {number(rangeStart_).Text(), "-", number(rangeEnd_).Text()});
    // Joined in a statement of its own: number() may clear the flag while the range is built, and
    // assigning the result of one combined expression could set it back to true.
    numbers = numbers && joined;
    (void)xml->BeginElement(kDescriptionRoot);
    (void)xml->BeginElement("cacheType");
    (void)xml->SetAttribute("Type", filePerFrame_ ? "OneFilePerFrame" : "OneFile");
    (void)xml->SetAttribute("Format", extension_.Text());
    (void)xml->EndElement();
    (void)xml->BeginElement("time");
    (void)xml->SetAttribute("Range", range.Text());
    (void)xml->EndElement();
    (void)xml->BeginElement("cacheTimePerFrame");
    (void)xml->SetAttribute("TimePerFrame", number(ticksPerSample_).Text());
    (void)xml->EndElement();
    (void)xml->BeginElement("cacheVersion");
    (void)xml->SetAttribute("Version", "2.0");
    (void)xml->EndElement();
    (void)xml->BeginElement("Channels");
    for (int i = 0; i < channels_.Count(); ++i) {
        const Channel& channel = *channels_[i];
        (void)xml->BeginElement(FbxCharString("channel").Concat(number(i)).Text());
        (void)xml->SetAttribute("ChannelName", channel.name.Text());
        (void)xml->SetAttribute("ChannelType", McTypeName(channel.type));
        (void)xml->SetAttribute("ChannelInterpretation", channel.interpretation.Text());
        (void)xml->SetAttribute("SamplingType", channel.regular ? "Regular" : "Irregular");
        (void)xml->SetAttribute("SamplingRate", number(channel.step).Text());
        (void)xml->SetAttribute("StartTime", number(channel.start).Text());
        (void)xml->SetAttribute("EndTime", number(channel.end).Text());
        (void)xml->EndElement();
    }
    (void)xml->EndElement();
    (void)xml->EndElement();
    const bool saved = numbers && xml->SaveFile(files_[0]->Text());
    FbxXmlWriter::Destroy(xml);
    return saved;
}

}  // namespace rezida
