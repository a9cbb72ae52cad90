// Characters, control sets and constraints of FBX 5 files. Files of the newer
// layout keep a character in a "Constraint" object like FBX 6 files, its
// nodes coming with the connections; files of the older layout keep each in
// a top-level "CHARACTER" block that names the models of its links, its
// solver parameters in an older form, its control set and its input.
#include <cstdint>

#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fields/rigging_fields.h"
#include "fileio/import/io_settings.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "object/values/value_convert.h"
#include "object/values/value_kind.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character.h"
#include "scene/rigging/character_control_set.h"
#include "scene/rigging/control_set_plug.h"

namespace rezida {

namespace {

using K = FbxValueKind;

// The fields of a character's blocks that name nodes, read against the node
// table of the read.
class CharacterFields {
public:
    // The codec and the node table are borrowed and must outlive this object. The table has to
    // hold the models before any link is read, because a name it does not know simply yields no
    // node.
    CharacterFields(FbxFileCodec& codec, FbxNamedPairTable<FbxNode*>& nodes, bool older)
        : codec_(codec), nodes_(nodes), older_(older) {}

    // A fresh record replaces the link: what the block leaves out is the
    // default, not what the link held.
    void ReadLink(FbxCharacter& character, int id) {
        // An id the character has no link for is skipped before anything is read; the caller that
        // entered the block still closes it.
        if (character.CharacterLink(id) == nullptr) return;
        FbxCharacterLinkRecord link;
        // Must come before the record is stored, as SetCharacterLink receives node and fields in
        // one record. With the newer layout the record goes in with its default node.
        if (older_) link.node = ModelNode(true);
        FbxReadCharacterLinkFields(codec_, link, false);
        (void)character.SetCharacterLink(id, link, true);
    }

    void ReadLinks(FbxCharacter& character) {
        // Single-link fields take their id from the table, while group blocks supply the id of
        // each link found inside them. The shared callback sends both through ReadLink, so they
        // follow the same replacement rule.
        const auto readLink = [&](int id) { ReadLink(character, id); };
        for (const auto& entry : kFbxCharacterLinkFields) {
            FbxReadInFieldBlock(codec_, entry.field, [&] { readLink(entry.id); });
        }
        for (const auto& entry : kFbxCharacterGroupFields) {
            FbxReadInFieldBlock(codec_, entry.field,
                                [&] { FbxReadGroupLinks(codec_, entry.group, readLink); });
        }
        if (!older_) return;
        FbxReadInFieldBlock(codec_, "GAMEMODEPARENT", [&] {
            FbxReadGroupLinks(codec_, FbxCharacterGroup::kGameModeParent, readLink);
        });
    }

    // "PARAM" blocks: solver settings under their older names.
    void ReadFilterSet(FbxCharacter& character) {
        // Each block is applied as soon as it is read. Three blocks may therefore fill the three
        // components of one vector property in turn, and a later block for the same target
        // overrides an earlier one.
        ForEachBlock("PARAM", [&] { ReadParameter(character); });
    }

    void ReadControlSet(FbxCharacterControlSet& set) {
        // The set's current values serve as fallbacks, so a missing field changes nothing. For the
        // two locks, any number other than 0 means locked.
        set.StoreType(codec_.ReadIntField("TYPE", set.TypeOf()));
        set.StoreLockXform(codec_.ReadIntField("LOCK_XFORM", set.LockXformOf() ? 1 : 0) != 0);
        set.StoreLockPick(codec_.ReadIntField("LOCK_PICK", set.LockPickOf() ? 1 : 0) != 0);
        const auto readLink = [&](int id) { ReadControlLink(set, id); };
        // The reference is a single link with a field of its own, so it is read apart from the
        // group table.
        FbxReadInFieldBlock(codec_, "REFERENCE", [&] { readLink(FbxCharacter::kReferenceNodeId); });
        for (const auto& entry : kFbxCharacterGroupFields) {
            // A control set has no props.
            if (entry.group == FbxCharacterGroup::kProps) continue;
            FbxReadInFieldBlock(codec_, entry.field,
                                [&] { FbxReadGroupLinks(codec_, entry.group, readLink); });
        }
        // Effector links are identified by the NAME inside each LINK block, not by their position,
        // so their order in the file does not matter for different effectors.
        FbxReadInFieldBlock(codec_, "EFFECTOR",
                            [&] { ForEachBlock("LINK", [&] { ReadEffector(set); }); });
        FbxReadInFieldBlock(codec_, "EFFECTOR_AUX1",
                            [&] { ForEachBlock("LINK", [&] { ReadAuxEffector(set); }); });
    }

private:
    template <typename Read>
    void ForEachBlock(const char* field, Read&& read) {
        // Visits the instances of the field at the current level. EndBlock is paired only with a
        // successful EnterBlock, but EndField with every BeginField; breaking either pairing would
        // leave the codec at the wrong place for later reads.
        while (codec_.BeginField(field)) {
            if (codec_.EnterBlock()) {
                read();
                codec_.EndBlock();
            }
            codec_.EndField();
        }
    }

    // The node of the block's "MODEL" field; none when it is blank or names
    // no node read.
    FbxNode* ModelNode(bool dropPrefix) {
        const char* model = codec_.ReadStringField("MODEL", "");
        const FbxCharString name(dropPrefix ? FbxObject::DropTypePrefixText(model) : model);
        return name.IsBlank() ? nullptr : nodes_.Find(name.Text());
    }

    void ReadParameter(FbxCharacter& character) {
        const FbxCharString name(codec_.ReadStringField("NAME", "PARAM"));
        const int mode = codec_.ReadIntField("MODE", 0);
        // The inner call runs first, so VALUE is the fallback for VALUE0. With only VALUE at 0.5
        // the result is 0.5; with VALUE0 at 0.2 as well it is 0.2; with neither it is 0.0.
        const double value = codec_.ReadDoubleField("VALUE0", codec_.ReadDoubleField("VALUE", 0.0));
        const double minimum = codec_.ReadDoubleField("MIN", 0.0);
        const double maximum = codec_.ReadDoubleField("MAX", 0.0);
        const char* valueName = nullptr;
        const char* modeName = nullptr;
        int component = 0;
        // Translates the older name into a value property, a mode property, or both, plus the
        // component the value belongs to. A name without a translation drops the whole block.
        if (!FbxCharacter::FindParameter(name.Text(), valueName, modeName, component)) return;
        if (valueName != nullptr) {
            const FbxPropertyRef property = character.PropertyByName(valueName);
            if (property.IsUsable()) {
                // The component matters only for vector properties. The range is stored afterwards
                // whatever the property's kind, even where no value was written.
                WriteParameterValue(property, value, component);
                (void)property.StoreRange(minimum, maximum);
            }
        }
        // Handled independently of the value, so one block can set both properties. A boolean is
        // true for mode 1 alone, so mode 2 gives false, while an enum takes the number unchanged;
        // other kinds are left alone.
        if (modeName != nullptr) {
            const FbxPropertyRef property = character.PropertyByName(modeName);
            if (property.ValueKind() == K::kBool) {
                (void)property.SetBool(mode == 1);
            } else if (property.ValueKind() == K::kEnum) {
                (void)property.SetInteger(mode);
            }
        }
    }

    static void WriteParameterValue(const FbxPropertyRef& property, double value, int component) {
        // Whole numbers are truncated, saturating where they do not fit.
        std::int32_t whole = 0;
        switch (property.ValueKind()) {
            case K::kInteger:
            case K::kEnum:
                // If the conversion fails the property keeps its value. A value of 2.9 is stored
                // as 2.
                if (FbxValueConvert::Convert(&whole, K::kInteger, &value, K::kNumber)) {
                    (void)property.SetInteger(whole);
                }
                return;
            // Tests the untruncated number, so 0.5 is true here although it would become 0 in an
            // integer property. Zero and negative values are false.
            case K::kBool:
                (void)property.SetBool(value > 0.0);
                return;
            case K::kNumber:
                (void)property.SetDouble(value);
                return;
            case K::kVector:
                // One block carries one component, so the vector is read, changed and written back
                // to preserve the other two. Component 1 with value 5.0 turns (1, 2, 3) into (1,
                // 5, 3). A component outside 0 to 2 writes nothing.
                if (component >= 0 && component < 3) {
                    FbxVec3 vector = property.GetVec3();
                    vector[component] = value;
                    (void)property.SetVec3(vector);
                }
                return;
            default:
                return;
        }
    }

    // A link the block names neither a node nor a name for stays as it was.
    void ReadControlLink(FbxCharacterControlSet& set, int id) {
        // Either part is enough: a link whose model is not found is still stored with a null node
        // as long as the block gives a NAME.
        FbxNode* node = ModelNode(true);
        const FbxCharString name(codec_.ReadStringField("NAME", ""));
        if (node == nullptr && name.IsBlank()) return;
        FbxControlLinkEntry entry;
        entry.Assign(node, name);
        (void)set.StoreLink(id, entry);
    }

    void ReadEffector(FbxCharacterControlSet& set) {
        const int id = FbxCharacterControlSet::EffectorIdByName(codec_.ReadStringField("NAME", "Unknown"));
        if (id < 0) return;
        FbxNode* node = ModelNode(true);
        // Unlike a control link, an effector needs its node: without one the stored entry stays
        // untouched, flags included.
        if (node == nullptr) return;
        // An effector already in use keeps the flags the block leaves out.
        FbxEffectorEntry entry;
        (void)set.EffectorOf(id, &entry);
        // Set after EffectorOf has filled the entry; the other way round, the node already held
        // could replace the one just read.
        entry.node = node;
        // The current flag is passed as 1 or 0 and comes back when the field is missing. A held
        // true without a SHOW field thus stays true, while SHOW 0 clears it.
        const auto flag = [this](const char* field, bool current) {
            return codec_.ReadIntField(field, current ? 1 : 0) != 0;
        };
        entry.show = flag("SHOW", entry.show);
        entry.translationActive = flag("TACTIVE", entry.translationActive);
        entry.rotationActive = flag("RACTIVE", entry.rotationActive);
        entry.candidateTranslationActive =
            flag("CANDIDATE_TACTIVE", entry.candidateTranslationActive);
        entry.candidateRotationActive = flag("CANDIDATE_RACTIVE", entry.candidateRotationActive);
        (void)set.StoreEffector(id, entry);
    }

    // Auxiliary effectors name their model as the node table knows it, type
    // prefix and all.
    void ReadAuxEffector(FbxCharacterControlSet& set) {
        const int id = FbxCharacterControlSet::EffectorIdByName(codec_.ReadStringField("NAME", "Unknown"));
        if (id < 0) return;
        FbxNode* node = ModelNode(false);
        if (node != nullptr) (void)set.StoreAuxEffector(id, node, 1);
    }

    FbxFileCodec& codec_;
    FbxNamedPairTable<FbxNode*>& nodes_;
    // Decides whether link blocks are searched for a model name and whether the game mode parent
    // group is read.
    bool older_;
};

}  // namespace

// Works in two passes: the first creates and fills a character per block, the second builds
// control set plugs and connects inputs. The models must already be in the node table, since
// ReadCharacter looks them up by name.
void FbxReaderV5::ReadCharacters(FbxScene* scene) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr || scene == nullptr || !codec->IsOldLayout()) return;
    // What the second pass needs to know about a character once its block is closed.
    struct Made {
        FbxCharacter* character;
        int inputType;
        int inputIndex;
    };
    FbxDynArray<Made> made;
    // Counts only blocks without a CONSTRAINT field, giving the names Character, Character1,
    // Character2 and so on.
    int unnamed = 0;
    while (codec->BeginField("CHARACTER")) {
        if (codec->EnterBlock()) {
            FbxCharString name;
            if (codec->BeginField("CONSTRAINT")) {
                name = FbxObject::DropTypePrefixText(codec->ReadNextString());
                codec->EndField();
            } else {
                name = "Character";
                if (unnamed > 0) (void)name.AppendInt(unnamed);
                ++unnamed;
            }
            const int index = scene->CreateCharacter(name.Text());
            // Creation may fail with a negative index. The block is then left unread, but it and
            // its field are still closed so that the loop reaches the next character.
            auto* character = index >= 0 ? scene->CharacterAt<FbxCharacter>(index) : nullptr;
            if (character != nullptr) {
                Made entry{character, FbxCharacter::kInputNone, -1};
                ReadCharacter(character, &entry.inputType, &entry.inputIndex);
                // A character whose input cannot be recorded keeps none.
                (void)made.Append(entry);
            }
            codec->EndBlock();
        }
        codec->EndField();
    }
    // Inputs wait until all blocks are read because an index may point forward: the first
    // character can name index 1, which does not exist while its own block is being read.
    for (const Made& entry : made) {
        FbxCharacter& character = *entry.character;
        int plugIndex = -1;
        FbxCharacterControlSet* set = character.ControlSet();
        // ReadCharacter has filled the set by now, so its contents can be copied to the plug. For
        // a set of type kTypeNode no plug is made and plugIndex stays -1, which also rules out a
        // control set input below.
        if (set != nullptr && set->TypeOf() != FbxCharacterControlSet::kTypeNode) {
            const FbxCharString plugName = FbxCharString(character.NameText()).ConcatText("_Ctrl");
            plugIndex = scene->CreateControlSetPlug(plugName.Text());
            if (auto* plug = scene->ControlSetPlugAt<FbxControlSetPlug>(plugIndex)) {
                set->WriteToPlug(*plug);
            }
        }
        if (entry.inputType == FbxCharacter::kInputCharacter) {
            // The index comes from the file and counts positions among the scene's characters.
            // With two characters, 0 and 1 are accepted, while -1 or 2 leaves the input unset.
            if (entry.inputIndex >= 0 && entry.inputIndex < scene->CharacterCount()) {
                character.SetInput(FbxCharacter::kInputCharacter,
                                   scene->CharacterAt(entry.inputIndex));
            }
        } else if (entry.inputType == FbxCharacter::kInputControlSet && plugIndex >= 0) {
            character.SetInput(FbxCharacter::kInputControlSet, scene->ControlSetPlugAt(plugIndex));
        }
    }
}

// Expects the codec to stand inside the character's block. The two output pointers may be null and
// are written only for the older layout; the caller has to initialise them for other cases.
void FbxReaderV5::ReadCharacter(FbxCharacter* character, int* inputType, int* inputIndex) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr || character == nullptr) return;
    const bool older = codec->IsOldLayout();
    // The older layout keeps the properties' values in the blocks below.
    if (!older) (void)ReadPropertiesBlock(character);
    FbxReadCharacterFlags(*codec, *character, true);
    if (older) {
        // Its "CONSTRAINT" names the character, made by then.
        const int type = codec->ReadIntField("INPUTOUTPUTTYPE", character->InputType());
        // Stays -1 for input types that need no index, such as a control set, and when the
        // matching index field is missing.
        int index = -1;
        if (type == 0) {
            index = codec->ReadIntField("ACTORINDEX", -1);
        } else if (type == FbxCharacter::kInputCharacter) {
            index = codec->ReadIntField("CHARACTERINDEX", -1);
        }
        if (inputType != nullptr) *inputType = type;
        if (inputIndex != nullptr) *inputIndex = index;
    }
    CharacterFields fields(*codec, nodes_, older);
    fields.ReadLinks(*character);
    if (!older) return;
    FbxReadInFieldBlock(*codec, "FILTERSET", [&] { fields.ReadFilterSet(*character); });
    if (FbxCharacterControlSet* set = character->ControlSet()) {
        // The choice is made before reading, so MB_CONTROLSET is used only when no CONTROLSET
        // field is present; the two are never combined.
        const char* field = codec->FieldInstanceCount("CONTROLSET") > 0 ? "CONTROLSET"
                                                                         : "MB_CONTROLSET";
        FbxReadInFieldBlock(*codec, field, [&] { fields.ReadControlSet(*set); });
    }
}

bool FbxReaderV5::ReadConstraint(FbxObject* constraint) {
    FbxIOSettings* settings = AttachedSettings();
    // Returns false only when the constraint option is switched off, before anything is read.
    // Without settings the constraint is read, and a missing codec or object still returns true.
    if (settings != nullptr && !settings->GetBoolOption(kFbxConstraintOption, true)) return false;
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr || constraint == nullptr) return true;
    (void)ReadPropertiesBlock(constraint);
    FbxReadParentConstraintOffsets(*codec, *constraint, true);
    return true;
}

}  // namespace rezida
