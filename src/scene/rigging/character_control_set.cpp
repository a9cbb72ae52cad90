/*
 * Keeps the table of nodes that drive a character and mirrors each entry as a back-reference on
 * the node itself. Every store operation follows one path: check the index, unlink the node held
 * so far, write the slot, link the new node, and empty the slot's node again if that node refuses.
 * Link and Unlink pass owner_ to the node, so the owner has to be set before nodes are stored.
 * ForgetNode is the reverse path, from a departing node to the set, and sends nothing back.
 */
#include "scene/rigging/character_control_set.h"

#include <cstring>
#include <iterator>

#include "scene/nodes/node.h"
#include "scene/rigging/character.h"

namespace rezida {
namespace {

// The position in this table is the effector id: HipsEffector is 0, HeadEffector 15 and
// RightFootExtraFingerEffector 43. Moving a name changes the id that both name lookups give.
constexpr const char* kEffectorNames[] = {
    "HipsEffector",
    "LeftAnkleEffector",
    "RightAnkleEffector",
    "LeftWristEffector",
    "RightWristEffector",
    "LeftKneeEffector",
    "RightKneeEffector",
    "LeftElbowEffector",
    "RightElbowEffector",
    "ChestOriginEffector",
    "ChestEndEffector",
    "LeftFootEffector",
    "RightFootEffector",
    "LeftShoulderEffector",
    "RightShoulderEffector",
    "HeadEffector",
    "LeftHipEffector",
    "RightHipEffector",
    "LeftHandEffector",
    "RightHandEffector",
    "LeftHandThumbEffector",
    "LeftHandIndexEffector",
    "LeftHandMiddleEffector",
    "LeftHandRingEffector",
    "LeftHandPinkyEffector",
    "LeftHandExtraFingerEffector",
    "RightHandThumbEffector",
    "RightHandIndexEffector",
    "RightHandMiddleEffector",
    "RightHandRingEffector",
    "RightHandPinkyEffector",
    "RightHandExtraFingerEffector",
    "LeftFootThumbEffector",
    "LeftFootIndexEffector",
    "LeftFootMiddleEffector",
    "LeftFootRingEffector",
    "LeftFootPinkyEffector",
    "LeftFootExtraFingerEffector",
    "RightFootThumbEffector",
    "RightFootIndexEffector",
    "RightFootMiddleEffector",
    "RightFootRingEffector",
    "RightFootPinkyEffector",
    "RightFootExtraFingerEffector",
};
// Catches a missing or extra name, but not two names that have changed places.
static_assert(std::size(kEffectorNames) == FbxCharacterControlSet::kEffectorCount);
// links_ is indexed by character node id, so the array needs exactly one entry per id.
static_assert(FbxCharacterControlSet::kLinkCount == FbxCharacter::kNodeIdCount);

// The hips, ankles and wrists start active; the flags of the other
// effectors are the generic default.
struct EffectorDefault {
    // The rows below are filled by position, so the order of these four fields decides what each
    // true or false means. The show flag is absent because it starts true for every effector.
    bool translationActive;
    bool rotationActive;
    bool candidateTranslationActive;
    bool candidateRotationActive;
};
// A row's position is its effector id, so the rows must stay in step with the first five names.
// The wrists differ from the ankles in that only their two translation flags are on.
constexpr EffectorDefault kSpecialDefaults[] = {
    {true, true, false, false},  // HipsEffector
    {true, true, true, true},    // LeftAnkleEffector
    {true, true, true, true},    // RightAnkleEffector
    {true, false, true, false},  // LeftWristEffector
    {true, false, true, false},  // RightWristEffector
};

}  // namespace

// Only flags are touched here, so no owner is needed yet.
FbxCharacterControlSet::FbxCharacterControlSet() { ApplyEffectorDefaults(); }

// Nodes may outlive the set. Without this they would keep references to slots that no longer
// exist.
FbxCharacterControlSet::~FbxCharacterControlSet() { RestoreDefaults(); }

bool FbxCharacterControlSet::ValidLink(int id) noexcept {
    // The cast turns a negative id into a very large number, so one comparison rejects both ends:
    // -1 fails just as 201 does.
    return static_cast<unsigned>(id) < static_cast<unsigned>(kLinkCount);
}

bool FbxCharacterControlSet::ValidEffector(int id) noexcept {
    return static_cast<unsigned>(id) < static_cast<unsigned>(kEffectorCount);
}

bool FbxCharacterControlSet::ValidSlot(int slot) noexcept {
    return slot >= 1 && slot <= kAuxiliaryCount;
}

bool FbxCharacterControlSet::Link(FbxNode* node, int kind, int index, int subIndex) const {
    // A null node counts as success, which lets the store operations clear a slot through the same
    // path as setting one.
    return node == nullptr || node->AddCharacterRef(owner_, kind, index, subIndex) >= 0;
}

void FbxCharacterControlSet::Unlink(FbxNode* node, int kind, int index, int subIndex) const {
    if (node != nullptr) (void)node->RemoveCharacterRef(owner_, kind, index, subIndex);
}

bool FbxCharacterControlSet::StoreLink(int id, const FbxControlLinkEntry& entry) {
    if (!ValidLink(id)) return false;
    FbxControlLinkEntry& link = links_[id];
    // The old node has to be told before the entry is overwritten, as its pointer is held nowhere
    // else in the set.
    Unlink(link.node, kLinkRef, id, 0);
    if (entry.IsEmpty()) {
        link.Clear();
        return true;
    }
    // A link may hold a name without a node.
    link.Assign(entry.node, entry.templateName);
    if (Link(link.node, kLinkRef, id, 0)) return true;
    // A node that does not know the slot could not clear it when destroyed.
    link.node = nullptr;
    // The template name stays, so LinkOf still reports the link when that name is not blank.
    return false;
}

bool FbxCharacterControlSet::LinkOf(int id, FbxControlLinkEntry* out) const {
    if (!ValidLink(id) || links_[id].IsEmpty()) return false;
    // A null out makes this a plain test for use; the same holds for the other two getters.
    if (out != nullptr) out->Assign(links_[id].node, links_[id].templateName);
    return true;
}

bool FbxCharacterControlSet::StoreEffector(int id, const FbxEffectorEntry& entry) {
    if (!ValidEffector(id)) return false;
    FbxEffectorEntry& effector = effectors_[id];
    Unlink(effector.node, kEffectorRef, id, 0);
    if (entry.node != nullptr) {
        effector.Assign(entry);
        if (Link(effector.node, kEffectorRef, id, 0)) return true;
    }
    // The special defaults of the first five effectors come back only with
    // RestoreDefaults.
    effector = FbxEffectorEntry();
    // Two cases arrive here: a request to clear the effector, which succeeds, and a node that
    // refused its reference, which does not.
    return entry.node == nullptr;
}

bool FbxCharacterControlSet::EffectorOf(int id, FbxEffectorEntry* out) const {
    if (!ValidEffector(id) || effectors_[id].node == nullptr) return false;
    if (out != nullptr) out->Assign(effectors_[id]);
    return true;
}

bool FbxCharacterControlSet::StoreAuxEffector(int id, FbxNode* node, int slot) {
    if (!ValidEffector(id) || !ValidSlot(slot)) return false;
    // Callers count slots from 1, while the array and the back-references count from 0: slot 14 is
    // stored and registered as 13. The reference to the pointer makes the assignments below write
    // into the array.
    FbxNode*& held = auxiliaries_[id][slot - 1];
    Unlink(held, kAuxiliaryRef, id, slot - 1);
    held = node;
    if (Link(held, kAuxiliaryRef, id, slot - 1)) return true;
    held = nullptr;
    return false;
}

bool FbxCharacterControlSet::AuxEffectorOf(int id, FbxNode** out, int slot) const {
    if (!ValidEffector(id) || !ValidSlot(slot)) return false;
    FbxNode* held = auxiliaries_[id][slot - 1];
    if (held == nullptr) return false;
    if (out != nullptr) *out = held;
    return true;
}

const char* FbxCharacterControlSet::EffectorNameById(int id) noexcept {
    return ValidEffector(id) ? kEffectorNames[id] : nullptr;
}

// A linear search whose result is the table position: "HeadEffector" gives 15, "headeffector"
// gives -1.
int FbxCharacterControlSet::EffectorIdByName(const char* name) noexcept {
    if (name == nullptr) return -1;
    for (int id = 0; id < kEffectorCount; ++id) {
        if (std::strcmp(kEffectorNames[id], name) == 0) return id;
    }
    return -1;
}

void FbxCharacterControlSet::ApplyEffectorDefaults() noexcept {
    for (int id = 0; id < static_cast<int>(std::size(kSpecialDefaults)); ++id) {
        const EffectorDefault& flags = kSpecialDefaults[id];
        FbxEffectorEntry& effector = effectors_[id];
        effector.translationActive = flags.translationActive;
        effector.rotationActive = flags.rotationActive;
        effector.candidateTranslationActive = flags.candidateTranslationActive;
        effector.candidateRotationActive = flags.candidateRotationActive;
    }
}

// Each node is unlinked before its slot is emptied. The flags of the first five effectors are put
// back last, since the loop resets every effector to the generic default.
void FbxCharacterControlSet::RestoreDefaults() {
    type_ = kTypeNode;
    lockXform_ = false;
    lockPick_ = false;
    for (int id = 0; id < kLinkCount; ++id) {
        Unlink(links_[id].node, kLinkRef, id, 0);
        links_[id].Clear();
    }
    for (int id = 0; id < kEffectorCount; ++id) {
        Unlink(effectors_[id].node, kEffectorRef, id, 0);
        effectors_[id] = FbxEffectorEntry();
        for (int slot = 0; slot < kAuxiliaryCount; ++slot) {
            Unlink(auxiliaries_[id][slot], kAuxiliaryRef, id, slot);
            auxiliaries_[id][slot] = nullptr;
        }
    }
    ApplyEffectorDefaults();
}

// The owner is not copied: the nodes get references to this set's own owner. Auxiliary slots are
// left as they are. An effector without a node in the other set ends at the generic default here,
// even one of the first five.
void FbxCharacterControlSet::CopyFrom(const FbxCharacterControlSet& other) {
    // Storing a set into itself would unlink and clear entries while they are being read.
    if (&other == this) return;
    type_ = other.type_;
    useAxis_ = other.useAxis_;
    lockXform_ = other.lockXform_;
    lockPick_ = other.lockPick_;
    for (int id = 0; id < kLinkCount; ++id) (void)StoreLink(id, other.links_[id]);
    for (int id = 0; id < kEffectorCount; ++id) (void)StoreEffector(id, other.effectors_[id]);
}

// The node is compared as well as the index, so a slot that has since been given to another node
// is left alone. Only the pointer goes: a link keeps its template name and an effector its flags.
void FbxCharacterControlSet::ForgetNode(const FbxNode* node, int kind, int index, int subIndex) {
    if (node == nullptr) return;
    switch (kind) {
        case kLinkRef:
            if (ValidLink(index) && links_[index].node == node) links_[index].node = nullptr;
            return;
        case kEffectorRef:
            if (ValidEffector(index) && effectors_[index].node == node) {
                effectors_[index].node = nullptr;
            }
            return;
        case kAuxiliaryRef:
            // subIndex is the zero-based number given to the node, so 1 is added for the slot
            // check: 13 passes as slot 14.
            if (ValidEffector(index) && ValidSlot(subIndex + 1) &&
                auxiliaries_[index][subIndex] == node) {
                auxiliaries_[index][subIndex] = nullptr;
            }
            return;
        default:
            return;
    }
}

}  // namespace rezida
