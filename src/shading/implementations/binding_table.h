// Binding tables: how the parameters of a shader are fed. Each entry pairs a
// destination (a shader parameter, or an operand of an operator) with a source
// (a property path of the shaded object, a constant of the implementation, an
// operator or another table); each side carries a kind name that says how its
// text is read. FbxBindingTableBase holds the entries and is shared with the
// binding operators; FbxBindingTable adds the table's descriptive properties.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/strings/char_string.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

// The kind names the system knows, compared byte for byte.
struct FbxBindingEntryKind {
    // Nothing known: both sides of a new entry.
    static constexpr const char* kUnknown = "FbxUnknownEntry";
    // Source: a "|"-separated property path of the shaded object.
    static constexpr const char* kProperty = "FbxPropertyEntry";
    // Destination: a shader parameter or an operator's operand.
    static constexpr const char* kSemantic = "FbxSemanticEntry";
    // Source: the "TargetName" of an operator of the same implementation.
    static constexpr const char* kOperator = "FbxOperatorEntry";
    // Source: a path below the implementation's "Constants".
    static constexpr const char* kConstant = "FbxConstantEntry";
    // Source: a binding table, kept as text and resolved by nothing.
    static constexpr const char* kBindings = "FbxBindingsEntry";
};

class FbxBindingEntry {
public:
    FbxBindingEntry();

    void SetSource(const char* text) { source_ = FbxCharString(text); }
    const char* Source() const noexcept { return source_.Text(); }
    void SetDestination(const char* text) { destination_ = FbxCharString(text); }
    const char* Destination() const noexcept { return destination_.Text(); }
    // The kind of the source side (sourceSide true) or of the destination.
    void SetEntryKind(const char* kind, bool sourceSide);
    const char* EntryKind(bool sourceSide) const noexcept;
    // A slot for the caller; the system never reads it.
    void SetUserData(void* data) noexcept { userData_ = data; }
    void* UserData() const noexcept { return userData_; }

    // The text of one side.
    const char* SideText(bool sourceSide) const noexcept {
        return sourceSide ? Source() : Destination();
    }
    void SetSideText(bool sourceSide, const char* text);

private:
    FbxCharString source_;
    FbxCharString destination_;
    FbxCharString sourceKind_;
    FbxCharString destinationKind_;
    void* userData_ = nullptr;
};

// The entries of a table or an operator. The class is abstract: the manager
// makes no object of it.
class FbxBindingTableBase : public FbxObject {
public:
    FbxBindingTableBase(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}
    ~FbxBindingTableBase() override;

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    // Always null: the class has no allocator.
    static FbxBindingTableBase* Create(FbxObjectManager* manager, const char* name);

    // From another object of the same class: names, property values and
    // copies of its entries (user data cleared) in place of this table's.
    // When memory runs out the entries stay as they were.
    FbxObject& CopyFromPeer(const FbxObject& other) override;

    int EntryCount() const noexcept { return entries_.Count(); }
    // Null outside 0 .. EntryCount() - 1.
    FbxBindingEntry* EntryAt(int index) const noexcept;
    // Appends an entry with empty texts and both kinds unknown. Entries are
    // held apart, so the pointers stay valid as the table grows; null when
    // memory runs out.
    FbxBindingEntry* AddNewEntry();
    // The first entry, in entry order, whose source (destination) equals the
    // text byte for byte; null when none does.
    FbxBindingEntry* FindEntryBySource(const char* text) const;
    FbxBindingEntry* FindEntryByDestination(const char* text) const;

private:
    void ClearEntries() noexcept;

    FbxDynArray<FbxBindingEntry*> entries_;
};

class FbxBindingTable : public FbxBindingTableBase {
public:
    FbxBindingTable(FbxObjectManager* manager, const char* name)
        : FbxBindingTableBase(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxBindingTable* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxBindingTable* CreateIn(FbxObject* container, const char* name);

    void BuildProperties(bool forceSet) override;

    // The table's name within its implementation, and the kind of target it
    // binds to.
    const FbxPropertyRef& TargetNameProperty() const noexcept { return properties_[0]; }
    const FbxPropertyRef& TargetTypeProperty() const noexcept { return properties_[1]; }
    // The shader code and description files, "|"-separated, with their tags.
    const FbxPropertyRef& CodeAbsoluteUrlProperty() const noexcept { return properties_[2]; }
    const FbxPropertyRef& CodeRelativeUrlProperty() const noexcept { return properties_[3]; }
    const FbxPropertyRef& CodeTagProperty() const noexcept { return properties_[4]; }
    const FbxPropertyRef& DescAbsoluteUrlProperty() const noexcept { return properties_[5]; }
    const FbxPropertyRef& DescRelativeUrlProperty() const noexcept { return properties_[6]; }
    const FbxPropertyRef& DescTagProperty() const noexcept { return properties_[7]; }

    static constexpr int kPropertyCount = 8;

private:
    FbxPropertyRef properties_[kPropertyCount];
};

}  // namespace rezida
