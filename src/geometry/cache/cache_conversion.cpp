// PC2 caches written again as MC caches beside them, and MC channels as PC2
// files. The cache object is neither opened nor changed.
#include "foundation/strings/path_util.h"
#include "geometry/cache/cache.h"
#include "geometry/cache/cache_components.h"

namespace rezida {
// The checks run in a fixed order, and the first that fails decides the answer: rate, format, file
// location, converter, names. A cache of another format returns false and leaves status as the
// caller passed it.
bool FbxCache::MakeMcFromPc2(int fileMode, double samplingRate, int binaryFormat,
                             FbxResult* status) {
    if (!IsValidRate(samplingRate)) {
        if (status != nullptr) status->SetCodeFormatted(1, "Invalid sampling rate");
        return false;
    }
    if (Format() != kPc2) return false;
    FileLocation location;
    if (!ResolveForConversion(".pc2", location, status)) return false;
    const FbxCacheComponents& components = FbxCacheComponents::Current();
    if (components.convertFromPc2 == nullptr) {
        if (status != nullptr) status->SetCodeFormatted(1, "%s", kCacheFormatNotSupported);
        return false;
    }
    const FbxCharString base = FbxPathUtil::FileNamePart(location.path.Text(), false);
    // A path or name that came out incomplete is reported as a memory shortage, before the
    // converter can create files under a cut-off name.
    if (!IsWhole(location, ".pc2") || base.IsBlank()) {
        if (status != nullptr) status->SetCodeDefault(FbxResult::kInsufficientMemory);
        return false;
    }
    // Only kFilePerFrame asks for a file per frame; other modes pass false. A binaryFormat of 0
    // picks "mcc", and the rest pick "mcx".
    const bool converted = components.convertFromPc2(
        location.path.Text(), location.folder.Text(), base.Text(), fileMode == kFilePerFrame,
        binaryFormat == 0 ? "mcc" : "mcx", McTicksPerSample(samplingRate));
    if (status != nullptr) {
        if (converted) {
            status->Reset();
        } else {
            status->SetCodeFormatted(1, "Conversion from PC2 to MC failed");
        }
    }
    return converted;
}

// Mirrors MakeMcFromPc2 with the same order of checks. channelIndex goes through as given, so a
// refusal by the converter surfaces as the general conversion message.
bool FbxCache::MakePc2FromMc(double samplingRate, int channelIndex, FbxResult* status) {
    if (!IsValidRate(samplingRate)) {
        if (status != nullptr) status->SetCodeFormatted(1, "Invalid sampling rate");
        return false;
    }
    if (Format() != kMc) return false;
    FileLocation location;
    if (!ResolveForConversion(".xml", location, status)) return false;
    const FbxCacheComponents& components = FbxCacheComponents::Current();
    if (components.convertToPc2 == nullptr) {
        if (status != nullptr) status->SetCodeFormatted(1, "%s", kCacheFormatNotSupported);
        return false;
    }
    // The source name with its last three characters made "pc2".
    FbxCharString pc2Path = location.path.Head(location.path.Length() - 3);
    pc2Path += "pc2";
    // The converter takes this as the name of the MC cache; it can be cut from the new path
    // because the two paths differ only in their last three characters.
    const FbxCharString base = FbxPathUtil::FileNamePart(pc2Path.Text(), false);
    // "xml" and "pc2" are equally long, so the lengths must match: "/a/walk.xml" has 11
    // characters, is cut to 8 and grows back to 11. A different length means a string step fell
    // short.
    if (!IsWhole(location, ".xml") || pc2Path.Length() != location.path.Length() ||
        base.IsBlank()) {
        if (status != nullptr) status->SetCodeDefault(FbxResult::kInsufficientMemory);
        return false;
    }
    const bool converted =
        components.convertToPc2(pc2Path.Text(), location.folder.Text(), base.Text(), channelIndex,
                                McTicksPerSample(samplingRate));
    if (status != nullptr) {
        if (converted) {
            status->Reset();
        } else {
            status->SetCodeFormatted(1, "Conversion from MC to PC2 failed");
        }
    }
    return converted;
}

}  // namespace rezida
