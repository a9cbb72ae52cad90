// The "Channel" fields of FBX 5 and FBX 6 files: a channel tree read from
// and written to the codec. The curve fields inside a channel's block belong
// to the key curve.
#include <cstring>

#include "animation/channels/channel_type.h"
#include "animation/channels/curve_channel.h"
#include "animation/filters/kf_curve_filter_settings.h"
#include "fileio/codec/file_codec.h"
#include "foundation/containers/ordered_map.h"
#include "foundation/memory/memory_hooks.h"

namespace rezida {

namespace {

// Longest prefix MatchChildForField will cut from a field name. A parenthesis at index 1023 is
// still cut, while one at 1024 ends the match with null.
constexpr int kMaxShortenedName = 1024;

using Type = KFCurveChannelType;

// Types are compared by address. The null check keeps a channel without a type from matching
// anything.
bool HasType(const KFCurveChannel& channel, Type::Fixed fixed) {
    return channel.Type() != nullptr && channel.Type() == Type::FixedType(fixed);
}

bool NameIs(const KFCurveChannel& channel, const char* text) {
    return std::strcmp(channel.Name(), text) == 0;
}

// Case-sensitive search anywhere in the name, so "Lcl Translation" has both "Translation" and "T".
bool NameHas(const KFCurveChannel& channel, const char* text) {
    return std::strstr(channel.Name(), text) != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading

KFCurveChannel* KFCurveChannel::ReadTree(FbxFileCodec& codec, bool defaultOnly, bool withColor) {
    // With no parent there is nothing to match, so the root is always a new channel. Depth 0
    // belongs to the field itself, and ReadChannelAt reads the block inside it at depth 1.
    return ReadChannelAt(codec, nullptr, defaultOnly, true, withColor, 0);
}

// The children of one channel by name, and the first of each transform
// type, while the channel's fields are read. Children added meanwhile are
// taken in before each look-up; an index that no longer fits the children
// (or could not be made) gives way to a search.
class KFCurveChannel::ChildNameIndex {
public:
    // Nothing is indexed yet; the first look-up does it. A null parent is allowed, as for the base
    // layer of a channel that has none, and every look-up then finds nothing.
    explicit ChildNameIndex(const KFCurveChannel* parent) : parent_(parent) {}

    bool Indexes(const KFCurveChannel* parent) const { return parent_ == parent; }

    // The index of the parent's first child of the name; -1 when none.
    int Named(const char* name) {
        if (parent_ == nullptr) return -1;
        if (CatchUp()) {
            const auto* found = names_.Find(name);
            const int index = found != nullptr ? found->Value() : -1;
            // After a successful CatchUp a missing name is a final answer, so new names cost no
            // search through the children.
            if (index < 0) return -1;
            // The child is checked against the name because it may have been renamed or moved
            // since it was indexed. On a mismatch this call falls back to the search, and the next
            // CatchUp rebuilds everything.
            if (std::strcmp(parent_->children_[index]->Name(), name) == 0) return index;
            usable_ = false;
        }
        return parent_->ChildIndexByName(name);
    }

    // The parent's first child of the type; null when none.
    KFCurveChannel* Typed(const KFCurveChannelType* type) {
        if (parent_ == nullptr) return nullptr;
        if (CatchUp()) {
            // For the three transform types the stored answer is final, null included. Any other
            // type runs out of the loop and goes to the search.
            for (int t = 0; t < kTypes; ++t) {
                if (KFCurveChannelType::FixedType(kFixed[t]) != type) continue;
                return first_[t] >= 0 ? parent_->children_[first_[t]] : nullptr;
            }
        }
        return parent_->ChildByType(type);
    }

private:
    static constexpr int kTypes = 3;
    static constexpr KFCurveChannelType::Fixed kFixed[kTypes] = {
        KFCurveChannelType::kLclRotationType, KFCurveChannelType::kLclScalingType, KFCurveChannelType::kLclTranslationType};

    // Brings the index level with the parent's children, adding only those past indexed_. With 5
    // children of which 3 are indexed, it adds numbers 3 and 4. False means the map could not take
    // an entry and the caller must search instead.
    bool CatchUp() {
        const int count = parent_->children_.Count();
        // Fewer children than were indexed means stored positions may point past the end, so the
        // index starts over from zero.
        if (!usable_ || count < indexed_) {
            // Children went (or a look-up disagreed): index them again.
            names_.Clear();
            for (int& first : first_) first = -1;
            indexed_ = 0;
            usable_ = true;
        }
        for (; indexed_ < count; ++indexed_) {
            const KFCurveChannel* child = parent_->children_[indexed_];
            // The first child of a name stays the one found.
            if (names_.FindOrInsert(child->Name(), indexed_).node == nullptr) {
                // Clearing usable_ also makes the next call start afresh, so a half-filled index
                // is never taken for a full one.
                usable_ = false;
                return false;
            }
            for (int t = 0; t < kTypes; ++t) {
                if (first_[t] < 0 && child->Type() == KFCurveChannelType::FixedType(kFixed[t])) {
                    first_[t] = indexed_;
                }
            }
        }
        return true;
    }

    const KFCurveChannel* parent_;
    FbxTextMap<int> names_;
    int first_[kTypes] = {-1, -1, -1};
    // Children before this position are in names_ and have been weighed for first_.
    int indexed_ = 0;
    bool usable_ = true;
};

// Reads a single field without indexes, so names are looked up by searching the parent's children.
KFCurveChannel* KFCurveChannel::ReadChannel(FbxFileCodec& codec, KFCurveChannel* parent,
                                            bool defaultOnly, bool create, bool withColor) {
    return ReadChannelAt(codec, parent, defaultOnly, create, withColor, 0);
}

void KFCurveChannel::ReadChannels(FbxFileCodec& codec, KFCurveChannel* parent, bool defaultOnly,
                                  bool create, bool withColor) {
    ReadChannelsAt(codec, parent, defaultOnly, create, withColor, 0);
}

void KFCurveChannel::ReadChannelsAt(FbxFileCodec& codec, KFCurveChannel* parent,
                                    bool defaultOnly, bool create, bool withColor, int depth) {
    // Both indexes live as long as the loop, which spares a full search for each field when a
    // channel has many children.
    ChildNameIndex children(parent);
    ChildNameIndex baseChildren(parent != nullptr ? parent->BaseLayer() : nullptr);
    // Null means no "Channel" field is left. Fields that match nothing are passed over inside
    // ReadChannelAt and so don't end this loop early.
    while (ReadChannelAt(codec, parent, defaultOnly, create, withColor, depth, &children,
                         &baseChildren) != nullptr) {
    }
}

// Tries three matches in order: a one-letter transform name by type, then the exact name, then the
// name cut before its parenthesis. Null leaves it to ReadChannelAt to create a child or skip the
// field.
KFCurveChannel* KFCurveChannel::MatchChildForField(const char* name, ChildNameIndex* children) const {
    const auto childNamed = [&](const char* text) {
        return children != nullptr ? children->Named(text) : ChildIndexByName(text);
    };
    if (name[0] != '\0' && name[1] == '\0') {
        Type::Fixed fixed = Type::kNumberType;
        bool transform = true;
        switch (name[0]) {
            case 'R': fixed = Type::kLclRotationType; break;
            case 'S': fixed = Type::kLclScalingType; break;
            case 'T': fixed = Type::kLclTranslationType; break;
            default: transform = false; break;
        }
        // Write with short names stores "T" for a translation channel whatever its real name, so
        // the type is what finds it again. Without such a child, "T" is still tried as a plain
        // name below.
        if (transform) {
            const KFCurveChannelType* type = KFCurveChannelType::FixedType(fixed);
            KFCurveChannel* child =
                children != nullptr ? children->Typed(type) : ChildByType(type);
            if (child != nullptr) return child;
        }
    }
    const int index = childNamed(name);
    if (index >= 0) return Child(index);
    // "X (something)" names the child "X"; up to two spaces before the
    // parenthesis go with the suffix. A name too long to be cut within the
    // bounded text matches nothing more.
    const char* open = std::strchr(name, '(');
    if (open == nullptr || open - name >= kMaxShortenedName) return nullptr;
    // For "X  (deg)" the parenthesis is at index 3, the cut gives "X" and two spaces, and the loop
    // removes both. With three spaces one would stay, and "X" would not be found.
    FbxCharString shortened(name, static_cast<int>(open - name));
    for (int i = 0; i < 2 && shortened.Length() > 0 &&
                    shortened.CharAt(shortened.Length() - 1) == ' ';
         ++i) {
        shortened = shortened.Head(shortened.Length() - 1);
    }
    const int shortIndex = childNamed(shortened.Text());
    return shortIndex >= 0 ? Child(shortIndex) : nullptr;
}

// Fields that match nothing are skipped in a loop, so that any number of
// them costs no stack.
KFCurveChannel* KFCurveChannel::ReadChannelAt(FbxFileCodec& codec, KFCurveChannel* parent,
                                              bool defaultOnly, bool create, bool withColor,
                                              int depth, ChildNameIndex* children,
                                              ChildNameIndex* baseChildren) {
    while (codec.BeginField("Channel")) {
        const FbxCharString name(codec.ReadNextString());
        KFCurveChannel* channel =
            parent != nullptr ? parent->MatchChildForField(name.Text(), children) : nullptr;
        if (channel == nullptr) {
            // A channel that already has a curve gets no new children, because its values come
            // from that curve. Children it already has are still matched and read.
            const bool skip = (parent != nullptr && parent->Curve() != nullptr) || !create;
            if (!skip) {
                channel = FbxNew<KFCurveChannel>(name.Text(), name.Text(), nullptr, 0, 0);
                // A negative result means the parent did not take the child, so it is destroyed
                // here and its field skipped.
                if (channel != nullptr && parent != nullptr && parent->AddChild(channel) < 0) {
                    Destroy(channel);
                    channel = nullptr;
                }
            }
            if (channel == nullptr) {
                // The field must be closed before going on, or the next BeginField would start
                // inside it.
                codec.EndField();
                continue;
            }
        }
        // The block comes before the base layer step below, since LayerId() is only known once
        // "LayerID" has been read.
        channel->ReadBlockAt(codec, defaultOnly, create, withColor, depth + 1);
        codec.EndField();
        // A channel of a later layer shares the name record of the base
        // layer's child of the same name.
        if (channel->LayerId() > 0 && parent != nullptr && parent->BaseLayer() != nullptr) {
            const KFCurveChannel* base = parent->BaseLayer();
            // The index serves only if it was built for this very base layer; otherwise the base
            // layer's children are searched.
            const int index = baseChildren != nullptr && baseChildren->Indexes(base)
                                  ? baseChildren->Named(channel->Name())
                                  : base->ChildIndexByName(channel->Name());
            if (index >= 0) {
                KFCurveChannel* match = base->Child(index);
                channel->SetBaseLayer(match);
                channel->SetNameRecord(match->NameRecord());
            }
        }
        return channel;
    }
    return nullptr;
}

void KFCurveChannel::ReadBlock(FbxFileCodec& codec, bool defaultOnly, bool create,
                               bool withColor) {
    // For a caller that has already opened the field; the block counts as depth 1.
    ReadBlockAt(codec, defaultOnly, create, withColor, 1);
}

void KFCurveChannel::ReadUserName(FbxFileCodec& codec) {
    const FbxCharString userName(codec.ReadStringField("UserName", ""));
    // A missing or blank field leaves the current user name alone. Write omits the field when both
    // names are equal, so its absence is normal.
    if (!userName.IsBlank()) SetUserName(userName.Text());
}

// Must run after "LayerID" is read, because layerId_ helps decide whether the warp goes to this
// channel or its parent. An id of 0, or one the table doesn't know, changes nothing.
void KFCurveChannel::ReadTimeWarpId(FbxFileCodec& codec) {
    const int id = codec.ReadIntField("TimeWarpID", 0);
    if (id == 0) return;
    KFCurveChannel* warp = KFCurveTimeWarpTable::Find(id);
    if (warp == nullptr) return;
    // The components of a warped value are warped through their parent.
    const bool component = parent_ != nullptr && layerId_ == 0 &&
                           (NameIs(*this, "X") || NameIs(*this, "Y") || NameIs(*this, "Z"));
    (component ? parent_ : this)->SetTimeWarp(warp);
}

// Reads one block in a fixed order: user name, curve, layer fields, children, next layer, time
// warp, and last the layer type correction, which needs the final child count.
void KFCurveChannel::ReadBlockAt(FbxFileCodec& codec, bool defaultOnly, bool create,
                                 bool withColor, int depth) {
    // The depth is tested before entering, so a block nested too deeply is left unread and needs
    // no EndBlock. The caller still closes the field.
    if (depth > kMaxFieldDepth || !codec.EnterBlock()) return;
    ReadUserName(codec);
    // An existing curve is filled in place; otherwise a new one is read and handed over. Once a
    // curve is set, ReadChannelAt creates no children below this channel.
    if (curve_ != nullptr) {
        (void)KFCurve::ReadKeyCurveInto(codec, curve_, defaultOnly, withColor);
    } else if (KFCurve* curve = KFCurve::ReadKeyCurve(codec, defaultOnly, withColor)) {
        // A channel with children takes its values from them.
        if (children_.Count() > 0) {
            // Nothing else holds the curve just read, so it has to be freed here.
            KFCurve::Delete(curve);
        } else {
            (void)SetCurve(curve, false);
        }
    }
    layerId_ = codec.ReadIntField("LayerID", 0);
    SetLayerType(codec.ReadIntField("LayerType", 0));
    // Children get the same depth because ReadChannelAt adds one for their blocks.
    ReadChannelsAt(codec, this, defaultOnly, create, withColor, depth);
    (void)ReadLayerChannelAt(codec, defaultOnly, depth);
    ReadTimeWarpId(codec);
    codec.EndBlock();
    FixLayerTypeAfterRead(codec.CurrentSectionVersion());
}

// The layer type follows what the channel is, whatever the file said; the
// children stay as read.
void KFCurveChannel::FixLayerTypeAfterRead(int sectionVersion) {
    if (HasType(*this, Type::kLclRotationType) || NameIs(*this, "R")) {
        // Only a rotation with exactly three children keeps the rotation layer type. With any
        // other count kRotation drops to kGeneric, while other layer types stay as they were.
        if (children_.Count() == 3) {
            layerType_ = kRotation;
        } else if (layerType_ == kRotation) {
            layerType_ = kGeneric;
        }
    }
    if (HasType(*this, Type::kLclTranslationType) || NameIs(*this, "T") ||
        NameHas(*this, "Translation")) {
        layerType_ = kTranslation;
    }
    // This test comes last, so a name holding both "Translation" and "Scaling" ends as kScaling.
    if (HasType(*this, Type::kLclScalingType) || NameIs(*this, "S") ||
        NameHas(*this, "Scaling")) {
        layerType_ = kScaling;
    }
    // In section version 4000 only a transform channel named by its bare letter keeps its layer
    // type. "Lcl Translation" with the translation type became kTranslation above and, as it
    // contains "T", turns kGeneric here; one named "T" stays kTranslation.
    if (sectionVersion == 4000 && layerType_ != kGeneric) {
        const struct {
            const char* letter;
            Type::Fixed type;
        } kinds[] = {{"R", Type::kLclRotationType},
                     {"T", Type::kLclTranslationType},
                     {"S", Type::kLclScalingType}};
        for (const auto& kind : kinds) {
            if (NameHas(*this, kind.letter) && !NameIs(*this, kind.letter) &&
                HasType(*this, kind.type)) {
                layerType_ = kGeneric;
            }
        }
    }
}

// Reads the next "Channel" field into this channel, taking over its name rather than matching or
// creating a child. False means there was no such field and nothing changed.
bool KFCurveChannel::ReadNamedChannel(FbxFileCodec& codec, bool defaultOnly, bool create,
                                      bool withColor) {
    if (!codec.BeginField("Channel")) return false;
    const char* name = codec.ReadNextString();
    // Both names start as the field's name, and a "UserName" in the block may then replace the
    // second. Channels sharing this record are renamed with it.
    if (names_ != nullptr) {
        names_->name = name;
        names_->userName = name;
    }
    ReadBlockAt(codec, defaultOnly, create, withColor, 1);
    codec.EndField();
    return true;
}

KFCurveChannel* KFCurveChannel::ReadLayerChannel(FbxFileCodec& codec, bool defaultOnly) {
    return ReadLayerChannelAt(codec, defaultOnly, 1);
}

KFCurveChannel* KFCurveChannel::ReadLayerChannelAt(FbxFileCodec& codec, bool defaultOnly,
                                                   int depth) {
    if (!codec.BeginField("LayerChannel")) return nullptr;
    // The new layer starts as a copy of this channel. At the depth limit, or when memory runs out,
    // the field is closed and no layer is added.
    KFCurveChannel* layer = depth < kMaxFieldDepth ? FbxNew<KFCurveChannel>(*this) : nullptr;
    if (layer == nullptr) {
        codec.EndField();
        return nullptr;
    }
    // Each layer points at the first one, not at the one before: with layers A, B and C, C is read
    // inside B's block and takes B's base, A. It must be set before the block is read, since the
    // layer's children look up their counterparts through it.
    layer->SetBaseLayer(baseLayer_ != nullptr ? baseLayer_ : this);
    SetNextLayer(layer, true);
    layer->ReadBlockAt(codec, defaultOnly, true, false, depth + 1);
    codec.EndField();
    return layer;
}

// Reads the layer fields and time warp alone, without curve or children, so the layer type is
// corrected against the children already present.
void KFCurveChannel::ReadLayerFields(FbxFileCodec& codec, bool defaultOnly) {
    layerId_ = codec.ReadIntField("LayerID", 0);
    SetLayerType(codec.ReadIntField("LayerType", 0));
    (void)ReadLayerChannelAt(codec, defaultOnly, 1);
    ReadTimeWarpId(codec);
    FixLayerTypeAfterRead(codec.CurrentSectionVersion());
}

// ---------------------------------------------------------------------------
// Writing

void KFCurveChannel::Write(FbxFileCodec& codec, bool defaultOnly, bool shortNames,
                           bool noUserName, const char* fieldName, bool withColor,
                           int version) const {
    codec.BeginWriteField(fieldName);
    const char* name = Name();
    // Only the written text is shortened. Name() stays as it is, and the user name below is
    // compared with Name(), not with the letter.
    if (shortNames) {
        if (HasType(*this, Type::kLclTranslationType)) name = "T";
        if (HasType(*this, Type::kLclRotationType)) name = "R";
        if (HasType(*this, Type::kLclScalingType)) name = "S";
    }
    codec.WriteStringValue(name);
    codec.BeginWriteBlock();
    if (!noUserName && std::strcmp(UserName(), Name()) != 0) {
        codec.WriteStringField("UserName", UserName());
    }
    int warpId = 0;
    // A warp the table has no id for is left out, and the channel reads back without one.
    if (timeWarp_ != nullptr && KFCurveTimeWarpTable::IdOf(warpId, timeWarp_)) {
        codec.WriteIntField("TimeWarpID", warpId);
    }
    if (curve_ != nullptr) (void)curve_->WriteCurveV6(codec, defaultOnly, withColor, version);
    for (const KFCurveChannel* child : children_) {
        child->Write(codec, defaultOnly, shortNames, noUserName, "Channel", withColor, version);
    }
    // Zero is not written because the reader takes a missing field as 0.
    if (layerId_ != 0) codec.WriteIntField("LayerID", layerId_);
    if (layerType_ != 0) codec.WriteIntField("LayerType", layerType_);
    // The next layer is written inside this block, so a chain of layers nests, and each one uses
    // up a level of the reader's depth limit. With defaultOnly the later layers are left out
    // altogether.
    if (!defaultOnly && nextLayer_ != nullptr) {
        nextLayer_->Write(codec, false, shortNames, noUserName, "LayerChannel", false, version);
    }
    codec.EndWriteBlock();
    codec.EndWriteField();
}

}  // namespace rezida
