// The handle through which every property is reached: a property store and a
// property id (0 is the store's root property, which stands for the owner
// object in connections). The store does the work; the handle adds the
// owner's notifications, the typed accessors and the connection wrappers.
#pragma once

#include <cstdint>

#include "foundation/strings/char_string.h"

namespace rezida {

class FbxAffine4;
class FbxAnimCurve;
class FbxAnimCurveNode;
class FbxAnimEvaluator;
class FbxAnimLayer;
class FbxAnimStack;
class FbxByteBlock;
class FbxClassInfo;
class FbxDateTimeValue;
class FbxDistanceValue;
class FbxHalfValue;
class FbxLinkFilter;
class FbxObject;
class FbxObjectCriterion;
class FbxPropertyStore;
class FbxTimeValue;
class FbxValueSlot;
class FbxValueType;
class FbxVec2;
class FbxVec3;
class FbxVec4;

// Property flag bits. In the property records of FBX 7 files some are
// written as letters (FbxPropertyRef::FlagsFromLetters).
struct FbxPropertyFlags {
    static constexpr std::uint32_t kDeclared = 0x1;      // set by every class builder
    static constexpr std::uint32_t kAnimatable = 0x2;    // "A"
    static constexpr std::uint32_t kAnimated = 0x4;      // "+"
    static constexpr std::uint32_t kFromFile = 0x8;      // made by a reader
    static constexpr std::uint32_t kUserDefined = 0x10;  // "U"
    static constexpr std::uint32_t kHidden = 0x20;       // "H"
    static constexpr std::uint32_t kNotSaved = 0x40;
    static constexpr std::uint32_t kLockField = 0x780;   // "L" and a digit
    static constexpr std::uint32_t kMuteField = 0x7800;  // "M" and a digit
    static constexpr int kLockShift = 7;
    static constexpr int kMuteShift = 11;
    // Presentation bits 15 to 22, kept for the IO settings' options.
    static constexpr std::uint32_t kDisabledOption = 0x8000;
    static constexpr std::uint32_t kInvisibleOption = 0x400000;
};

class FbxPropertyRef {
public:
    // Event types handed to FbxObject::OnPropertyEvent.
    enum : int { kAskBeforeSet = 0, kAnnounceSet = 1, kAskBeforeGet = 2 };

    // The invalid handle.
    constexpr FbxPropertyRef() noexcept = default;
    constexpr FbxPropertyRef(FbxPropertyStore* store, std::int32_t id) noexcept
        : store_(store), id_(id) {}

    // ---- Handle basics. ----

    static constexpr FbxPropertyRef InitInvalid() noexcept { return {}; }
    // The root property of an object; invalid for null or an object without
    // a store.
    static FbxPropertyRef RootOf(const FbxObject* object) noexcept;
    void CopyFrom(const FbxPropertyRef& other) noexcept { *this = other; }
    bool Equals(const FbxPropertyRef& other) const noexcept {
        return store_ == other.store_ && id_ == other.id_;
    }
    bool NotEquals(const FbxPropertyRef& other) const noexcept { return !Equals(other); }
    // By store address, then by id.
    bool Less(const FbxPropertyRef& other) const noexcept;
    friend bool operator==(const FbxPropertyRef& a, const FbxPropertyRef& b) noexcept {
        return a.Equals(b);
    }
    friend bool operator<(const FbxPropertyRef& a, const FbxPropertyRef& b) noexcept {
        return a.Less(b);
    }
    bool IsUsable() const noexcept { return store_ != nullptr && id_ != -1; }
    FbxPropertyStore* Store() const noexcept { return store_; }
    std::int32_t Id() const noexcept { return id_; }
    FbxObject* OwnerObject() const noexcept;
    void Release() noexcept {}

    // ---- Creation (in the store of this handle, under it). ----

    FbxPropertyRef CreateChild(const char* name, const FbxValueType& dataType,
                               const char* label) const;
    // With the duplicate check, an existing child of that name is returned
    // (whatever its type) and `found` set.
    FbxPropertyRef AppendChild(const FbxValueType& dataType, const char* name, const char* label,
                               bool duplicateCheck, bool* found = nullptr) const;
    // A child with the model's name, type, label, minimum and maximum, main
    // flags and enum texts (not its value).
    FbxPropertyRef AddChildLike(const FbxPropertyRef& model, bool duplicateCheck) const;

    // ---- Navigation and lookup. ----

    FbxPropertyRef ParentOf() const;
    FbxPropertyRef FirstChild() const;
    FbxPropertyRef NextSibling() const;
    FbxPropertyRef FirstDescendant() const;
    FbxPropertyRef NextDescendant(const FbxPropertyRef& current) const;
    bool IsChildOf(const FbxPropertyRef& other) const;
    bool IsDescendantOf(const FbxPropertyRef& other) const;
    FbxPropertyRef ChildByName(const char* name, bool caseSensitive = true) const;
    FbxPropertyRef FindTypedChild(const char* name, const FbxValueType& dataType,
                                  bool caseSensitive = true) const;
    // Names joined by "|", each below the one before.
    FbxPropertyRef DescendantByPath(const char* path, bool caseSensitive = true) const;
    // The names from below the root down to this property joined by "|".
    FbxCharString PathName() const;

    // ---- Definition attributes (shared by every object of a class). ----

    // For an owned store's root property, the owner object's name.
    const char* NameText() const;
    FbxCharString NameCopy() const;
    const char* Label() const;
    bool SetLabel(const char* text) const;
    bool SetLabel(const FbxCharString& text) const { return SetLabel(text.Text()); }
    // With `fallback`, the name when the label is empty.
    const char* LabelOrName(bool fallback) const;
    FbxValueType ValueTypeOf() const;
    std::int32_t ValueKind() const;
    bool IsLimitable() const;
    bool HasMinimum() const;
    bool HasMaximum() const;
    bool StoreMinimum(double value) const;
    bool StoreMaximum(double value) const;
    // 0 when unset.
    double Minimum() const;
    double Maximum() const;
    bool StoreRange(double minimum, double maximum) const;
    int AddEnumValue(const char* text) const;
    // Adds each text of a null-terminated list in order; nothing for null.
    void AddEnumValues(const char* const* texts) const;
    // The same for a constant table (the process's own static data), which
    // the property may refer to instead of copying it.
    void AddConstantEnumValues(const char* const* texts) const;
    bool InsertEnumValue(int index, const char* text) const;
    bool SetEnumValue(int index, const char* text) const;
    bool RemoveEnumValue(int index) const;
    int EnumCount() const;
    // Null for an index outside the list; "" without a store.
    const char* EnumValue(int index) const;
    std::int32_t UserTag() const;
    bool SetUserTag(std::int32_t tag) const;
    void* UserPointer() const;
    bool SetUserPointer(void* pointer) const;

    // ---- Flags. ----

    std::uint32_t Flags() const;
    // True when any of the bits is set.
    bool TestFlag(std::uint32_t bits) const;
    bool ChangeFlag(std::uint32_t bits, bool on) const;
    // 0 when the bits are decided by this store, 1 when inherited.
    int FlagInheritance(std::uint32_t bits) const;
    bool IsFlagOwn(std::uint32_t bits) const;
    // Of `bits`, those for which IsFlagOwn answers true, each asked alone.
    std::uint32_t OwnFlagBits(std::uint32_t bits) const;
    bool SetFlagInheritance(std::uint32_t bits, int mode) const;
    // The bits of the flag letters of a file's property record: "A", "+",
    // "U", "H", and "L" or "M" followed by a field digit ("1"-"9", "a"-"e";
    // any other character, or none, means all four bits). Unknown letters
    // are skipped.
    static std::uint32_t FlagsFromLetters(const char* letters);

    // ---- Values. ----

    bool ReadValue(void* buffer, std::int32_t kind) const;
    bool WriteValue(const void* value, std::int32_t kind, bool checkEqual) const;

    std::int8_t GetByte() const;
    std::uint8_t GetUByte() const;
    std::int16_t GetShort() const;
    std::uint16_t GetUShort() const;
    std::uint32_t GetUInteger() const;
    std::int64_t GetLongLong() const;
    std::uint64_t GetULongLong() const;
    FbxHalfValue GetHalf() const;
    bool GetBool() const;
    // Also the accessor of "Enum" properties.
    int GetInteger() const;
    float GetFloat() const;
    double GetDouble() const;
    FbxVec2 GetVec2() const;
    FbxVec3 GetVec3() const;
    // The three components into the caller's buffer of three doubles.
    void GetVec3Into(double* out) const;
    FbxVec4 GetVec4() const;
    FbxAffine4 GetMatrix() const;
    FbxCharString GetString() const;
    FbxTimeValue GetTime() const;
    FbxByteBlock GetBlob() const;
    FbxDistanceValue GetDistance() const;
    FbxDateTimeValue GetDateTime() const;

    bool SetByte(std::int8_t value) const;
    bool SetUByte(std::uint8_t value) const;
    bool SetShort(std::int16_t value) const;
    bool SetUShort(std::uint16_t value) const;
    bool SetUInteger(std::uint32_t value) const;
    bool SetLongLong(std::int64_t value) const;
    bool SetULongLong(std::uint64_t value) const;
    bool SetHalf(const FbxHalfValue& value) const;
    bool SetBool(bool value) const;
    bool SetInteger(int value) const;
    bool SetFloat(float value) const;
    bool SetDouble(double value) const;
    bool SetVec2(const FbxVec2& value) const;
    bool SetVec3(const FbxVec3& value) const;
    bool SetVec4(const FbxVec4& value) const;
    bool SetMatrix(const FbxAffine4& value) const;
    bool SetString(const FbxCharString& value) const;
    bool SetTime(const FbxTimeValue& value) const;
    bool SetBlob(const FbxByteBlock& value) const;
    bool SetDistance(const FbxDistanceValue& value) const;
    bool SetDateTime(const FbxDateTimeValue& value) const;

    // Both read as this property's kind and compared.
    bool SameValueAs(const FbxPropertyRef& other) const;
    // False unless the kinds are equal.
    bool CopyValueFrom(const FbxPropertyRef& other) const;
    bool ChooseValueSource(int source) const;
    // 1 when the value is inherited.
    int ValueInheritState() const;
    bool IsValueOverridden() const;
    bool IsClassDefault() const;

    // The owner protocol: true without an owner or before the owner is
    // complete (object flag 0x1).
    bool AskBeforeSet() const;
    bool AnnounceSet() const;
    bool AskBeforeGet() const;
    // Makes the object the only source of this reference property: asks the
    // owner first, drops every source, connects the object and announces the
    // set. False when the owner refuses or the connection fails.
    bool SetReferenceTo(FbxObject* object) const;

    // ---- Connections: whole lists. ----

    // Connect `source` as a source of this property (this is the
    // destination), asking and telling both owners.
    bool LinkSource(const FbxPropertyRef& source, std::int32_t type = 0) const;
    bool UnlinkSource(const FbxPropertyRef& source) const;
    bool LinkDestination(const FbxPropertyRef& destination, std::int32_t type = 0) const;
    bool UnlinkDestination(const FbxPropertyRef& destination) const;
    bool UnlinkAllSources() const;
    bool UnlinkAllDestinations() const;
    bool UnlinkSourcesMatching(const FbxObjectCriterion& criterion) const;
    bool UnlinkDestinationsMatching(const FbxObjectCriterion& criterion) const;
    // Entries of the view of a filter (null: the whole list), in connection
    // order; 0 and the invalid handle without an own link entry.
    int CountSources(const FbxLinkFilter* filter = nullptr) const;
    FbxPropertyRef SourceAt(int index, const FbxLinkFilter* filter = nullptr) const;
    int CountDestinations(const FbxLinkFilter* filter = nullptr) const;
    FbxPropertyRef DestinationAt(int index, const FbxLinkFilter* filter = nullptr) const;
    int CountSources(const FbxObjectCriterion& criterion) const;
    FbxPropertyRef SourceAt(const FbxObjectCriterion& criterion, int index) const;
    int CountDestinations(const FbxObjectCriterion& criterion) const;
    FbxPropertyRef DestinationAt(const FbxObjectCriterion& criterion, int index) const;
    // DestinationAt(criterion, 0), the question every object asks of its
    // document or scene: when the first few destinations decide it they are
    // walked in place, and no view of the criterion is made for the answer.
    FbxPropertyRef FirstDestination(const FbxLinkFilter* filter) const;
    FbxPropertyRef FirstDestination(const FbxObjectCriterion& criterion) const;

    // ---- Connections: objects (through their root properties). ----

    bool LinkSourceObject(FbxObject* object, std::int32_t type = 0) const;
    bool UnlinkSourceObject(FbxObject* object) const;
    bool HasSourceObject(const FbxObject* object) const;
    int CountSourceObjects() const;
    FbxObject* SourceObjectAt(int index) const;
    int CountSourceObjectsMatching(const FbxObjectCriterion& criterion) const;
    FbxObject* SourceObjectMatchingAt(const FbxObjectCriterion& criterion, int index) const;
    int CountSourceObjectsOfClass(FbxClassInfo* classId) const;
    FbxObject* SourceObjectOfClassAt(FbxClassInfo* classId, int index) const;
    FbxObject* SourceObjectByName(const FbxObjectCriterion& criterion, const char* name,
                                  int start = 0) const;
    FbxObject* SourceObjectNamed(const char* name, int start = 0) const;
    FbxObject* SourceObjectOfClassNamed(FbxClassInfo* classId, const char* name,
                                        int start = 0) const;
    bool UnlinkAllSourceObjects() const;
    bool UnlinkSourceObjectsMatching(const FbxObjectCriterion& criterion) const;
    bool UnlinkSourceObjectsOfClass(FbxClassInfo* classId) const;

    bool LinkDestinationObject(FbxObject* object, std::int32_t type = 0) const;
    bool UnlinkDestinationObject(FbxObject* object) const;
    bool HasDestinationObject(const FbxObject* object) const;
    int CountDestinationObjects() const;
    FbxObject* DestinationObjectAt(int index) const;
    int CountDestinationObjectsMatching(const FbxObjectCriterion& criterion) const;
    FbxObject* DestinationObjectMatchingAt(const FbxObjectCriterion& criterion, int index) const;
    int CountDestinationObjectsOfClass(FbxClassInfo* classId) const;
    FbxObject* DestinationObjectOfClassAt(FbxClassInfo* classId, int index) const;
    FbxObject* DestinationObjectByName(const FbxObjectCriterion& criterion, const char* name,
                                       int start = 0) const;
    FbxObject* DestinationObjectNamed(const char* name, int start = 0) const;
    FbxObject* DestinationObjectOfClassNamed(FbxClassInfo* classId, const char* name,
                                             int start = 0) const;
    bool UnlinkAllDestinationObjects() const;
    bool UnlinkDestinationObjectsMatching(const FbxObjectCriterion& criterion) const;
    bool UnlinkDestinationObjectsOfClass(FbxClassInfo* classId) const;

    // ---- Connections: properties (entries that are not object roots). ----

    bool LinkSourceProperty(const FbxPropertyRef& other) const;
    bool UnlinkSourceProperty(const FbxPropertyRef& other) const;
    bool HasSourceProperty(const FbxPropertyRef& other) const;
    int CountSourceProperties() const;
    FbxPropertyRef SourcePropertyAt(int index) const;
    FbxPropertyRef SourcePropertyNamed(const char* name, int start = 0) const;
    bool LinkDestinationProperty(const FbxPropertyRef& other) const;
    bool UnlinkDestinationProperty(const FbxPropertyRef& other) const;
    bool HasDestinationProperty(const FbxPropertyRef& other) const;
    int CountDestinationProperties() const;
    FbxPropertyRef DestinationPropertyAt(int index) const;
    FbxPropertyRef DestinationPropertyNamed(const char* name, int start = 0) const;

    // ---- Removal. ----

    // Erases the property's own record (the root: the whole store) and
    // makes this handle invalid. A property the store only inherits is not
    // erased: that would take it from every store of the family.
    bool EraseFromStore();
    // Unlinks everything, then erases; children keep their records.
    bool Remove();
    // Removes the children first, depth first.
    void RemoveTree();
    // Removes every child's subtree; gives false.
    bool RemoveChildren() const;

    // ---- Store access for the object layer. ----

    void BeginCreate() const;
    void EndCreate() const;
    // The store derives from an object's store (a reference instance).
    bool HasReferencedStore() const;
    FbxObject* ReferencedOwner() const;
    int DerivedStoreCount() const;
    // Free the connection lists of the own link entry without telling the
    // other ends (every end is being destroyed at once), or its views.
    void DropLinkLists() const;
    void DestroyLinkViews() const;

    // ---- Animation. The evaluators, curve nodes and curves live above the
    // object layer: these are defined beside them, the evaluator's in the
    // scene library, the others in the animation library. ----

    // The evaluator of the owner's scene, or the manager's default evaluator
    // when the owner is in no scene; null without owner.
    FbxAnimEvaluator* OwnerEvaluator() const;
    // The owner evaluator's value record of this property at the time,
    // evaluated anew with `force`; null without an evaluator.
    FbxValueSlot* EvaluateAt(FbxTimeValue time, bool force = false) const;

    // Curve nodes and curves live in the animation library, beside them.

    // FbxAnimLayer::CreateCurveNode for this property; null without layer.
    FbxAnimCurveNode* AddAnimCurveNode(FbxAnimLayer* layer) const;
    // The curve node the owner evaluator finds for this property in the
    // layer, made when absent and `create` is set; null unless the property
    // is usable and owned and a layer is given.
    FbxAnimCurveNode* AnimCurveNodeIn(FbxAnimLayer* layer, bool create) const;
    // The first curve of the named channel of the named (sub-)node of this
    // property's curve node in the layer; nodes and curve made when asked.
    FbxAnimCurve* AnimCurveFor(FbxAnimLayer* layer, const char* nodeName,
                               const char* channelName, bool create) const;
    // AnimCurveFor with this property's own name as the curve's node name.
    FbxAnimCurve* ChannelCurve(FbxAnimLayer* layer, const char* channelName, bool create) const;
    // The layer is the owner when it is a layer, else the first layer of the
    // scene's active stack (or of its first stack).
    FbxAnimCurveNode* AnimCurveNodeInCurrentLayer(bool create) const;
    // With a null stack the scene's first stack; the layer is the owner when
    // it is a layer, else the stack's first layer.
    FbxAnimCurveNode* AnimCurveNodeInStack(FbxAnimStack* stack, bool create) const;
    // Whether the curve node in the layer (null: the current layer, nothing
    // made) has a curve with keys.
    bool IsAnimatedIn(FbxAnimLayer* layer) const;

private:
    template <typename T>
    T ReadAs(std::int32_t kind) const;
    bool WriteAs(const void* value, std::int32_t kind) const;
    bool Notify(int eventType) const;

    FbxPropertyStore* store_ = nullptr;
    std::int32_t id_ = -1;
};

}  // namespace rezida
