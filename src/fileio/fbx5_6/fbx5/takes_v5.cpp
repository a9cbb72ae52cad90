// Takes of FBX 5 files: the take list of the header pass; per take a new
// animation stack with one layer, the take's time warps, and the channel
// blocks of the models, generic nodes, textures, materials and constraints
// it animates, whose key curves are copied into the layer's curves; the
// import offset; and the camera switcher's keys mapped onto the scene's
// cameras. Model property values written as channels are read here too.

#include <cstdint>
#include <cstring>

#include "animation/channels/channel_type.h"
#include "animation/channels/curve_channel.h"
#include "animation/curves/anim_curve.h"
#include "animation/curves/kf_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "animation/eval/scene_curve_fixups.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fbx5_6/shared/older_takes.h"
#include "fileio/fields/take_files.h"
#include "fileio/import/io_settings.h"
#include "foundation/containers/ordered_map.h"
#include "foundation/containers/pair_table.h"
#include "foundation/containers/result.h"
#include "foundation/math/affine_matrix.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/geometry.h"
#include "object/objects/object_criterion.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "scene/documents/document_info.h"
#include "scene/documents/scene.h"
#include "scene/documents/take_record.h"
#include "scene/documents/thumbnail.h"
#include "scene/nodes/node.h"
#include "scene/scene_wide/producer_cameras.h"
#include "shading/textures/file_texture.h"

namespace rezida {

namespace {

// The channels of a tree below its root by name, as the tree's depth-first
// search by name finds them (the first in pre-order; "T", "R" and "S" also
// name the first channel of the transform type), without a search of the
// whole tree per name. When the index cannot be made the tree is searched.
class ChannelTreeIndex {
public:
    explicit ChannelTreeIndex(const KFCurveChannel* root) : root_(root) {
        if (root == nullptr) return;
        FbxDynArray<const KFCurveChannel*> pending;
        for (int i = root->ChildCount() - 1; i >= 0; --i) {
            if (!pending.Append(root->Child(i))) return;
        }
        for (int order = 0; pending.Count() > 0; ++order) {
            const KFCurveChannel* channel = pending[pending.Count() - 1];
            pending.RemoveLast();
            if (channel == nullptr) continue;
            if (names_.FindOrInsert(channel->Name(), Found{channel, order}).node == nullptr) return;
            NoteFirstByte(channel->Name());
            for (Found& typed : typed_) {
                if (typed.channel == nullptr && channel->Type() == TypeOf(&typed - typed_)) {
                    typed = Found{channel, order};
                }
            }
            for (int i = channel->ChildCount() - 1; i >= 0; --i) {
                if (!pending.Append(channel->Child(i))) return;
            }
        }
        built_ = true;
    }

    KFCurveChannel* Find(const char* name) const {
        if (root_ == nullptr || name == nullptr) return nullptr;
        if (!built_) return root_->FindByName(name);
        const int letter = LetterOf(name);
        // Most properties of an object have no channel: a name whose first
        // byte no channel's name starts with is not looked for.
        if (letter < 0 && !HasFirstByte(name)) return nullptr;
        const auto* node = names_.Find(name);
        Found found = node != nullptr ? node->Value() : Found{};
        if (letter >= 0 && typed_[letter].channel != nullptr &&
            (found.channel == nullptr || typed_[letter].order < found.order)) {
            found = typed_[letter];
        }
        return const_cast<KFCurveChannel*>(found.channel);
    }

private:
    struct Found {
        const KFCurveChannel* channel = nullptr;
        int order = 0;
    };
    static const KFCurveChannelType* TypeOf(std::ptrdiff_t letter) {
        static constexpr KFCurveChannelType::Fixed kTypes[] = {
            KFCurveChannelType::kLclTranslationType, KFCurveChannelType::kLclRotationType,
            KFCurveChannelType::kLclScalingType};
        return KFCurveChannelType::FixedType(kTypes[letter]);
    }
    static int LetterOf(const char* name) {
        if (name[0] == '\0' || name[1] != '\0') return -1;
        switch (name[0]) {
            case 'T': return 0;
            case 'R': return 1;
            case 'S': return 2;
            default: return -1;
        }
    }

    void NoteFirstByte(const char* name) {
        const auto byte = static_cast<unsigned char>(name[0]);
        firstBytes_[byte / 64] |= std::uint64_t{1} << (byte % 64);
    }
    bool HasFirstByte(const char* name) const {
        const auto byte = static_cast<unsigned char>(name[0]);
        return (firstBytes_[byte / 64] & (std::uint64_t{1} << (byte % 64))) != 0;
    }

    const KFCurveChannel* root_;
    FbxTextMap<Found> names_;
    Found typed_[3];
    std::uint64_t firstBytes_[4] = {};
    bool built_ = false;
};

// The key curve copied (keys, default and extrapolation) into the
// channel's first curve of the node, made when the channel has none.
void CopyKeysToChannel(FbxAnimCurveNode& node, int channel, const KFCurve& keys) {
    FbxAnimCurve* curve = node.CurveAt(channel, 0);
    if (curve == nullptr) curve = node.CreateCurveAt(node.NameText(), channel);
    auto* keyed = dynamic_cast<FbxAnimCurveKFCurve*>(curve);
    if (keyed != nullptr && keyed->KeyCurve() != nullptr) {
        keyed->KeyCurve()->CopyFrom(keys, true);
        curve->preExtrapolation = keys.PreExtrapolation();
        curve->preExtrapolationCount = keys.PreExtrapolationCount();
        curve->postExtrapolation = keys.PostExtrapolation();
        curve->postExtrapolationCount = keys.PostExtrapolationCount();
    }
}

// The values given to a property by the number of components a channel
// holds: 1 number, 2 to 4 vectors, 16 a matrix; other counts name no kind
// and change nothing.
void WriteComponents(const FbxPropertyRef& property, const double* values, int count) {
    switch (count) {
        case 1: (void)property.WriteValue(values, FbxValueKind::kNumber, false); break;
        case 2: {
            const FbxVec2 value(values[0], values[1]);
            (void)property.WriteValue(&value, FbxValueKind::kVector2, false);
            break;
        }
        case 3: {
            const FbxVec3 value(values[0], values[1], values[2]);
            (void)property.WriteValue(&value, FbxValueKind::kVector, false);
            break;
        }
        case 4: {
            const FbxVec4 value(values[0], values[1], values[2], values[3]);
            (void)property.WriteValue(&value, FbxValueKind::kVector4, false);
            break;
        }
        case 16: {
            FbxAffine4 value;
            for (int i = 0; i < 16; ++i) value.Element(i / 4, i % 4) = values[i];
            (void)property.WriteValue(&value, FbxValueKind::kMatrix, false);
            break;
        }
        default: break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Take list and take data

void FbxReaderV5::ReadTakeList() {
    FbxFileCodec* codec = ReadingCodec();
    if (codec != nullptr) FbxReadTakeList(*codec, AttachedSettings(), false, takes_);
}

bool FbxReaderV5::ReadTakes(FbxDocument* document) {
    auto* scene = dynamic_cast<FbxScene*>(document);
    FbxFileCodec* codec = ReadingCodec();
    if (scene == nullptr || codec == nullptr) return true;
    const FbxIOSettings* settings = AttachedSettings();
    const FbxCharString current =
        settings != nullptr ? settings->GetStringOption(kCurrentTakeOption, "") : FbxCharString();
    takeStacks_.Build(*scene);
    const bool read = FbxReadTakesWith(*codec, *document, *scene, takes_, current, *this);
    takeStacks_.Clear();
    return read;
}

bool FbxReaderV5::ReadTake(FbxScene* scene, FbxTakeRecord* take) {
    FbxFileCodec* codec = ReadingCodec();
    if (scene == nullptr || take == nullptr || codec == nullptr) return false;
    FbxAnimStack* stack = FbxAnimStack::CreateIn(scene, take->name.Text());
    if (stack == nullptr) return false;
    takeStacks_.Add(stack);
    currentAnimLayer_ = FbxAnimLayer::CreateIn(scene, "Layer0");
    if (currentAnimLayer_ != nullptr) (void)stack->AddMember(currentAnimLayer_);
    FbxResult takeStatus;
    FbxFileCodec takeFile(&takeStatus);
    FbxFileCodec* source = FbxOpenTakeContent(*codec, takeFile);
    if (source == nullptr) return false;
    const bool read = ReadTakeContent(*source, scene, take);
    if (source == &takeFile) (void)takeFile.Close();
    return read && ShiftTakeTime(scene, take);
}

void FbxReaderV5::ReadTimeWarps(FbxFileCodec& codec, FbxTimeWarpSet* set) {
    FbxReadTakeTimeWarpChannels(codec, set);
}

bool FbxReaderV5::ReadTakeContent(FbxFileCodec& codec, FbxScene* scene, FbxTakeRecord* take) {
    // The channels of the take find their time warps in the take's set
    // itself, where the time warps stay once the take is read.
    FbxTimeWarpSet* timeWarps = scene->CreateTimeWarpSet(take->importName.Text());
    ReadTimeWarps(codec, timeWarps);
    KFCurveTimeWarpTable::Install(timeWarps != nullptr ? &timeWarps->channels : nullptr);
    // The scene thumbnail lies in the take block of the file being read,
    // even when the content comes from the take's own file.
    FbxDocumentInfo* info = scene->DocumentInfo();
    if (info != nullptr && info->SceneThumbnail() == nullptr) {
        if (FbxThumbnail* thumbnail = ReadSceneThumbnail()) info->AttachSceneThumbnail(thumbnail);
    }
    FbxAnimStack* stack = takeStacks_.Find(*scene, take->importName.Text());
    currentAnimLayer_ = stack != nullptr ? stack->AnimLayerAt(0) : nullptr;
    if (currentAnimLayer_ != nullptr) ReadTakeObjects(codec, scene);
    KFCurveTimeWarpTable::Install(nullptr);
    return currentAnimLayer_ != nullptr;
}

void FbxReaderV5::ReadTakeObjects(FbxFileCodec& codec, FbxScene* scene) {
    const FbxIOSettings* settings = AttachedSettings();
    const bool merge = settings != nullptr && settings->GetBoolOption(kMergeLayersOption, false);
    const bool older = ReadingCodec()->IsOldLayout();
    FbxNodeAttribute* switcher =
        scene->ProducerCameras() != nullptr ? scene->ProducerCameras()->CameraSwitcher() : nullptr;
    while (codec.BeginField("Model")) {
        const char* written = codec.ReadNextString();
        const FbxCharString name(FbxObject::DropTypePrefixText(written));
        FbxNode* node = nullptr;
        if (name.EqualsText("Camera Switcher") || name.EqualsText("Model::Camera Switcher")) {
            node = switcher != nullptr ? switcher->NodeAt(0) : nullptr;
        } else {
            // The older layout knows its models by their names, the newer
            // one by their names as written.
            node = dynamic_cast<FbxNode*>(ObjectNamed(name.Text()));
            if (node == nullptr) node = dynamic_cast<FbxNode*>(ObjectNamed(written));
        }
        if (node != nullptr && codec.EnterBlock()) {
            ReadChannels(codec, node);
            if (older && node->Geometry() != nullptr) {
                FbxConvertShapeAnimation(*node->Geometry(), currentAnimLayer_);
            }
            if (merge) FbxMergeAnimationLayers(node, currentAnimLayer_);
            codec.EndBlock();
        }
        codec.EndField();
    }
    struct Kind {
        const char* field;
        FbxClassSlot slot;
        bool merge;
    };
    static constexpr Kind kKinds[] = {
        {"GenericNode", FbxClassSlot::GenericNode, false},
        {"Texture", FbxClassSlot::FileTexture, true},
        {"Material", FbxClassSlot::SurfaceMaterial, true},
        {"Constraint", FbxClassSlot::Constraint, false},
    };
    for (const Kind& kind : kKinds) {
        while (codec.BeginField(kind.field)) {
            const FbxCharString name(FbxObject::DropTypePrefixText(codec.ReadNextString()));
            FbxObject* object = nullptr;
            if (kind.slot == FbxClassSlot::FileTexture) {
                object = scene->TextureByName<FbxFileTexture>(name.Text());
            } else {
                object = scene->MemberOfSlotByName(kind.slot, name.Text());
            }
            if (object != nullptr && codec.EnterBlock()) {
                ReadChannels(codec, object);
                if (kind.merge && merge) FbxMergeAnimationLayers(object, currentAnimLayer_);
                codec.EndBlock();
            }
            codec.EndField();
        }
    }
}

// A mode other than 1 with no key at all shifts nothing: there is no
// earliest key to bring to the offset. The record's span moves with the
// keys, and the document gives it to the stack when it stores the record.
bool FbxReaderV5::ShiftTakeTime(FbxScene* scene, FbxTakeRecord* take) {
    if (scene == nullptr || take == nullptr) return true;
    FbxAnimStack* stack = takeStacks_.Find(*scene, take->importName.Text());
    if (stack == nullptr) return true;
    FbxTimeValue shift = take->importOffset;
    if (take->importOffsetType != 1) {
        FbxTimeRange range{FbxTimeValue(kLatestTime), FbxTimeValue(kEarliestTime)};
        const auto nodes = FbxObjectCriterion::ClassIsA(FbxAnimCurveNode::StaticClassId());
        for (int l = 0; l < stack->LayerCount(); ++l) {
            FbxAnimLayer* layer = stack->AnimLayerAt(l);
            for (int n = 0; layer != nullptr && n < layer->MemberCount(nodes); ++n) {
                auto* node = dynamic_cast<FbxAnimCurveNode*>(layer->MemberAt(nodes, n));
                if (node != nullptr) (void)node->AnimationInterval(range);
            }
        }
        if (range.Start().Ticks() == kLatestTime) return true;
        shift = FbxTimeValue(take->importOffset.Ticks() - range.Start().Ticks());
    }
    if (shift.Ticks() == 0) return true;
    FbxShiftNodeCurves(*scene, stack, shift);
    take->localStart = FbxTimeValue(take->localStart.Ticks() + shift.Ticks());
    take->localStop = FbxTimeValue(take->localStop.Ticks() + shift.Ticks());
    return true;
}

void FbxReaderV5::FixCameraSwitcherAnimation(FbxScene* scene) {
    if (scene != nullptr) {
        FbxRemapCameraSwitcherIndices(*scene, FbxCameraIndexCurves::kFirstLayerCurve);
    }
}

// ---------------------------------------------------------------------------
// Channels

void FbxReaderV5::ReadChannels(FbxFileCodec& codec, FbxObject* object) {
    ReadChannelTree(codec, object, false);
}

void FbxReaderV5::ReadChannelDefaults(FbxObject* object) {
    if (FbxFileCodec* codec = ReadingCodec()) ReadChannelTree(*codec, object, true);
}

void FbxReaderV5::ReadChannelTree(FbxFileCodec& codec, FbxObject* object, bool valuesOnly) {
    if (object == nullptr) return;
    KFCurveChannel* root = KFCurveChannel::Create("temp", nullptr, 0, 0);
    if (root == nullptr) return;
    KFCurveChannel::ReadChannels(codec, root, valuesOnly, true, false);
    // The transform channels sit under "Transform", so each property's
    // channel is looked for through the whole tree, once indexed.
    const ChannelTreeIndex channels(root);
    const FbxPropertyRef rootProperty = object->RootProperty();
    rootProperty.BeginCreate();
    for (FbxPropertyRef property = object->FirstProperty(); property.IsUsable();
         property = object->NextProperty(property)) {
        // Only the three transform names, all starting with 'L', are
        // shortened.
        const char* name = property.NameText();
        if (name == nullptr || name[0] == 'L') name = FbxAnimCurveNode::ShortTransformName(name);
        ApplyChannel(channels.Find(name), property, valuesOnly);
    }
    rootProperty.EndCreate();
    if (auto* node = dynamic_cast<FbxNode*>(object); node != nullptr && node->Geometry()) {
        ApplyShapeChannels(root, *node->Geometry(), valuesOnly);
    }
    KFCurveChannel::Destroy(root);
}

// A model's block animates the weights of its geometry's shapes through
// channels named "<shape> (Shape)" beside its "Transform" channel; the
// weight a scene keeps is the deform percent of the shape's blend-shape
// channel. The shape channels are indexed by name once, so that a block of
// many shapes stays linear.
void FbxReaderV5::ApplyShapeChannels(KFCurveChannel* root, FbxGeometry& geometry,
                                     bool valuesOnly) {
    constexpr char kSuffix[] = " (Shape)";
    constexpr std::size_t kSuffixLength = sizeof kSuffix - 1;
    FbxNamedPairTable<KFCurveChannel*> byName;
    byName.SetCaseSensitive(true);
    for (int i = 0; i < root->ChildCount(); ++i) {
        KFCurveChannel* child = root->Child(i);
        const char* text = child != nullptr ? child->Name() : nullptr;
        const std::size_t length = text != nullptr ? std::strlen(text) : 0;
        if (length >= kSuffixLength && std::strcmp(text + length - kSuffixLength, kSuffix) == 0 &&
            byName.Find(text) == nullptr) {
            (void)byName.Insert(text, child);
        }
    }
    if (byName.Count() == 0) return;
    const int blendShapes = geometry.DeformerCount(FbxDeformer::kBlendShape);
    for (int b = 0; b < blendShapes; ++b) {
        auto* blendShape =
            dynamic_cast<FbxBlendShape*>(geometry.Deformer(b, FbxDeformer::kBlendShape));
        for (int c = 0; blendShape != nullptr && c < blendShape->ChannelCount(); ++c) {
            FbxBlendShapeChannel* channel = blendShape->Channel(c);
            const FbxShape* shape = channel != nullptr ? channel->TargetShape(0) : nullptr;
            const char* shapeName = shape != nullptr ? shape->NameText() : nullptr;
            if (shapeName == nullptr || *shapeName == '\0') continue;
            const FbxCharString name = FbxGeometry::ShapeCurveName(shapeName);
            ApplyChannel(byName.Find(name.Text()), channel->DeformPercent(), valuesOnly);
        }
    }
}

void FbxReaderV5::ApplyChannel(KFCurveChannel* channel, const FbxPropertyRef& property,
                               bool valuesOnly) {
    if (channel == nullptr || !property.IsUsable()) return;
    const int children = channel->ChildCount();
    FbxAnimCurveNode* node =
        valuesOnly ? nullptr : property.AnimCurveNodeIn(currentAnimLayer_, true);
    if (children == 0) {
        const KFCurve* own = channel->Curve();
        if (own == nullptr) return;
        const double value = static_cast<double>(own->DefaultValue());
        (void)property.WriteValue(&value, FbxValueKind::kNumber, false);
        if (node != nullptr && node->ChannelCount() > 0 && own->KeyCount() > 0) {
            CopyKeysToChannel(*node, 0, *own);
        }
        return;
    }
    const int count = node != nullptr ? node->ChannelCount() : children;
    // Only counts that name a value kind are written; the others still
    // bring their curves.
    double values[16] = {};
    for (int i = 0; i < count; ++i) {
        const KFCurve* keys = i < children ? channel->Child(i)->Curve() : nullptr;
        if (i < 16) values[i] = keys != nullptr ? static_cast<double>(keys->DefaultValue()) : 0.0;
        if (node != nullptr && keys != nullptr && keys->KeyCount() > 0) {
            CopyKeysToChannel(*node, i, *keys);
        }
    }
    WriteComponents(property, values, count);
}

}  // namespace rezida
