// The control set every character owns: which scene node controls each
// character node id, which node serves as each of the 44 effectors (with five
// flags) and up to 14 auxiliary nodes per effector, and four settings. It is a
// plain record of its character, exchanged with files through control set
// plugs. Whenever it starts or stops naming a node it tells the node (kinds 1
// control link, 2 effector, 3 auxiliary effector), so that the node can clear
// the slot when it goes away.
#pragma once

#include "foundation/strings/char_string.h"

namespace rezida {

class FbxCharacter;
class FbxControlSetPlug;
class FbxNode;

// A control link: a node, a template name, or both. Empty when it has
// neither.
struct FbxControlLinkEntry {
    void Clear() {
        node = nullptr;
        templateName = FbxCharString();
    }
    void Assign(FbxNode* linked, const FbxCharString& name) {
        node = linked;
        templateName = name;
    }
    bool IsEmpty() const noexcept { return node == nullptr && templateName.IsBlank(); }

    FbxNode* node = nullptr;
    FbxCharString templateName;
};

// An effector and its flags, named as in the control set records of files
// ("SHOW", "TACTIVE", "RACTIVE", "CANDIDATE_TACTIVE", "CANDIDATE_RACTIVE").
// Constructed at the generic default: no node, shown, nothing active.
struct FbxEffectorEntry {
    void Assign(const FbxEffectorEntry& other) { *this = other; }

    FbxNode* node = nullptr;
    bool show = true;
    bool translationActive = false;
    bool rotationActive = false;
    bool candidateTranslationActive = false;
    bool candidateRotationActive = false;
};

class FbxCharacterControlSet {
public:
    static constexpr int kLinkCount = 201;
    static constexpr int kEffectorCount = 44;
    // Auxiliary slots are numbered 1 to 14.
    static constexpr int kAuxiliaryCount = 14;
    // Kinds of the back-references the set gives nodes.
    enum : int { kLinkRef = 1, kEffectorRef = 2, kAuxiliaryRef = 3 };
    // Types ("ControlSetType" of a plug).
    enum : int { kTypeNode = 0, kTypeFkIk = 1, kTypeIkOnly = 2 };

    // The owner is set by the character right after construction.
    FbxCharacterControlSet();
    // Unlinks every node from the owner.
    ~FbxCharacterControlSet();
    FbxCharacterControlSet(const FbxCharacterControlSet&) = delete;
    FbxCharacterControlSet& operator=(const FbxCharacterControlSet&) = delete;

    void SetOwner(FbxCharacter* owner) noexcept { owner_ = owner; }
    FbxCharacter* Owner() const noexcept { return owner_; }

    // ---- Settings (stored without checks). ----

    void StoreType(int type) noexcept { type_ = type; }
    int TypeOf() const noexcept { return type_; }
    void StoreUseAxis(bool on) noexcept { useAxis_ = on; }
    bool UseAxisOf() const noexcept { return useAxis_; }
    void StoreLockXform(bool on) noexcept { lockXform_ = on; }
    bool LockXformOf() const noexcept { return lockXform_; }
    void StoreLockPick(bool on) noexcept { lockPick_ = on; }
    bool LockPickOf() const noexcept { return lockPick_; }

    // ---- Links, by character node id 0 to 200. ----

    // False outside 0 .. 200. An empty entry clears the link. The Store
    // operations also give false, and keep no node, when the node cannot take
    // its back-reference.
    bool StoreLink(int id, const FbxControlLinkEntry& entry);
    // False outside 0 .. 200 and for an empty link.
    bool LinkOf(int id, FbxControlLinkEntry* out) const;

    // ---- Effectors, by effector id 0 to 43. ----

    // False outside 0 .. 43. Without a node the effector returns to the
    // generic default, whatever flags the entry carries.
    bool StoreEffector(int id, const FbxEffectorEntry& entry);
    // False outside 0 .. 43 and for an effector without node.
    bool EffectorOf(int id, FbxEffectorEntry* out) const;
    // False for an id outside 0 .. 43 or a slot outside 1 .. 14; null
    // clears the slot.
    bool StoreAuxEffector(int id, FbxNode* node, int slot);
    // Also false for an empty slot.
    bool AuxEffectorOf(int id, FbxNode** out, int slot) const;

    static const char* EffectorNameById(int id) noexcept;
    // Exact (case-sensitive); -1 when no effector has the name.
    static int EffectorIdByName(const char* name) noexcept;

    // Type 0 and both locks off (use-axis is kept); every link, effector
    // and auxiliary slot emptied, its node told; the effector defaults.
    void RestoreDefaults();

    // The character's copy: the four settings, the links and the effectors
    // of the other set, through the store operations.
    void CopyFrom(const FbxCharacterControlSet& other);
    // A slot that names the node stops naming it (the node is going away);
    // the node is not told.
    void ForgetNode(const FbxNode* node, int kind, int index, int subIndex);

    // ---- Exchange with a control set plug. ----

    // Restores the defaults, then takes the settings and the nodes of the
    // plug's link and effector properties.
    void ReadFromPlug(const FbxControlSetPlug& plug);
    // Writes the settings, and the nodes as the sources of the plug's link
    // and effector properties. Names and flags do not travel.
    void WriteToPlug(FbxControlSetPlug& plug) const;

private:
    static bool ValidLink(int id) noexcept;
    static bool ValidEffector(int id) noexcept;
    static bool ValidSlot(int slot) noexcept;
    // Tells the node that the owner names it; false when the node cannot
    // take the reference.
    [[nodiscard]] bool Link(FbxNode* node, int kind, int index, int subIndex) const;
    void Unlink(FbxNode* node, int kind, int index, int subIndex) const;
    void ApplyEffectorDefaults() noexcept;

    FbxCharacter* owner_ = nullptr;
    int type_ = kTypeNode;
    bool useAxis_ = true;
    bool lockXform_ = false;
    bool lockPick_ = false;
    FbxControlLinkEntry links_[kLinkCount];
    FbxEffectorEntry effectors_[kEffectorCount];
    FbxNode* auxiliaries_[kEffectorCount][kAuxiliaryCount] = {};
};

}  // namespace rezida
