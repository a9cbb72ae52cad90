// What the FBX 5 and FBX 6 readers share about the takes of a document: the
// "Takes" section walked take by take, the take's own file, its time warps,
// and the camera switcher's indices mapped onto the scene's cameras.
#pragma once

#include <cstdint>

#include "animation/filters/kf_curve_filter_settings.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"
#include "foundation/strings/char_string.h"
#include "foundation/time/time_value.h"

namespace rezida {

class FbxAnimLayer;
class FbxAnimStack;
class FbxDocument;
class FbxFileCodec;
class FbxGeometry;
class FbxObject;
class FbxScene;
class FbxTakeRecord;
class KFCurveChannel;
struct FbxTimeWarpSet;

inline constexpr char kCurrentTakeOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name";
inline constexpr char kMergeLayersOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Merge_Layer_and_Timewarp";

// A range from the latest to the earliest time is empty: the first key
// that widens it sets both ends.
inline constexpr std::int64_t kLatestTime = 0x7FFFFFFFFFFFFFFF;
inline constexpr std::int64_t kEarliestTime = static_cast<std::int64_t>(0x8000000000000001ULL);

// Every "Take" of the document's "Takes" whose name is a listed, selected
// take is read by `readTake` inside its block; a take read is stored in the
// document. The document's active stack becomes the current take when the
// document holds it. False when some take failed (the others are read).
bool FbxReadTakeSection(FbxFileCodec& codec, FbxDocument& document,
                        const FbxDynArray<FbxTakeRecord*>& takes, const FbxCharString& current,
                        bool (*readTake)(void* reader, FbxTakeRecord& take), void* reader);

// The same with the reader's ReadTake (scene, take record) as the take
// reader, for a document that is a scene.
template <typename Reader>
bool FbxReadTakesWith(FbxFileCodec& codec, FbxDocument& document, FbxScene& scene,
                      const FbxDynArray<FbxTakeRecord*>& takes, const FbxCharString& current,
                      Reader& reader) {
    struct Context {
        Reader* reader;
        FbxScene* scene;
    } context{&reader, &scene};
    return FbxReadTakeSection(
        codec, document, takes, current,
        [](void* data, FbxTakeRecord& take) {
            auto* held = static_cast<Context*>(data);
            return held->reader->ReadTake(held->scene, &take);
        },
        &context);
}

// The scene's animation stacks by name while a document's takes are read:
// the stack found for a name is the first of that name among the scene's
// stacks, as a search of the scene finds it, without a search per take.
// Until built (or when it cannot be made) it searches the scene instead.
class FbxTakeStackIndex {
public:
    void Build(FbxScene& scene);
    void Clear();
    // The first stack of the name; null when there is none.
    FbxAnimStack* Find(FbxScene& scene, const char* name) const;
    // A stack just made in the scene, after every other: found by its name
    // unless an earlier stack has it.
    void Add(FbxAnimStack* stack);

private:
    FbxTextMap<FbxAnimStack*> stacks_;
    bool built_ = false;
};

// The codec holding a take's content: the take's own file when "FileName"
// names one inside the folder of the file being read that opens (into
// `takeFile`, which the caller closes), else the take block itself; null
// when the named file does not open and the file being read is older than
// version 2000, which fails the take.
FbxFileCodec* FbxOpenTakeContent(FbxFileCodec& codec, FbxFileCodec& takeFile);

// "TimeWarps" of the current block: each "TW" channel enters `channels`
// under its id (held until FbxReleaseTakeTimeWarps), and a curve made in
// the scene from its key curve enters the take's set.
void FbxReadTakeTimeWarps(FbxFileCodec& codec, KFCurveTimeWarpPairs& channels,
                          FbxTimeWarpSet* set, FbxScene* scene);
void FbxAddTakeTimeWarp(int id, KFCurveChannel* channel, KFCurveTimeWarpPairs& channels,
                        FbxTimeWarpSet* set, FbxScene* scene);
// The channels given up and the table emptied: a key curve handed to a
// curve of the scene stays there, one that was not goes with its channel.
void FbxReleaseTakeTimeWarps(KFCurveTimeWarpPairs& channels);
// "TimeWarps" of the current block as FBX 5 keeps them: each "TW" channel
// tree enters the take's set itself under its id and stays there for the
// set's life. Without a set the trees are dropped.
void FbxReadTakeTimeWarpChannels(FbxFileCodec& codec, FbxTimeWarpSet* set);

// The layer sub-channels and time warp of every animated property of the
// object baked into its curves in the layer (import option
// "Merge_Layer_and_Timewarp", run after each object's channels);
// nothing for a property without them.
void FbxMergeAnimationLayers(FbxObject* object, FbxAnimLayer* layer);
// The channel's layers and time warp resampled into its base curves over
// the key span of the time warp (or of the channel).
void FbxMergeChannelLayers(KFCurveChannel* channel, KFCurveChannel* timeWarp);

// The shape animation of an older-layout NURBS or patch: the curves of the
// property named like a target shape followed by " (Shape)" move onto the
// property named like the shape when that one is animated in the layer too
// (same channel count), and the older curve node is destroyed. Nothing for
// a mesh or a geometry without node.
void FbxConvertShapeAnimation(FbxGeometry& geometry, FbxAnimLayer* layer);

// The curves of the scene's nodes in the stack moved by the shift.
void FbxShiftNodeCurves(FbxScene& scene, FbxAnimStack* stack, FbxTimeValue shift);

}  // namespace rezida
