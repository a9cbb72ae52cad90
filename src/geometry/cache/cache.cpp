/*
 * Turns the stored names and format into an open cache file and keeps its handle in state_. The
 * public open calls all end in OpenWithMode, which checks the format and rate, has
 * ResolveForOpening pick the file, and passes it to OpenPc2, OpenMc or OpenAlembic. Each name
 * passes through OpenableName first, which confines it to the model folder when one is recorded.
 * The format property also decides which handle HasHandle looks at and Close drops, so it has to
 * stay the same between opening and closing.
 */
#include "geometry/cache/cache.h"

#include <cstring>
#include <iterator>

#include "foundation/files/file_system.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/path_util.h"
#include "geometry/cache/cache_open_state.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using K = FbxValueKind;

// These numbers are the slots of kRows and also index the handle array in BuildProperties, so all
// three must keep the same order.
enum Row { kFileNameRow, kAbsoluteFileNameRow, kFileTypeRow };

constexpr FbxPropertyRow kRows[] = {
    {kFileNameRow, "CacheFileName", "KString", K::kKString},
    {kAbsoluteFileNameRow, "CacheAbsoluteFileName", "KString", K::kKString},
    {kFileTypeRow, "CacheFileType", "Enum", K::kEnum},
};
static_assert(FbxRowsFollowSlots(kRows));

// Formats other than PC2 and MC fall to ".abc", so an unknown format has to be sorted out by the
// caller, as OpenWithMode does before it asks.
const char* ExtensionOf(int format) {
    switch (format) {
        case FbxCache::kPc2:
            return ".pc2";
        case FbxCache::kMc:
            return ".xml";
        default:
            return ".abc";
    }
}

FbxCharString WithForwardSlashes(const FbxCharString& text) {
    FbxCharString copy = FbxCharString::FromCopy(text);
    (void)copy.SwapChars('\\', '/');
    return copy;
}

// A ".." part anywhere, a share or device form: names that could leave the
// folder they are meant for.
bool CouldLeaveFolder(const FbxCharString& name) {
    // The tests look for '/' only, so the name must have had its backslashes turned first;
    // "\\host\x" arrives here as "//host/x".
    if (name.CharAt(0) == '/' && name.CharAt(1) == '/') return true;
    // A colon anywhere refuses the name, which covers drive letters: "C:/models/a.xml" is refused
    // even when the model folder is C:/models.
    if (name.FindChar(':') >= 0) return true;
    const int parts = name.CountTokens("/");
    int position = 0;
    for (int i = 0; i < parts; ++i) {
        // Whole parts are compared, so "a..b/c" passes, while "a/../b" is refused even though it
        // would end up inside the folder again.
        if (name.NextToken("/", position).EqualsText("..")) return true;
    }
    return false;
}

}  // namespace

// ---- Components ----

namespace {
// One set of factories serves all caches. OpenMc and OpenAlembic look it up at each opening, so
// Install affects later openings and not handles already made.
FbxCacheComponents gComponents;
}  // namespace

const FbxCacheComponents& FbxCacheComponents::Current() noexcept { return gComponents; }

void FbxCacheComponents::Install(const FbxCacheComponents& components) noexcept {
    gComponents = components;
}

// Clearing the pointer after the delete is what makes HasHandle report the cache as closed; the
// same holds for the other two drops.
void FbxCacheOpenState::DropMc() {
    FbxDelete(mc);
    mc = nullptr;
}

void FbxCacheOpenState::DropPc2() {
    FbxDelete(pc2);
    pc2 = nullptr;
}

void FbxCacheOpenState::DropAlembic() {
    // The reader is told to release before it is deleted, and the null test is needed because this
    // is a member call.
    if (alembic != nullptr) alembic->Release();
    FbxDelete(alembic);
    alembic = nullptr;
}

void FbxCacheOpenState::Release() {
    FbxDelete(mc);
    mc = nullptr;
    DropPc2();
    FbxDelete(alembic);
    alembic = nullptr;
    // The value buffer outlives Close and goes only here or at the next OpenPc2. Its capacity
    // drops to 0 with it, or ReservePc2Values would take the missing buffer for a large enough
    // one.
    FbxMemoryHooks::Release(pc2Values);
    pc2Values = nullptr;
    pc2Capacity = 0;
}

// ---- Class ----

FbxClassInfo* FbxCache::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Cache); }

FbxClassInfo* FbxCache::ClassIdOf() const { return StaticClassId(); }

FbxCache* FbxCache::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxCache>(manager, name);
}

FbxCache* FbxCache::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxCache>(container, name);
}

FbxObject& FbxCache::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxCache*>(&other);
    // A null peer or an object of another class leaves this cache untouched.
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    FbxObject::CopyFromPeer(other);
    // The names keep the confinement they came with.
    modelFolder_ = peer->modelFolder_;
    return *this;
}

bool FbxCache::InitStorage(FbxObject* cloneSource) {
    const bool stored = FbxObject::InitStorage(cloneSource);
    fetchBuffer_ = nullptr;
    fetchValueCount_ = fetchCapacity_ = 0;
    fetchBytesPerValue_ = fetchValuesPerElement_ = fetchElementCount_ = 0;
    conversionBuffer_ = nullptr;
    conversionCapacity_ = 0;
    // The open state is always a fresh one, even for a clone, so two caches never share a file
    // handle.
    state_ = FbxNew<FbxCacheOpenState>();
    // Only a cache made from nothing starts with the unknown format; for a clone the value is left
    // alone.
    if (cloneSource == nullptr) (void)fileType_.SetInteger(kUnknownFormat);
    // Without the open state the object counts as not set up. The opening and closing calls still
    // test state_ for null, as it is also null after TearDown.
    return stored && state_ != nullptr;
}

void FbxCache::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    // Indexed by row.slot, so the order here must be that of the Row enumerators.
    FbxPropertyRef* handles[] = {&fileName_, &absoluteFileName_, &fileType_};
    for (const FbxPropertyRow& row : kRows) {
        *handles[row.slot] = FbxBuildPropertyRow(*this, row, forceSet);
    }
}

void FbxCache::TearDown(bool recursive) {
    FbxDelete(state_);
    state_ = nullptr;
    FbxMemoryHooks::Release(fetchBuffer_);
    fetchBuffer_ = nullptr;
    fetchCapacity_ = 0;
    FbxMemoryHooks::Release(conversionBuffer_);
    conversionBuffer_ = nullptr;
    conversionCapacity_ = 0;
    // The base comes last, after this class has let go of its own buffers and handles.
    FbxObject::TearDown(recursive);
}

bool FbxCache::IsValidRate(double rate) { return rate >= 2.220446049250313e-16; }

int FbxCache::McTicksPerSample(double rate) {
    // IsValidRate must have passed the rate, which rules out a division by zero. A rate of 24
    // gives 250 ticks, and 29.97 gives 200.2, cut to 200.
    const double step = 6000.0 / rate;
    // A very low rate such as 0.000001 gives 6000000000, which does not fit an int; converting it
    // unclamped would be undefined.
    return step >= 2147483647.0 ? 2147483647 : static_cast<int>(step);
}

// ---- Names and format ----

void FbxCache::StoreFileNames(const char* relative, const char* absolute, FbxResult* status) {
    (void)fileName_.SetString(FbxCharString(relative != nullptr ? relative : ""));
    (void)absoluteFileName_.SetString(FbxCharString(absolute != nullptr ? absolute : ""));
    if (status != nullptr) status->Reset();
}

void FbxCache::FileNames(FbxCharString& relative, FbxCharString& absolute) const {
    relative.Release();
    absolute.Release();
    relative = fileName_.GetString();
    absolute = absoluteFileName_.GetString();
}

bool FbxCache::SetFormat(int format, FbxResult* status) {
    if (status != nullptr) status->Reset();
    return fileType_.SetInteger(format);
}

int FbxCache::Format() const { return fileType_.GetInteger(); }

void FbxCache::StoreModelFolder(const char* folder) {
    // With the folder forgotten, OpenableName stops confining names and takes them as given.
    if (folder == nullptr || folder[0] == '\0') {
        modelFolder_.Release();
        return;
    }
    // The cache writes its paths with '/' whatever the system's own
    // separator: the names it opens are built and compared in that form.
    FbxCharString cleaned = WithForwardSlashes(FbxPathUtil::Clean(folder));
    // A folder that cleans to nothing ("." alone) is the current one.
    modelFolder_ = cleaned.IsBlank()
                       ? WithForwardSlashes(FbxPathUtil::Clean(FbxPathUtil::CurrentFolder().Text()))
                       : cleaned;
}

// ---- Finding the file ----

FbxCharString FbxCache::OpenableName(const FbxCharString& name, bool relativeToCurrent) const {
    const FbxCharString slashed = WithForwardSlashes(name);
    // No folder is recorded, so nothing is refused: the name comes back with its slashes turned,
    // and at most a relative one is made absolute.
    if (modelFolder_.IsBlank()) {
        if (!relativeToCurrent || !FbxPathUtil::IsRelative(slashed.Text())) return slashed;
        return WithForwardSlashes(FbxPathUtil::Absolute(slashed.Text()));
    }
    // An empty result is the sign of refusal that both resolve functions test with IsBlank before
    // they touch the file system.
    if (slashed.IsBlank() || CouldLeaveFolder(slashed)) return FbxCharString();
    // The joined path is cleaned before the comparison, so that it is compared in the same form
    // StoreModelFolder gave the folder.
    const FbxCharString path = WithForwardSlashes(
        FbxPathUtil::Clean(FbxPathUtil::Resolve(modelFolder_.Text(), slashed.Text(), false).Text()));
    FbxCharString prefix = FbxCharString::FromCopy(modelFolder_);
    // The closing '/' makes the comparison stop at a folder boundary. Without it
    // "/work/model2/a.xml" would pass as lying inside "/work/model". A folder that already ends in
    // '/', such as the root, gets no second one.
    if (prefix.CharAt(prefix.Length() - 1) != '/') prefix += '/';
    // The path must be longer than the prefix, since the folder itself is no cache file. The
    // comparison is byte for byte, so a difference in letter case counts as outside.
    if (path.Length() <= prefix.Length() ||
        std::strncmp(path.Text(), prefix.Text(), static_cast<std::size_t>(prefix.Length())) != 0) {
        return FbxCharString();
    }
    return path;
}

// For "/a/b/walk.mcx" and ".xml" this gives the folder "/a/b/", the base "walk", the candidate
// "/a/b/walk.xml" and the path unchanged.
FbxCache::FileLocation FbxCache::LocationOf(const FbxCharString& path, const char* extension) {
    FileLocation location;
    location.folder = FbxPathUtil::FolderPart(path.Text());
    location.folder += '/';
    location.base = FbxPathUtil::FileNamePart(path.Text(), false);
    location.candidate = location.folder.Concat(location.base).ConcatText(extension);
    location.path = path;
    return location;
}

// Checks lengths as well as text: folder and base must together be the start of the path, and the
// candidate must be exactly as long as its three parts. For "/a/c.xml" that is 3 + 1 + 4 = 8.
// OpenMc needs this because it passes on folder and base separately, not the path.
bool FbxCache::IsWhole(const FileLocation& location, const char* extension) {
    const int folder = location.folder.Length();
    const int base = location.base.Length();
    const char* path = location.path.Text();
    return folder > 0 && base > 0 && location.path.Length() >= folder + base &&
           std::strncmp(path, location.folder.Text(), static_cast<std::size_t>(folder)) == 0 &&
           std::strncmp(path + folder, location.base.Text(), static_cast<std::size_t>(base)) == 0 &&
           location.candidate.Length() ==
               folder + base + static_cast<int>(std::strlen(extension));
}

bool FbxCache::ResolveForOpening(const char* extension, bool mustExist, FileLocation& location,
                                 FbxResult* status) const {
    // The absolute name is not put behind the current folder when it turns out to be relative;
    // only the file name property is treated that way.
    const FbxCharString absolute = OpenableName(absoluteFileName_.GetString(), false);
    location = LocationOf(absolute, extension);
    // A refused name is named as it stands in a message and never looked at.
    const FbxCharString first =
        absolute.IsBlank() ? WithForwardSlashes(absoluteFileName_.GetString()) : location.candidate;
    // For writing only the absolute name counts, and the file need not exist. A refusal leaves the
    // status alone here, and OpenWithMode fills it in.
    if (!mustExist) return !absolute.IsBlank();
    if (!absolute.IsBlank() && FbxFileSystem::Exists(location.candidate.Text())) return true;

    // The second try replaces the location of the first, which is why the first name was saved
    // above for the message.
    const FbxCharString relative = OpenableName(fileName_.GetString(), true);
    location = LocationOf(relative, extension);
    if (!relative.IsBlank() && FbxFileSystem::Exists(location.candidate.Text())) return true;
    const FbxCharString second =
        relative.IsBlank() ? WithForwardSlashes(fileName_.GetString()) : location.candidate;
    if (status != nullptr) {
        status->SetCodeFormatted(1, "Cache file not found: %s, %s", first.Text(), second.Text());
    }
    return false;
}

bool FbxCache::ResolveForConversion(const char* extension, FileLocation& location,
                                    FbxResult* status) const {
    const FbxCharString absolute = OpenableName(absoluteFileName_.GetString(), false);
    // The absolute name is tested exactly as named, with its own extension, whereas the relative
    // one below is tested with `extension` put in its place.
    if (!absolute.IsBlank() && FbxFileSystem::Exists(absolute.Text())) {
        location = LocationOf(absolute, extension);
        return true;
    }
    const FbxCharString relative = OpenableName(fileName_.GetString(), true);
    location = LocationOf(relative, extension);
    if (!relative.IsBlank() && FbxFileSystem::Exists(location.candidate.Text())) return true;
    const FbxCharString first =
        absolute.IsBlank() ? WithForwardSlashes(absoluteFileName_.GetString()) : absolute;
    const FbxCharString second =
        relative.IsBlank() ? WithForwardSlashes(fileName_.GetString()) : location.candidate;
    if (status != nullptr) {
        status->SetCodeFormatted(1, "Cache file not found: %s, %s", first.Text(), second.Text());
    }
    return false;
}

// ---- Opening and closing ----

bool FbxCache::IsOpenFor(int mode) const { return HasHandle() && state_->openMode == mode; }

bool FbxCache::HasHandle() const {
    if (state_ == nullptr) return false;
    switch (Format()) {
        case kPc2:
            return state_->pc2 != nullptr;
        case kMc:
            return state_->mc != nullptr;
        case kAlembic:
            return state_->alembic != nullptr;
        default:
            return false;
    }
}

bool FbxCache::OpenForReading(FbxResult* status) {
    // Reading has no use for most of these values, but the rate must still be a valid one, as
    // OpenWithMode checks it in both modes; 0.0 would be refused.
    return OpenWithMode(kRead, kOneFile, 1.0, nullptr, nullptr, 0, 0, 0.0, status,
                        kDoubleVectorArray, 1);
}

bool FbxCache::OpenMcForWriting(int fileMode, double samplingRate, const char* channelName,
                                int binaryFormat, int dataType, const char* interpretation,
                                FbxResult* status) {
    return OpenWithMode(kWrite, fileMode, samplingRate, channelName, interpretation, 0, 0, 0.0,
                        status, dataType, binaryFormat);
}

// The sampling rate is only checked for validity and does not reach the file, because OpenPc2
// writes a rate of 1.
bool FbxCache::OpenPc2ForWriting(double startFrame, double samplingRate, std::uint32_t sampleCount,
                                 std::uint32_t pointCount, FbxResult* status) {
    return OpenWithMode(kWrite, kOneFile, samplingRate, nullptr, nullptr, sampleCount, pointCount,
                        startFrame, status, kDoubleVectorArray, 1);
}

bool FbxCache::AppendMcChannel(const char* channelName, int dataType, const char* interpretation,
                               int& channelIndex, FbxResult* status) {
    if (status != nullptr) status->Reset();
    // Both texts are required here, unlike in OpenMc, which fills in defaults for the first
    // channel.
    if (channelName == nullptr || interpretation == nullptr || state_ == nullptr ||
        state_->mc == nullptr) {
        if (status != nullptr) status->SetCodeDefault(FbxResult::kInvalidParameter);
        return false;
    }
    return state_->mc->AddChannel(channelName, interpretation, dataType, channelIndex);
}

bool FbxCache::HasOpenFile(FbxResult* status) const {
    if (status != nullptr) status->Reset();
    if (HasHandle()) return true;
    if (status != nullptr) status->SetCodeFormatted(1, "Invalid/unspecified cache format");
    return false;
}

bool FbxCache::OpenWithMode(int mode, int fileMode, double rate, const char* channelName,
                            const char* interpretation, std::uint32_t sampleCount,
                            std::uint32_t pointCount, double startFrame, FbxResult* status,
                            int dataType, int binaryFormat) {
    const int format = Format();
    if (status != nullptr) status->Reset();
    if (state_ == nullptr) return false;
    // An already open cache is not opened again: asking for the same mode succeeds and ignores the
    // other arguments, and asking for the other mode fails until Close is called.
    if (HasHandle()) return state_->openMode == mode;
    if (format == kUnknownFormat) {
        if (status != nullptr) status->SetCodeFormatted(1, "Invalid/unspecified cache format");
        return false;
    }
    if (!IsValidRate(rate)) {
        if (status != nullptr) status->SetCodeFormatted(1, "Invalid sampling rate");
        return false;
    }
    FileLocation location;
    // Only reading demands an existing file, and in that case the status already names both places
    // that were tried.
    if (!ResolveForOpening(ExtensionOf(format), mode == kRead, location, status)) {
        if (mode == kWrite && status != nullptr) {
            // The name was refused: it leaves the model's folder.
            status->SetCodeFormatted(1, "Cache file could not be created: %s%s", "",
                                     WithForwardSlashes(absoluteFileName_.GetString()).Text());
        }
        return false;
    }
    bool opened = false;
    switch (format) {
        case kPc2:
            opened = OpenPc2(mode, location, sampleCount, pointCount, startFrame, status);
            break;
        case kMc:
            opened = OpenMc(mode, location, fileMode, rate, channelName, interpretation, dataType,
                            binaryFormat, status);
            break;
        case kAlembic:
            opened = OpenAlembic(mode, location, status);
            break;
        default:
            break;
    }
    // Recorded only on success; Close relies on it to know whether there is written data to
    // finish.
    if (opened) state_->openMode = mode;
    return opened;
}

bool FbxCache::OpenPc2(int mode, const FileLocation& location, std::uint32_t sampleCount,
                       std::uint32_t pointCount, double startFrame, FbxResult* status) {
    // The handle goes into state_ before the file is open, so each failure below has to drop it,
    // or HasHandle would report an open file.
    state_->pc2 = FbxNew<Pc2File>();
    Pc2File* pc2 = state_->pc2;
    if (mode == kRead) {
        if (pc2 == nullptr || !pc2->Open(location.path.Text(), false)) {
            state_->DropPc2();
            return false;
        }
        if (pc2->Version() != 1) {
            if (status != nullptr) status->SetCodeFormatted(1, "Unsupported file version");
            state_->DropPc2();
            return false;
        }
        // A reader knows no point count yet, so the reservation further down is skipped.
        pointCount = 0;
    } else {
        // The rate written is always 1: samples are frames.
        const bool created =
            pc2 != nullptr && pc2->Open(location.path.Text(), true) &&
            pc2->WriteHeader(pointCount, sampleCount, static_cast<float>(startFrame), 1.0f);
        if (!created) {
            if (status != nullptr) {
                status->SetCodeFormatted(1, "Cache file could not be created: %s%s",
                                         location.folder.Text(), location.base.Text());
            }
            state_->DropPc2();
            return false;
        }
    }
    // A buffer left from an earlier file is dropped, and the zero capacity makes the reservation
    // below start afresh.
    FbxMemoryHooks::Release(state_->pc2Values);
    state_->pc2Values = nullptr;
    state_->pc2Capacity = 0;
    // Three floats a point, multiplied in 64 bits: 2000000000 points need 6000000000 floats, more
    // than 32 bits hold.
    if (pointCount > 0 && !ReservePc2Values(std::int64_t{3} * pointCount)) {
        (void)state_->pc2->Close();
        state_->DropPc2();
        if (status != nullptr) status->SetCodeDefault(FbxResult::kInsufficientMemory);
        return false;
    }
    return true;
}

bool FbxCache::ReservePc2Values(std::int64_t floats) {
    if (floats <= state_->pc2Capacity) return true;
    const auto bytes = static_cast<std::uint64_t>(floats) * sizeof(float);
    // Matters where size_t is 32 bits wide, as the cast below would cut the size short there.
    if (bytes > SIZE_MAX) return false;
    auto* values = static_cast<float*>(FbxMemoryHooks::Allocate(static_cast<std::size_t>(bytes)));
    if (values == nullptr) return false;
    // The old buffer goes only once the new one exists, so a failed reservation leaves it usable.
    // Its values are not carried over.
    FbxMemoryHooks::Release(state_->pc2Values);
    state_->pc2Values = values;
    state_->pc2Capacity = floats;
    return true;
}

bool FbxCache::OpenMc(int mode, const FileLocation& location, int fileMode, double rate,
                      const char* channelName, const char* interpretation, int dataType,
                      int binaryFormat, FbxResult* status) {
    if (!IsWhole(location, ".xml")) {
        if (status != nullptr) status->SetCodeDefault(FbxResult::kInsufficientMemory);
        return false;
    }
    const FbxCacheComponents& components = FbxCacheComponents::Current();
    // Without a factory, or when the factory gives nothing, the pointer stays null and there is no
    // handle to drop.
    state_->mc = components.makeMcCache != nullptr ? components.makeMcCache() : nullptr;
    McCacheFile* mc = state_->mc;
    if (mc == nullptr) {
        if (status != nullptr) status->SetCodeFormatted(1, "%s", kCacheFormatNotSupported);
        return false;
    }
    if (mode == kRead) {
        // The base comes before the folder in this call, the reverse of Create below.
        if (!mc->OpenForReading(location.base.Text(), location.folder.Text())) {
            state_->DropMc();
            return false;
        }
        mc->SetMultiChannelFetch(true);
        return true;
    }
    const int ticks = McTicksPerSample(rate);
    int index = 0;
    // The channel is added only once Create has succeeded, and a failure of either counts as one.
    // A null channel name becomes the file's base name and a null interpretation becomes "Points".
    // The index of this first channel is not handed back.
    const bool created =
        mc->Create(location.folder.Text(), location.base.Text(), fileMode == kFilePerFrame,
                   binaryFormat == 0 ? "mcc" : "mcx", ticks) &&
        mc->AddChannel(channelName != nullptr ? channelName : location.base.Text(),
                       interpretation != nullptr ? interpretation : "Points", dataType, index);
    if (!created) {
        if (status != nullptr) {
            status->SetCodeFormatted(1, "Cache file could not be created: %s%s",
                                     location.folder.Text(), location.base.Text());
        }
        state_->DropMc();
        return false;
    }
    return true;
}

bool FbxCache::OpenAlembic(int mode, const FileLocation& location, FbxResult* status) {
    // Writing is turned down before a reader is made, so state_ is left as it was.
    if (mode == kWrite) {
        if (status != nullptr) {
            status->SetCodeFormatted(1, "Alembic Cache file write is not supported");
        }
        return false;
    }
    const FbxCacheComponents& components = FbxCacheComponents::Current();
    state_->alembic =
        components.makeAlembicReader != nullptr ? components.makeAlembicReader() : nullptr;
    if (state_->alembic == nullptr) {
        if (status != nullptr) status->SetCodeFormatted(1, "%s", kCacheFormatNotSupported);
        return false;
    }
    if (!state_->alembic->Open(location.path.Text(), 1)) {
        // Dropping the reader keeps HasHandle from counting a failed opening as an open file.
        state_->DropAlembic();
        return false;
    }
    return true;
}

bool FbxCache::Close(FbxResult* status) {
    if (status != nullptr) status->Reset();
    if (state_ != nullptr) {
        const bool writing = state_->openMode == kWrite;
        switch (Format()) {
            case kPc2:
                // A written file is closed explicitly before its object goes; after reading, the
                // object is just dropped.
                if (writing && state_->pc2 != nullptr) (void)state_->pc2->Close();
                state_->DropPc2();
                break;
            case kMc:
                // Cleared so that the next file opened does not start out as if inside a write
                // block.
                state_->writeBlock = false;
                // Finish has to run before DropMc deletes the component it is called on.
                if (writing && state_->mc != nullptr) state_->mc->Finish();
                state_->DropMc();
                break;
            case kAlembic:
                state_->writeBlock = false;
                state_->DropAlembic();
                break;
            default:
                break;
        }
    }
    if (status != nullptr) status->Reset();
    return true;
}

}  // namespace rezida
