/*
 * Turns the texture channels stored on geometry layers into textures linked to material
 * properties, giving each distinct combination of material and textures its own material copy.
 * ConvertScene walks the nodes, ConvertNode their attributes, and ConvertAttribute repairs, checks
 * and evens out the channels before an AttributeConversion rewrites them. That class first gathers
 * a signature per element and queues the index writes, then swaps the node's materials, and only
 * then destroys the texture channels. Tables held by the converter let meshes of one scene share
 * equal copies and equal layered textures. The original materials are disposed of at the end, once
 * no node uses them.
 */
#include "fileio/fbx5_6/shared/material_converter.h"

#include <cstddef>
#include <cstring>

#include "foundation/strings/char_string.h"
#include "geometry/geometry.h"
#include "geometry/layer_container.h"
#include "geometry/layers/scene_channel_fixups.h"
#include "geometry/mesh/mesh.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "shading/materials/surface_material.h"
#include "shading/textures/layered_texture.h"
#include "shading/textures/texture.h"

namespace rezida {
namespace {

using L = FbxLayerChannel;
using ObjectChannel = FbxTypedLayerChannel<FbxObject*>;
constexpr int kSlots = FbxMaterialSignature::kSlotCount;
constexpr std::int32_t kDefaultBlend = FbxMaterialSignature::kDefaultBlendMode;

// Entry e of the channel's indices; -1 outside them, so that a short index
// array reads as "nothing here" rather than as index 0.
std::int32_t IndexAt(ObjectChannel& channel, int element) {
    // The value starts at -1 and a failed read also gives -1, so a caller sees one "nothing" value
    // for a missing entry, an unreadable one and a stored -1.
    FbxChannelArray& indices = channel.IndexArray();
    std::int32_t value = -1;
    if (element < 0 || element >= indices.Count()) return -1;
    if (!indices.ValueAt(element, &value, FbxValueKind::kInteger)) return -1;
    return value;
}

// Gives null for a negative index and for a failed read, so the result of IndexAt can be passed on
// without a check.
FbxObject* DirectAt(ObjectChannel& channel, int index) {
    FbxObject* object = nullptr;
    if (index < 0 || !channel.DirectArray().ValueAt(index, &object, FbxValueKind::kReference)) {
        return nullptr;
    }
    return object;
}

// The material channel and the texture channels of every layer, with the
// layer's position and the channel's kind.
template <typename Visit>
void ForEachObjectChannel(const FbxLayerContainer& container, Visit visit) {
    // The layers are only read here, but the visitor receives the channels by mutable reference:
    // CanConvert and ExpandAllSame resize and fill index arrays through this walk. There is no
    // early exit, so a visitor that has its answer must skip the remaining calls itself.
    for (int l = 0; l < container.LayerCount(); ++l) {
        const FbxGeometryLayer* layer = container.Layer(l);
        if (FbxMaterialChannel* material = layer->MaterialChannel()) {
            visit(l, static_cast<int>(L::kMaterial), static_cast<ObjectChannel&>(*material));
        }
        for (int kind = L::kFirstTextureKind; kind <= L::kLastTextureKind; ++kind) {
            if (FbxTextureChannel* texture = layer->TextureChannel(kind)) {
                visit(l, kind, static_cast<ObjectChannel&>(*texture));
            }
        }
    }
}

// Every index from -1 up to (not including) `limit`, and every index but -1
// naming an object `accepts` takes. Indices below -1 name nothing and are
// refused.
template <typename Accepts>
bool IndicesNameObjects(ObjectChannel& channel, int limit, Accepts accepts) {
    // With a limit of 3 the entries -1, 0, 1 and 2 pass the range test, while -2 and 3 end the
    // check with false. An empty index array passes.
    const int count = channel.IndexArray().Count();
    for (int j = 0; j < count; ++j) {
        const std::int32_t index = IndexAt(channel, j);
        if (index < -1 || index >= limit) return false;
        if (index != -1 && !accepts(index)) return false;
    }
    return true;
}

// Decided by class id and tolerant of null, so callers may test an empty texture slot and cast to
// FbxLayeredTexture only after true.
bool IsLayeredTexture(const FbxObject* object) {
    return object != nullptr && object->IsOfClass(FbxLayeredTexture::StaticClassId());
}

template <typename T>
bool Holds(const FbxDynArray<T*>& list, const FbxObject* item) {
    // A linear search by address. Both sides are compared as FbxObject pointers, so lists of
    // textures and lists of plain objects work alike.
    for (const T* held : list) {
        if (static_cast<const FbxObject*>(held) == item) return true;
    }
    return false;
}

// The running hash of the tables.
class TableHash {
public:
    void Add(const void* bytes, std::size_t count) noexcept {
        const auto* values = static_cast<const signed char*>(bytes);
        for (std::size_t i = 0; i < count; ++i) {
            // Bytes are sign-extended before the addition, so 0xFF subtracts one instead of adding
            // 255. A first byte of 1 gives 1 * 1025 = 1025, which the shift by 16 leaves
            // unchanged. The sums wrap modulo 2^32.
            h_ = (h_ + static_cast<std::uint32_t>(static_cast<std::int32_t>(values[i]))) * 1025u;
            h_ ^= h_ >> 16;
        }
    }
    std::uint32_t Finish() const noexcept {
        // Mixes a copy of the state, so h_ itself stays as it was. From a state of 1025: times 9
        // is 9225, xor with 9225 >> 11 = 4 gives 9229, and times 32769 gives 302425101. With no
        // bytes added the result is 0.
        std::uint32_t h = h_ * 9u;
        h ^= h >> 11;
        return h * 32769u;
    }

private:
    // Starts at zero and carries over between Add calls, so data fed in several pieces hashes like
    // the same bytes fed at once.
    std::uint32_t h_ = 0;
};

}  // namespace

// ---- FbxMaterialSignature ----

FbxMaterialSignature::FbxMaterialSignature() noexcept {
    // Empty slots need one fixed blend mode, since the modes take part in both comparison and hash
    // even where a slot has no texture.
    for (std::int32_t& mode : blendModes) mode = kDefaultBlendMode;
}

// Materials and textures are compared by address, not by content. The material index counts too,
// so the same material at two positions gives two signatures. A field added to the signature must
// be handled both here and in SignatureHash, or equal keys could land in different buckets.
bool FbxMaterialSignature::operator==(const FbxMaterialSignature& other) const noexcept {
    if (material != other.material || materialIndex != other.materialIndex) return false;
    for (int s = 0; s < kSlotCount; ++s) {
        if (textures[s] != other.textures[s] || blendModes[s] != other.blendModes[s]) return false;
    }
    return true;
}

// ---- Hashes ----

std::uint32_t FbxMaterialConverter::SignatureHash(const void* bytes, std::size_t count) noexcept {
    // The byte-wise hash beneath the signature overload, which passes its zero-padded image here.
    TableHash hash;
    hash.Add(bytes, count);
    return hash.Finish();
}

std::uint32_t FbxMaterialConverter::SignatureHash(const FbxMaterialSignature& signature) noexcept {
    // The record's bytes with its gaps zero, so equal signatures hash alike
    // whatever the padding holds.
    unsigned char image[sizeof(FbxMaterialSignature)] = {};
    std::memcpy(image + offsetof(FbxMaterialSignature, material), &signature.material,
                sizeof signature.material);
    std::memcpy(image + offsetof(FbxMaterialSignature, materialIndex), &signature.materialIndex,
                sizeof signature.materialIndex);
    std::memcpy(image + offsetof(FbxMaterialSignature, textures), signature.textures,
                sizeof signature.textures);
    std::memcpy(image + offsetof(FbxMaterialSignature, blendModes), signature.blendModes,
                sizeof signature.blendModes);
    return SignatureHash(image, sizeof image);
}

// Hashes the addresses of the source textures in order, so swapping two layers normally changes
// the result. Blend modes are left out: stacks that differ only there share a hash and are told
// apart by the equality test. Null and a texture without sources both give 0.
std::uint32_t FbxMaterialConverter::LayeredTextureHash(const FbxLayeredTexture* texture) noexcept {
    TableHash hash;
    const int count = texture != nullptr ? texture->SourceTextureCount() : 0;
    for (int i = 0; i < count; ++i) {
        const FbxObject* source = texture->SourceTextureAt(i);
        hash.Add(&source, sizeof source);
    }
    return hash.Finish();
}

// The address test settles the same object and two nulls without a content comparison; Equals runs
// only when both pointers are set.
bool FbxMaterialConverter::LayeredTraits::Equal(const Key& a, const Key& b) {
    return a == b || (a != nullptr && b != nullptr && a->Equals(*b));
}

// ---- The conversion of one node attribute ----

// The conversion of a node attribute whose channels passed the checks: the
// signatures of every element, the layered textures stacking the layers,
// the material copies, and the channels brought to the scene model's form.
class FbxMaterialConverter::AttributeConversion {
public:
    AttributeConversion(FbxMaterialConverter& converter, FbxNode& node,
                        FbxLayerContainer& container, int elements)
        : converter_(converter), node_(node), container_(container), elements_(elements) {}

    // Nothing in the channels or the node's material list changes until each element has its
    // index, because later elements still read the original indices. A false from ConvertElement
    // therefore leaves the material channel as it was read.
    bool Run() {
        materialCount_ = node_.MaterialCount();
        if (!perMesh_.Reset(elements_) || !claimed_.Resize(materialCount_) ||
            !writes_.Reserve(elements_ > 0 ? elements_ : 1)) {
            return false;
        }
        for (int e = 0; e < elements_; ++e) {
            if (!ConvertElement(e)) return false;
        }
        // Comes before the texture channels are destroyed, so a failure here leaves the texture
        // assignment on the geometry in place.
        if (!ReplaceMaterials()) return false;
        FbxSceneChannelFixups::DestroyTextureChannels(container_);
        (void)FbxPropertyRef::RootOf(&node_).UnlinkSourceObjectsOfClass(
            FbxTexture::StaticClassId());
        // Works on the layer count of this moment and may append layers, which the loop below then
        // passes over as well.
        MoveUVChannels();
        for (int l = 0; l < container_.LayerCount(); ++l) {
            if (FbxMaterialChannel* channel = container_.Layer(l)->MaterialChannel()) {
                // The material indices refer to the node's material list, which is where
                // MaterialOfElement looks materials up, so the channel's own direct entries are
                // dropped.
                channel->DirectArray().Clear();
            }
        }
        return true;
    }

private:
    // A finished signature with the layer whose material channel receives its index. For merged
    // layers that is the layer that supplied the material, not the ones stacked onto it.
    struct Listed {
        FbxMaterialSignature signature;
        int layer;
    };
    // An entry of a layer's material channel to set once every element has
    // its index; until then the channels stay as they were read.
    struct Write {
        int element;
        int layer;
        std::int32_t index;
    };

    // Reads one signature per layer, then either replays the result of an earlier element with the
    // same layers or builds it: layers without a material merge downwards, layered textures are
    // shared, and the remaining signatures get their indices. Example: layer 0 with material M and
    // texture A, and layer 1 with only texture B in the same slot, end as one signature of M with
    // a stack of A and B.
    bool ConvertElement(int element) {
        (void)raw_.Resize(0);
        for (int l = 0; l < container_.LayerCount(); ++l) {
            const FbxGeometryLayer* layer = container_.Layer(l);
            FbxMaterialSignature signature;
            // A null material marks a layer without a material channel, and the merge loop below
            // relies on that. An index of -1 in an existing channel yields the default material
            // instead, so such a layer still starts an entry of its own.
            signature.material =
                converter_.MaterialOfElement(&node_, element, layer, &signature.materialIndex);
            TexturesOfElement(element, layer, &signature);
            if (!raw_.Append(signature)) return false;
        }
        // Combines the per-layer hashes in layer order, so the lookup depends on which layer holds
        // which signature.
        TableHash hash;
        for (const FbxMaterialSignature& signature : raw_) {
            const std::uint32_t one = SignatureHash(signature);
            hash.Add(&one, sizeof one);
        }
        const std::uint32_t rawHash = hash.Finish();
        if (const Memo* memo = FindMemo(rawHash)) {
            // The stacks this element would make again would equal the ones
            // kept for the earlier element and go at once; only their names'
            // counter moves on.
            stackCounter_ += memo->stacks;
            // The stored signatures go through AssignIndex again because this element needs its
            // own queued writes. They are already in the per-mesh table, so they resolve to the
            // indices handed out before.
            for (int i = 0; i < memo->finalCount; ++i) {
                if (!AssignIndex(element, memoFinal_[memo->finalStart + i])) return false;
            }
            return true;
        }

        (void)list_.Resize(0);
        (void)created_.Resize(0);
        (void)duplicates_.Resize(0);
        // A layer with a material opens a new entry, and one without adds its textures to the
        // entry opened last. Textures on layers below the first material have no entry to join and
        // are dropped.
        for (int l = 0; l < raw_.Count(); ++l) {
            if (raw_[l].material != nullptr) {
                if (!list_.Append(Listed{raw_[l], l})) return false;
            } else if (!list_.IsEmpty() && !Merge(list_.Last().signature, raw_[l])) {
                return false;
            }
        }
        // Must run before the duplicates are disposed of, as it redirects the signatures from each
        // duplicate to the kept texture.
        ShareLayeredTextures();
        for (FbxLayeredTexture* duplicate : duplicates_) duplicate->Dispose();
        // Remembered after sharing, so the memo stores the kept textures rather than stacks just
        // disposed of. Elements that made no stack are not remembered, since repeating them
        // creates no objects.
        if (!created_.IsEmpty()) Remember(rawHash);
        for (Listed& listed : list_) {
            if (!AssignIndex(element, listed)) return false;
        }
        return true;
    }

    // Elements whose layers stacked textures, by the signatures of their
    // layers: a later element with the same layers ends with the same
    // signatures, so its stacks need not be made and destroyed again (a
    // mesh's polygons mostly repeat a few combinations).
    struct Memo {
        std::uint32_t hash;
        // Start of this memo's layer signatures in memoRaw_. No count is stored, because each
        // element contributes one signature per layer and the layer count is fixed during the
        // pass.
        int rawStart;
        int finalStart;
        int finalCount;
        int stacks;
        // Position in memos_ of the next memo in the same bucket; -1 ends the chain.
        int next;
    };

    // Equal hashes are only a hint: the signatures are compared layer by layer before a memo is
    // accepted. The returned pointer reaches into memos_, so it must be used before Remember
    // appends again.
    const Memo* FindMemo(std::uint32_t hash) const {
        if (memoHeads_.IsEmpty()) return nullptr;
        const int bucket = static_cast<int>(hash % static_cast<std::uint32_t>(memoHeads_.Count()));
        for (int m = memoHeads_[bucket]; m >= 0; m = memos_[m].next) {
            const Memo& memo = memos_[m];
            if (memo.hash != hash) continue;
            bool same = true;
            for (int l = 0; same && l < raw_.Count(); ++l) {
                same = memoRaw_[memo.rawStart + l] == raw_[l];
            }
            if (same) return &memo;
        }
        return nullptr;
    }

    // A memo that cannot be stored only leaves later elements to the long
    // way.
    void Remember(std::uint32_t hash) {
        if (memoHeads_.IsEmpty()) {
            // Buckets are made on the first memo, one per element, so a mesh that stacks nothing
            // pays nothing for them. At least one is needed, as the count is the divisor when a
            // bucket is picked.
            const int buckets = elements_ > 0 ? elements_ : 1;
            if (!memoHeads_.Resize(buckets)) return;
            for (int& head : memoHeads_) head = -1;
        }
        const int bucket = static_cast<int>(hash % static_cast<std::uint32_t>(memoHeads_.Count()));
        // The counts are taken before anything is appended, so they serve as start positions. With
        // two layers and one final signature per element, the third memo starts at 4 in memoRaw_
        // and at 2 in memoFinal_. The old bucket head becomes its successor.
        const Memo memo{hash,          memoRaw_.Count(), memoFinal_.Count(),
                        list_.Count(), created_.Count(), memoHeads_[bucket]};
        const int rawCount = memoRaw_.Count();
        const int finalCount = memoFinal_.Count();
        bool stored = true;
        for (const FbxMaterialSignature& signature : raw_) {
            stored = stored && memoRaw_.Append(signature);
        }
        for (const Listed& listed : list_) stored = stored && memoFinal_.Append(listed);
        // The bucket head moves only when each part is stored. Otherwise the two signature arrays
        // are cut back to their earlier lengths, and no chain leads to a half-written memo.
        if (stored && memos_.Append(memo)) {
            memoHeads_[bucket] = memos_.Count() - 1;
            return;
        }
        while (memoRaw_.Count() > rawCount) memoRaw_.RemoveLast();
        while (memoFinal_.Count() > finalCount) memoFinal_.RemoveLast();
    }

    // The textures of a layer without material stack onto the signature
    // below them, slot by slot.
    bool Merge(FbxMaterialSignature& below, const FbxMaterialSignature& above) {
        for (int s = 0; s < kSlots; ++s) {
            FbxObject* texture = above.textures[s];
            if (texture == nullptr) continue;
            FbxObject* held = below.textures[s];
            // An empty slot takes the texture and its blend mode directly, so a stack is made only
            // where two textures really meet.
            if (held == nullptr) {
                below.textures[s] = texture;
                below.blendModes[s] = above.blendModes[s];
                continue;
            }
            // Only a stack made for this element takes further layers: a
            // layered texture of the file is shared by other polygons and
            // meshes, so it becomes the lowest layer of a new stack instead.
            FbxLayeredTexture* stack = nullptr;
            for (FbxLayeredTexture* made : created_) {
                if (static_cast<FbxObject*>(made) == held) stack = made;
            }
            if (stack == nullptr) {
                // The old blend mode is passed in before it is overwritten, because it becomes the
                // mode of the stack's lowest layer. The slot then gets the default mode, as the
                // layers carry their own modes inside the stack. A third layer in this slot finds
                // the stack in created_ and extends it.
                stack = NewStack(held, below.blendModes[s]);
                if (stack == nullptr) return false;
                below.textures[s] = stack;
                below.blendModes[s] = kDefaultBlend;
            }
            (void)FbxPropertyRef::RootOf(stack).LinkSourceObject(texture);
            (void)stack->SetTextureBlendMode(stack->SourceTextureCount() - 1,
                                             BlendModeOf(above.blendModes[s]));
        }
        return true;
    }

    FbxLayeredTexture* NewStack(FbxObject* lowest, std::int32_t blendMode) {
        FbxCharString name("NewLayeredTexture");
        // Names run NewLayeredTexture0, NewLayeredTexture1 and so on within one attribute.
        // ConvertElement advances the same counter for replayed stacks, so numbers may be skipped
        // in the names.
        if (!name.AppendInt(stackCounter_++)) return nullptr;
        FbxLayeredTexture* stack = FbxLayeredTexture::Create(converter_.manager_, name.Text());
        if (stack == nullptr) return nullptr;
        // A stack must be listed to be extended by Merge or removed as a duplicate, so one that
        // cannot be listed is given up at once.
        if (!created_.Append(stack)) {
            stack->Dispose();
            return nullptr;
        }
        (void)FbxPropertyRef::RootOf(stack).LinkSourceObject(lowest);
        (void)stack->SetTextureBlendMode(0, BlendModeOf(blendMode));
        return stack;
    }

    // Equal layered textures are shared across the meshes of a scene; a
    // stack made here that equals a kept one goes.
    void ShareLayeredTextures() {
        for (Listed& listed : list_) {
            FbxMaterialSignature& signature = listed.signature;
            for (int s = 0; s < kSlots; ++s) {
                if (!IsLayeredTexture(signature.textures[s])) continue;
                auto* layered = static_cast<FbxLayeredTexture*>(signature.textures[s]);
                // The lookup can return another object with equal content, which is why the
                // addresses are compared afterwards. Finding the texture itself means it is the
                // kept one, and the slot stays as it is.
                auto* kept = converter_.layeredTextures_.Find(layered);
                if (kept == nullptr) {
                    // Not kept: it stays unshared, which only costs a copy.
                    (void)converter_.layeredTextures_.Insert(layered, true);
                } else if (kept->key != layered) {
                    signature.textures[s] = kept->key;
                    signature.blendModes[s] = kDefaultBlend;
                    // A layered texture of the file may still be named by
                    // channels not converted yet: only stacks made here go.
                    if (Holds(created_, layered) && !Holds(duplicates_, layered)) {
                        (void)duplicates_.Append(layered);
                    }
                }
            }
        }
    }

    // Equal signatures share an index. A signature met first takes its
    // material's index, unless another signature of this mesh holds that
    // index already: then it gets an index past the node's materials, so
    // that each combination of textures keeps a material of its own.
    bool AssignIndex(int element, const Listed& listed) {
        // Example with three materials: the first signature using material 1 keeps index 1, a
        // second one with other textures gets 3, and a third gets 4. Meeting the first again gives
        // 1. An index of -1 claims nothing and stays -1.
        std::int32_t index = 0;
        if (const auto* stored = perMesh_.Find(listed.signature)) {
            index = stored->value;
        } else {
            index = listed.signature.materialIndex;
            if (index >= 0 && index < materialCount_) {
                if (claimed_[index]) {
                    index = materialCount_ + extraIndices_++;
                } else {
                    claimed_[index] = true;
                }
            }
            if (!perMesh_.Insert(listed.signature, index)) return false;
        }
        // Queued for repeated signatures too, since each element has its own entry in the index
        // array.
        return writes_.Append(Write{element, listed.layer, index});
    }

    FbxMaterialChannel* MaterialChannelOf(int layer) {
        FbxGeometryLayer* found = container_.Layer(layer);
        return found != nullptr ? found->MaterialChannel() : nullptr;
    }

    // The material copies take the place of the node's materials; the
    // channel of layer 0 indexes them.
    bool ReplaceMaterials() {
        // Makes the copies first, then writes the queued indices, detaches the old materials, adds
        // the copies and renumbers. Everything that can report failure comes before the first
        // change to the channel or the node.
        FbxMaterialChannel* channel = MaterialChannelOf(0);
        if (channel == nullptr) return true;
        // extraIndices_ is final only after the last element, so the slot range can be fixed here:
        // the node's own materials first, then the added combinations.
        const int slots = materialCount_ + extraIndices_;
        FbxDynArray<FbxObject*> copies;
        FbxDynArray<std::int32_t> moved;
        if (!copies.Resize(slots) || !moved.Resize(slots)) return false;
        FbxObject* scene = node_.OwningScene();
        bool complete = true;
        perMesh_.ForEach([&](const auto& entry) {
            // A signature whose index names no slot (-1) would get a copy
            // that nothing uses.
            if (entry.value < 0 || entry.value >= slots) return;
            copies[entry.value] = CopyFor(entry.key, scene);
            complete = complete && copies[entry.value] != nullptr;
        });
        // The node keeps its materials unless every copy could be had.
        if (!complete) return false;
        for (const Write& write : writes_) {
            if (FbxMaterialChannel* written = MaterialChannelOf(write.layer)) {
                written->IndexArray().StoreIntAt(write.element, write.index);
            }
        }
        node_.DetachAllMaterials();
        for (int i = 0; i < slots; ++i) {
            // Materials that no element uses have no copy, so later ones move down. With four
            // slots and copies in 0, 2 and 3, positions 0, 1 and 2 are filled, and index 3 must
            // become 2.
            moved[i] = copies[i] != nullptr ? node_.AddMaterial(copies[i]) : i;
        }
        FbxTypedChannelArray<std::int32_t>& indices = channel->IndexArray();
        const int count = indices.Count();
        for (int j = 0; j < count; ++j) {
            // Each entry is read and rewritten once, so an index that has been moved is not mapped
            // a second time. Entries of -1 fall outside the range test and keep their value.
            const std::int32_t index = IndexAt(*channel, j);
            if (index >= 0 && index < slots && copies[index] != nullptr) {
                indices.StoreIntAt(j, moved[index]);
            }
        }
        return true;
    }

    // The copy of the signature's material with its textures, shared by the
    // meshes of the scene that have an equal signature.
    FbxObject* CopyFor(const FbxMaterialSignature& signature, FbxObject* scene) {
        // The key includes the material index, so two meshes share a copy only when the material
        // also stands at the same position on both nodes.
        if (const auto* shared = converter_.copies_.Find(signature)) return shared->value;
        // The material is non-null here: ConvertElement lists only signatures that have one. The
        // duplicate keeps the original untouched for other combinations and nodes that still need
        // it.
        FbxObject* copy = signature.material->Duplicate(FbxObject::kCloneCopy, scene, nullptr);
        if (FbxCastToSurfaceMaterial(copy) == nullptr) return nullptr;
        for (int s = 0; s < kSlots; ++s) {
            if (signature.textures[s] != nullptr) ConnectTexture(copy, s, signature.textures[s]);
        }
        // Not entered, the copy only goes unshared.
        (void)converter_.copies_.Insert(signature, copy);
        return copy;
    }

    // UV channels of the other texture kinds become diffuse UV channels, on
    // new layers where the diffuse slot is taken.
    void MoveUVChannels() {
        // Counted before any layer is appended, so the new layers, which hold only diffuse UV
        // channels, are not visited. A layer with a diffuse UV channel and two others gains two
        // layers, one for each of the others.
        const int layers = container_.LayerCount();
        for (int l = 0; l < layers; ++l) {
            for (int kind = L::kFirstTextureKind + 1; kind <= L::kLastTextureKind; ++kind) {
                FbxUVChannel* uv = container_.Layer(l)->UVChannelForTexture(kind);
                if (uv == nullptr) continue;
                FbxGeometryLayer* target = container_.Layer(l);
                if (target->UVChannelForTexture(L::kDiffuseTexture) != nullptr) {
                    target = container_.Layer(container_.AppendLayer());
                    if (target == nullptr) continue;
                }
                // Placed in its new slot before the old one is cleared, so a layer refers to the
                // UV channel throughout the move.
                target->SetUVChannelForTexture(uv, L::kDiffuseTexture);
                container_.Layer(l)->SetUVChannelForTexture(nullptr, kind);
            }
        }
    }

    FbxMaterialConverter& converter_;
    FbxNode& node_;
    FbxLayerContainer& container_;
    // The polygon count when a channel is mapped by polygon, otherwise 1: a single signature then
    // covers the whole attribute.
    const int elements_;
    int materialCount_ = 0;
    // Number of indices handed out past the node's materials; added to materialCount_ it gives the
    // next free index.
    int extraIndices_ = 0;
    int stackCounter_ = 0;
    // Index already chosen for each distinct final signature of this attribute, and later the list
    // of copies ReplaceMaterials has to make.
    FbxMaterialSignatureTable<IndexTraits> perMesh_;
    FbxDynArray<bool> claimed_;
    FbxDynArray<FbxMaterialSignature> raw_;
    FbxDynArray<Listed> list_;
    FbxDynArray<Memo> memos_;
    FbxDynArray<int> memoHeads_;
    FbxDynArray<FbxMaterialSignature> memoRaw_;
    FbxDynArray<Listed> memoFinal_;
    // Stacks made for the current element only; the list is emptied before the next one is built.
    // It separates stacks this conversion may extend or dispose of from layered textures that came
    // with the scene.
    FbxDynArray<FbxLayeredTexture*> created_;
    FbxDynArray<FbxLayeredTexture*> duplicates_;
    FbxDynArray<Write> writes_;
};

// ---- FbxMaterialConverter ----

FbxMaterialConverter::FbxMaterialConverter(FbxObjectManager* manager,
                                           FbxSurfaceMaterial* defaultMaterial)
    : manager_(manager), defaultMaterial_(defaultMaterial) {}

FbxMaterialConverter::~FbxMaterialConverter() = default;

bool FbxMaterialConverter::ConvertScene(FbxScene* scene) {
    if (scene == nullptr) return false;
    // Without buckets the tables find nothing: meshes then share nothing.
    (void)copies_.Reset(kTableBuckets);
    (void)layeredTextures_.Reset(kTableBuckets);
    // Must precede the node loop, because the checks and lookups below read materials from the
    // node's list.
    scene->LinkChannelMaterialsToNodes();
    FbxDynArray<FbxObject*> materials;
    bool converted = true;
    const int nodes = scene->NodeCount();
    for (int i = 0; i < nodes; ++i) {
        FbxNode* node = scene->NodeAt(i);
        if (node == nullptr || node->Geometry() == nullptr) continue;
        // Original materials are listed before ConvertNode runs, since a successful conversion
        // detaches them from the node and they could not be found through it afterwards.
        for (int m = 0; m < node->MaterialCount(); ++m) {
            FbxObject* material = node->MaterialObjectAt(m);
            // A material not listed is only left alive.
            if (material == nullptr || Holds(materials, material)) continue;
            (void)materials.Append(material);
        }
        // ConvertNode stands first in the condition so that it runs even after an earlier failure;
        // one bad node lowers the result but does not stop the others.
        converted = ConvertNode(node) && converted;
    }
    // Waits until the last node is done, because several nodes may use one material and each needs
    // it as the source of its copies. Materials still attached to a node, such as those of a node
    // that failed, survive.
    for (FbxObject* material : materials) {
        if (material->FirstDestinationOfClass(FbxNode::StaticClassId()) == nullptr) {
            material->Dispose();
        }
    }
    return converted;
}

// Handles attributes in order and ends at the first failure; those converted before it stay
// converted. Subdivision attributes are skipped. An attribute that passes the checks but has no
// textures sets stop, which ends the loop with success.
bool FbxMaterialConverter::ConvertNode(FbxNode* node) {
    if (node == nullptr || node->Geometry() == nullptr) return false;
    const int count = node->AttributeCount();
    for (int i = 0; i < count; ++i) {
        FbxNodeAttribute* attribute = node->AttributeAt(i);
        if (attribute == nullptr || attribute->AttributeKind() == FbxAttributeKind::kSubDiv) {
            continue;
        }
        bool stop = false;
        if (!ConvertAttribute(node, attribute, &stop)) return false;
        if (stop) break;
    }
    return true;
}

bool FbxMaterialConverter::ConvertAttribute(FbxNode* node, FbxNodeAttribute* attribute,
                                            bool* stop) {
    // May be null for attributes without layers. HasTextureChannel answers false then, so the
    // block below does not touch it, and CanConvert refuses it.
    auto* container = dynamic_cast<FbxLayerContainer*>(attribute);
    if (HasTextureChannel(attribute)) {
        bool materialChannel = false;
        for (int l = 0; l < container->LayerCount(); ++l) {
            materialChannel = materialChannel || container->Layer(l)->MaterialChannel() != nullptr;
        }
        // Textures without a material to carry them: a Phong named after the
        // node takes them.
        if (!materialChannel || node->MaterialCount() == 0) {
            // A node called Cube gets a material called CubeMat. If the name or the Phong cannot
            // be made, nothing is added here and CanConvert decides on the channels as they stand.
            FbxCharString name(node->NameText());
            FbxSurfacePhong* phong =
                name.AppendText("Mat") ? FbxSurfacePhong::Create(manager_, name.Text()) : nullptr;
            FbxGeometryLayer* layer = container->Layer(0);
            if (phong != nullptr && layer != nullptr) {
                FbxLayerChannel* channel = layer->MaterialChannel();
                if (channel == nullptr) channel = layer->CreateChannelOfKind(L::kMaterial, false);
                if (channel != nullptr) {
                    channel->SetMapping(L::kAllSame);
                    channel->SetReference(L::kIndexToDirect);
                    if (!FbxPropertyRef::RootOf(node).HasSourceObject(phong)) {
                        (void)node->AddMaterial(phong);
                    }
                    // Without its one index the channel would name no
                    // material: the conversion fails instead.
                    FbxChannelArray& indices = *channel->IndexChannelArray();
                    if (!indices.Resize(1)) return false;
                    indices.StoreIntAt(0, 0);
                }
            }
        }
    }
    // Runs after the Phong is added, because it requires a material channel on layer 0.
    if (!CanConvert(node, attribute)) return false;
    if (!HasTextureChannel(attribute)) {
        *stop = true;
        return true;
    }
    const bool byPolygon = HasByPolygonChannel(attribute);
    // Needs the texture channels and the original UV slots to match textures with UV sets, so it
    // must come before Run destroys the former and moves the latter.
    NameUVSets(attribute);
    int elements = 1;
    if (byPolygon) {
        auto* mesh = dynamic_cast<FbxMesh*>(attribute);
        // Once expanded, each channel can be read at the polygon's own number, whichever mapping
        // it began with.
        if (mesh == nullptr || !ExpandAllSame(mesh)) return false;
        elements = mesh->PolygonCount();
    }
    AttributeConversion conversion(*this, *node, *container, elements);
    return conversion.Run();
}

// More than a test: index arrays of by-polygon texture channels that are too short are lengthened
// on the way. It requires index-to-direct references, by-polygon or all-same mapping, and material
// channels on layer 0 only.
bool FbxMaterialConverter::CanConvert(FbxNode* node, FbxNodeAttribute* attribute) {
    auto* container = dynamic_cast<FbxLayerContainer*>(attribute);
    if (node == nullptr || container == nullptr) return false;
    if (container->LayerCount() == 0 || container->Layer(0)->MaterialChannel() == nullptr) {
        return false;
    }
    auto* mesh = dynamic_cast<FbxMesh*>(attribute);
    const int polygons = mesh != nullptr ? mesh->PolygonCount() : 0;
    const int materials = node->MaterialCount();
    bool convertible = true;
    ForEachObjectChannel(*container, [&](int layer, int kind, ObjectChannel& channel) {
        if (!convertible) return;
        if (channel.Reference() != L::kIndexToDirect) {
            convertible = false;
            return;
        }
        FbxChannelArray& indices = channel.IndexArray();
        const int count = indices.Count();
        if (channel.Mapping() == L::kByPolygon) {
            if (mesh == nullptr) {
                convertible = false;
            } else if (kind == L::kMaterial) {
                // Materials must cover each polygon, while missing texture indices are filled in
                // below.
                convertible = count >= polygons;
            } else if (count >= 0 && count < polygons) {
                // Polygons past the indices carry no texture.
                convertible = indices.Resize(polygons);
                // With 10 polygons and 7 indices, entries 7 to 9 become -1, which the range check
                // accepts and TexturesOfElement reads as no texture.
                for (int j = count; j < indices.Count(); ++j) indices.StoreIntAt(j, -1);
            }
        } else if (channel.Mapping() == L::kAllSame) {
            // A texture channel may have no index at all, as IndexAt then reports -1; a material
            // channel needs at least one.
            convertible = kind != L::kMaterial || count >= 1;
        } else {
            convertible = false;
        }
        if (!convertible) return;
        if (kind == L::kMaterial) {
            // Material indices are checked against the node's material list, unlike texture
            // indices, which are checked against the channel's own direct array.
            convertible =
                layer == 0 && IndicesNameObjects(channel, materials, [&](int index) {
                    return FbxCastToSurfaceMaterial(node->MaterialObjectAt(index)) != nullptr;
                });
        } else {
            convertible = IndicesNameObjects(
                channel, channel.DirectArray().Count(),
                [&](int index) { return FbxCastToTexture(DirectAt(channel, index)) != nullptr; });
        }
    });
    return convertible;
}

// Presence of the channel is enough: one without textures counts too. A null attribute or one
// without layers gives false.
bool FbxMaterialConverter::HasTextureChannel(const FbxNodeAttribute* attribute) {
    const auto* container = dynamic_cast<const FbxLayerContainer*>(attribute);
    bool found = false;
    if (container == nullptr) return false;
    ForEachObjectChannel(
        *container, [&](int, int kind, ObjectChannel&) { found = found || kind != L::kMaterial; });
    return found;
}

// One by-polygon channel, material or texture, is enough to make ConvertAttribute work polygon by
// polygon.
bool FbxMaterialConverter::HasByPolygonChannel(const FbxNodeAttribute* attribute) {
    const auto* container = dynamic_cast<const FbxLayerContainer*>(attribute);
    bool found = false;
    if (container == nullptr) return false;
    ForEachObjectChannel(*container, [&](int, int, ObjectChannel& channel) {
        found = found || channel.Mapping() == L::kByPolygon;
    });
    return found;
}

bool FbxMaterialConverter::ExpandAllSame(FbxMesh* mesh) {
    if (mesh == nullptr) return false;
    const int polygons = mesh->PolygonCount();
    bool expanded = true;
    ForEachObjectChannel(*mesh, [&](int, int, ObjectChannel& channel) {
        if (channel.Mapping() != L::kAllSame) return;
        // Read before the resize, so the original value is what gets spread: a first index of 2 on
        // six polygons becomes six entries of 2. An empty array spreads -1.
        const std::int32_t first = IndexAt(channel, 0);
        FbxChannelArray& indices = channel.IndexArray();
        if (!indices.Resize(polygons)) {
            expanded = false;
            return;
        }
        for (int p = 0; p < polygons; ++p) indices.StoreIntAt(p, first);
        // Changed only after the indices are filled, so a channel whose resize failed keeps its
        // old mapping.
        channel.SetMapping(L::kByPolygon);
    });
    return expanded;
}

void FbxMaterialConverter::NameUVSets(FbxNodeAttribute* attribute) {
    auto* container = dynamic_cast<FbxLayerContainer*>(attribute);
    if (container == nullptr) return;
    int counter = 0;
    // Two passes, because the second copies UV set names into textures and may need a name the
    // first has just given. The counter advances only for unnamed sets, giving UVSet0, UVSet1 and
    // so on.
    for (int l = 0; l < container->LayerCount(); ++l) {
        const FbxGeometryLayer* layer = container->Layer(l);
        for (int kind = L::kFirstTextureKind; kind <= L::kLastTextureKind; ++kind) {
            FbxUVChannel* uv = layer->UVChannelForTexture(kind);
            if (uv == nullptr || uv->Name().Length() != 0) continue;
            FbxCharString name("UVSet");
            if (name.AppendInt(counter++)) (void)uv->SetName(name.Text());
        }
    }
    for (int l = 0; l < container->LayerCount(); ++l) {
        const FbxGeometryLayer* layer = container->Layer(l);
        for (int kind = L::kFirstTextureKind; kind <= L::kLastTextureKind; ++kind) {
            FbxTextureChannel* channel = layer->TextureChannel(kind);
            if (channel == nullptr || channel->DirectArray().Count() <= 0) continue;
            FbxUVChannel* uv = layer->UVChannelForTexture(kind);
            // A texture kind without a UV channel of its own uses the diffuse one of the same
            // layer. If that is missing too, the textures keep the UV set property they had.
            if (uv == nullptr) uv = layer->UVChannelForTexture(L::kDiffuseTexture);
            if (uv == nullptr) continue;
            const int count = channel->DirectArray().Count();
            for (int i = 0; i < count; ++i) {
                if (FbxTexture* texture = FbxCastToTexture(DirectAt(*channel, i))) {
                    (void)texture->Property(FbxTextureProperty::kUVSet).SetString(uv->Name());
                }
            }
        }
    }
}

FbxObject* FbxMaterialConverter::MaterialOfElement(FbxNode* node, int element,
                                                   const FbxGeometryLayer* layer,
                                                   std::int32_t* index) {
    *index = -1;
    // A missing channel yields null with index -1, while an existing channel holding -1 yields the
    // default material. ConvertElement depends on this difference to tell a texture-only layer
    // from one that starts a new entry.
    FbxMaterialChannel* channel = layer != nullptr ? layer->MaterialChannel() : nullptr;
    if (channel == nullptr || node == nullptr) return nullptr;
    if (channel->Reference() == L::kIndexToDirect) {
        *index = IndexAt(*channel, element);
        return *index == -1 ? DefaultMaterial() : node->MaterialObjectAt(*index);
    }
    if (channel->Reference() == L::kDirect) {
        *index = element;
        // With direct references the element's own number is the material index.
        return node->MaterialObjectAt(element);
    }
    return nullptr;
}

void FbxMaterialConverter::TexturesOfElement(int element, const FbxGeometryLayer* layer,
                                             FbxMaterialSignature* signature) {
    // Slot s stands for texture kind kFirstTextureKind + s, the same mapping ConnectTexture uses
    // to find the property. Slots without a channel or index are written too, with null and the
    // default mode, so equal layers compare equal.
    for (int s = 0; s < kSlots; ++s) {
        FbxTextureChannel* channel =
            layer != nullptr ? layer->TextureChannel(L::kFirstTextureKind + s) : nullptr;
        FbxObject* texture = nullptr;
        std::int32_t mode = kDefaultBlend;
        if (channel != nullptr && channel->Reference() == L::kIndexToDirect) {
            const std::int32_t index = IndexAt(*channel, element);
            if (index >= 0) {
                texture = DirectAt(*channel, index);
                mode = channel->Blend();
            }
        } else if (channel != nullptr && channel->Reference() == L::kDirect) {
            texture = DirectAt(*channel, element);
            mode = channel->Blend();
        }
        signature->textures[s] = texture;
        signature->blendModes[s] = mode;
    }
}

void FbxMaterialConverter::ConnectTexture(FbxObject* material, int slot, FbxObject* texture) {
    if (material == nullptr || texture == nullptr) return;
    // A texture kind without a matching material property is skipped, and the texture is then not
    // linked to the scene either.
    const char* name = FbxSurfaceMaterial::PropertyForTextureKind(L::kFirstTextureKind + slot);
    if (name == nullptr) return;
    const FbxPropertyRef property = material->PropertyByName(name);
    if (property.IsUsable()) (void)property.LinkSourceObject(texture);
    // Stacks from NewStack are created through the manager without a scene, so a texture that
    // belongs to none joins the material's scene here.
    FbxObject* scene = material->OwningScene();
    if (scene != nullptr && texture->OwningScene() == nullptr) {
        (void)FbxPropertyRef::RootOf(scene).LinkSourceObject(texture);
    }
}

std::int32_t FbxMaterialConverter::BlendModeOf(std::int32_t mode) noexcept {
    // Modes 0 to 30 pass unchanged; values such as -1 or 31 become the default mode.
    return mode >= 0 && mode <= 30 ? mode : kDefaultBlend;
}

FbxObject* FbxMaterialConverter::DefaultMaterial() {
    // Created on first need and then reused, so elements without a material get the same address
    // and can have equal signatures. If creation fails the pointer stays null and the next call
    // tries again.
    if (defaultMaterial_ == nullptr) {
        defaultMaterial_ = FbxSurfaceMaterial::Create(manager_, "DefaultMaterial");
    }
    return defaultMaterial_;
}

}  // namespace rezida
