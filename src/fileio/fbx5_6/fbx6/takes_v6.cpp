// The document's "Takes" in FBX 6 files: per take, an animation stack with
// its layers, the take's time warps, and the channel blocks of the objects
// it animates; the import offset; and the two fix-ups of the animation read
// (camera switcher indices and blend shape weights).
#include <cstring>

#include "animation/channels/curve_channel.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "animation/eval/scene_curve_fixups.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fbx5_6/shared/older_takes.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/shape.h"
#include "geometry/geometry.h"
#include "object/objects/object_criterion.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "scene/documents/document.h"
#include "scene/documents/document_info.h"
#include "scene/documents/scene.h"
#include "scene/documents/take_record.h"
#include "scene/documents/thumbnail.h"
#include "scene/nodes/node.h"

namespace rezida {

namespace {

// The object fields of a take block, looked for in this order before the
// FBX type names of the registered classes.
constexpr const char* kObjectFields[] = {
    "Model", "Shader", "Renderer", "Texture", "Material",   "Constraint",
    "Video", "Device", "Instrument", "Set",   "Story Take", "GenericObject",
};

}  // namespace

// ---------------------------------------------------------------------------
// Takes

bool FbxReaderV6::ReadTakes(FbxDocument* document) {
    // A document that is not a scene has nothing to receive takes, which counts as success, not
    // failure.
    auto* scene = dynamic_cast<FbxScene*>(document);
    if (scene == nullptr) return true;
    // takeStacks_ is good for this one call: it is filled from the scene's stacks here, extended
    // by TakeStack while the takes are read, and emptied before the return whether or not the read
    // succeeded.
    takeStacks_.Build(*scene);
    const bool read = FbxReadTakesWith(*codec_, *document, *scene, takes_,
                                       StringOption(kCurrentTakeOption), *this);
    takeStacks_.Clear();
    return read;
}

// Looks the stack up by take name and creates it on a miss. The new stack goes into takeStacks_ at
// once, so a later take of the same name gets this stack and not a second one.
FbxAnimStack* FbxReaderV6::TakeStack(FbxScene* scene, const char* name) {
    FbxAnimStack* stack = takeStacks_.Find(*scene, name);
    if (stack != nullptr) return stack;
    stack = FbxAnimStack::CreateIn(scene, name);
    takeStacks_.Add(stack);
    return stack;
}

// Prepares the stack and its first layer, reads the take's content from wherever it is kept, then
// moves the result in time. A null return from TakeStack or from FbxOpenTakeContent ends the take
// with false, in the second case with the stack already reset from the take.
bool FbxReaderV6::ReadTake(FbxScene* scene, FbxTakeRecord* take) {
    if (scene == nullptr || take == nullptr) return false;
    FbxAnimStack* stack = TakeStack(scene, take->name.Text());
    if (stack == nullptr) return false;
    stack->ResetFromTake(take);
    // The layer is kept in a member because ReadTakeContent later merges into it. A stack without
    // layers gets "Layer0", so that there is a target.
    currentAnimLayer_ = stack->AnimLayerAt(0);
    if (currentAnimLayer_ == nullptr) {
        currentAnimLayer_ = FbxAnimLayer::CreateIn(scene, "Layer0");
        if (currentAnimLayer_ != nullptr) (void)stack->AddMember(currentAnimLayer_);
    }
    // The content comes either from the main file or from the take's own file, so everything below
    // works on source and not on *codec_. takeFile reports to a status of its own, apart from the
    // reader's.
    FbxResult takeStatus;
    FbxFileCodec takeFile(&takeStatus);
    FbxFileCodec* source = FbxOpenTakeContent(*codec_, takeFile);
    if (source == nullptr) return false;
    const bool read = ReadTakeContent(*source, scene, stack, take);
    // Closed only if it was the source; the main codec must stay open for the takes that follow.
    if (source == &takeFile) (void)takeFile.Close();
    // The shift needs the keys in place, so it runs last and is skipped when the content could not
    // be read.
    return read && ShiftTakeTime(scene, stack, take->importOffsetType, take->importOffset);
}

void FbxReaderV6::ReadLayerNames(FbxFileCodec& codec, FbxTakeRecord* take) {
    if (!codec.BeginField("LayerNames")) return;
    if (codec.EnterBlock()) {
        (void)codec.ReadIntField("Version", 0);
        // Each "LN" field holds the number first and the name second, so the two reads below
        // cannot trade places. EndField moves on to the next entry.
        while (codec.BeginField("LN")) {
            const int id = codec.ReadNextInt();
            const FbxCharString name(codec.ReadNextString());
            (void)take->AppendLayerEntry(name.Text(), id);
            codec.EndField();
        }
        // A block without "CurrentLayer" stores -1; a take without a "LayerNames" block keeps the
        // index it had.
        take->StoreLayerIndex(codec.ReadIntField("CurrentLayer", -1));
        codec.EndBlock();
    }
    codec.EndField();
}

// Fills timeWarps_, the table that ReadTakeContent installs for the channel reads.
void FbxReaderV6::ReadTimeWarps(FbxFileCodec& codec, FbxTimeWarpSet* set, FbxScene* scene) {
    FbxReadTakeTimeWarps(codec, timeWarps_, set, scene);
}

void FbxReaderV6::AddTimeWarp(int id, KFCurveChannel* channel, FbxTimeWarpSet* set,
                              FbxScene* scene) {
    FbxAddTakeTimeWarp(id, channel, timeWarps_, set, scene);
}

void FbxReaderV6::ReleaseTakeTimeWarps() { FbxReleaseTakeTimeWarps(timeWarps_); }

bool FbxReaderV6::ReadTakeContent(FbxFileCodec& codec, FbxScene* scene, FbxAnimStack* stack,
                                  FbxTakeRecord* take) {
    // The order matters from here on: the time warps are read and installed before the first
    // object block, because the table has to be in place while ReadChannels runs.
    ReadLayerNames(codec, take);
    takeTimeWarps_ = scene->CreateTimeWarpSet(take->importName.Text());
    // timeWarps_ is a member that outlives a single take. Emptying it first keeps warps of an
    // earlier take from mixing with those read next.
    ReleaseTakeTimeWarps();
    ReadTimeWarps(codec, takeTimeWarps_, scene);
    KFCurveTimeWarpTable::Install(&timeWarps_);
    // The scene thumbnail lies in the take block of the file being read,
    // even when the content comes from the take's own file.
    FbxDocumentInfo* info = scene->DocumentInfo();
    // The first take that yields a thumbnail supplies it; for later takes the test fails and
    // nothing is replaced.
    if (info != nullptr && info->SceneThumbnail() == nullptr) {
        if (FbxThumbnail* thumbnail = ReadSceneThumbnail()) info->AttachSceneThumbnail(thumbnail);
    }
    const bool merge = BoolOption(kMergeLayersOption, false);
    FbxObjectManager* manager = Manager();
    // Each pass handles one object block, whatever field name it is found under, and the loop ends
    // when no known name matches any more.
    for (;;) {
        bool found = false;
        for (const char* field : kObjectFields) {
            if (codec.BeginField(field)) {
                found = true;
                break;
            }
        }
        // This walk over the registered classes starts only if none of the fixed names matched,
        // and stops at the first type name that opens a field. Without a manager there are no
        // classes to try.
        for (FbxClassInfo* record = manager != nullptr ? manager->NextClass(nullptr) : nullptr;
             !found && record != nullptr; record = manager->NextClass(record)) {
            const char* typeName = FbxClassInfo::TypeName(record, false);
            found = typeName != nullptr && typeName[0] != '\0' && codec.BeginField(typeName);
        }
        if (!found) break;
        const FbxCharString name(codec.ReadNextString());
        FbxObject* object = ObjectNamed(name.Text());
        const char* text = name.Text();
        // Names with one of these four prefixes may belong to an object of any class. Any other
        // name must resolve to a node: "Model::Cube" is kept if it is an FbxNode, while a name
        // that resolves to something else has its block passed over.
        const bool anyClass = std::strstr(text, "Constraint::") != nullptr ||
                              std::strstr(text, "GenericNode::") != nullptr ||
                              std::strstr(text, "Texture::") != nullptr ||
                              std::strstr(text, "Material::") != nullptr;
        if (!anyClass && dynamic_cast<FbxNode*>(object) == nullptr) object = nullptr;
        if (object != nullptr && codec.EnterBlock()) {
            ReadChannels(codec, object, stack, false);
            // ReadChannels has just finished with this object, so its layers can be merged one
            // object at a time into the layer chosen by ReadTake.
            if (merge) FbxMergeAnimationLayers(object, currentAnimLayer_);
            codec.EndBlock();
        }
        // Reached for ignored blocks too; the field must be closed before the next pass looks for
        // another one.
        codec.EndField();
    }
    // Uninstalled before the release, so that the installed pointer never leads to warps already
    // given up.
    KFCurveTimeWarpTable::Install(nullptr);
    ReleaseTakeTimeWarps();
    return true;
}

// A mode other than 1 with no key at all shifts nothing: there is no
// earliest key to bring to the offset.
bool FbxReaderV6::ShiftTakeTime(FbxScene* scene, FbxAnimStack* stack, int offsetMode,
                                FbxTimeValue offset) {
    if (scene == nullptr || stack == nullptr) return true;
    // In mode 1 the offset is the shift itself; in other modes it is the time the earliest key
    // should land on. With an offset of 100 ticks and a first key at 30, mode 1 moves that key to
    // 130, while another mode shifts by 70 and puts it at 100.
    FbxTimeValue shift = offset;
    if (offsetMode != 1) {
        // The scene's node list, not all its members: every take read adds
        // members (stack, layer, curves), and a walk of them all per take
        // made many takes cost the square of their count.
        FbxTimeRange range{FbxTimeValue(kLatestTime), FbxTimeValue(kEarliestTime)};
        // The range starts out inverted, latest time first, so the first interval found replaces
        // both ends.
        for (int i = 0; i < scene->NodeCount(); ++i) {
            if (FbxNode* node = scene->NodeAt(i)) (void)node->AnimationInterval(range, stack);
        }
        if (range.Start().Ticks() == kLatestTime) return true;
        shift = FbxTimeValue(offset.Ticks() - range.Start().Ticks());
    }
    if (shift.Ticks() == 0) return true;
    // Curves and local span move by the same amount, so the span still covers the same keys
    // afterwards.
    FbxShiftNodeCurves(*scene, stack, shift);
    const FbxTimeRange local = stack->LocalTimeSpan();
    stack->StoreLocalRange(FbxTimeRange(FbxTimeValue(local.Start().Ticks() + shift.Ticks()),
                                        FbxTimeValue(local.Stop().Ticks() + shift.Ticks())));
    return true;
}

// ---------------------------------------------------------------------------
// Fix-ups of the animation read

void FbxReaderV6::FixCameraSwitcherAnimation(FbxScene* scene) {
    if (scene != nullptr) FbxRemapCameraSwitcherIndices(*scene, FbxCameraIndexCurves::kEveryLayer);
}

void FbxReaderV6::FixBlendShapeAnimation(FbxScene* scene) {
    if (scene == nullptr) return;
    // Goes from each geometry through its blend shape deformers to their channels, and hands over
    // each channel's first target shape. Channels without one are left as they are.
    for (int g = 0; g < scene->GeometryCount(); ++g) {
        auto* geometry = scene->GeometryAt<FbxGeometry>(g);
        if (geometry == nullptr) continue;
        const int blendShapes = geometry->DeformerCount(FbxDeformer::kBlendShape);
        for (int b = 0; b < blendShapes; ++b) {
            auto* blendShape =
                dynamic_cast<FbxBlendShape*>(geometry->Deformer(b, FbxDeformer::kBlendShape));
            // The null test sits in the loop condition, so a deformer that fails the cast simply
            // has no channels to visit.
            for (int c = 0; blendShape != nullptr && c < blendShape->ChannelCount(); ++c) {
                FbxBlendShapeChannel* channel = blendShape->Channel(c);
                FbxShape* shape = channel != nullptr ? channel->TargetShape(0) : nullptr;
                if (shape != nullptr) FbxMoveOlderDeformPercent(*scene, *geometry, *shape, *channel);
            }
        }
    }
}

}  // namespace rezida
