// The configuration of every import and export: a tree of named, typed
// options held as the properties of one settings object, addressed by paths
// whose levels are joined with "|" ("Import|AdvOptGrp|FileFormat|Fbx|Password").
// A new settings object holds the default import and export trees and the
// options of every registered reader and writer; the tree can be saved to and
// read back from an XML file.
#pragma once

#include <libxml/tree.h>

#include <cstdint>

#include "foundation/strings/char_string.h"
#include "foundation/time/time_value.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "object/values/value_type.h"

namespace rezida {

class FbxIOSettings;

// The default of an option row: none (the type's zero value stays), or a
// value of the type's kind.
struct FbxOptionDefault {
    enum Kind : int { kNone, kBool, kInt, kDouble, kText };
    Kind kind = kNone;
    bool boolean = false;
    int integer = 0;
    double real = 0.0;
    const char* text = nullptr;

    static constexpr FbxOptionDefault None() { return {}; }
    static constexpr FbxOptionDefault Bool(bool v) { return {kBool, v, 0, 0.0, nullptr}; }
    static constexpr FbxOptionDefault Int(int v) { return {kInt, false, v, 0.0, nullptr}; }
    static constexpr FbxOptionDefault Real(double v) { return {kDouble, false, 0, v, nullptr}; }
    static constexpr FbxOptionDefault Text(const char* v) { return {kText, false, 0, 0.0, v}; }
};

// One group or option of a default tree. Rows are made in table order, each
// below the option its parent path names (a row whose parent is missing is
// skipped); a null parent makes a first-level group. The flags hold the
// presentation bits: hidden, not saved and disabled decide how the row is
// created, any other bit is set afterwards.
struct FbxOptionRow {
    const char* parent;
    const char* name;
    const char* type;
    const char* label;
    FbxOptionDefault value;
    std::uint32_t flags = 0;
    bool group = false;
    // Null-terminated enum items, added after the value.
    const char* const* items = nullptr;
    // Limits, stored when `ranged` is set.
    bool ranged = false;
    double minimum = 0.0;
    double maximum = 0.0;
    // The path hashes (FbxOptionPathHash) of the parent and of the row
    // itself, when `hashed` is set (FbxHashedRow); else worked out as the
    // row is made.
    bool hashed = false;
    std::uint32_t parentHash = 0;
    std::uint32_t pathHash = 0;
};

// The hash under which the groups and options rows made are kept by path:
// FNV-1a over the path's levels joined with "|", continued from `hash`
// (kFbxOptionPathHashStart for a whole path).
inline constexpr std::uint32_t kFbxOptionPathHashStart = 2166136261u;
constexpr std::uint32_t FbxOptionPathHash(std::uint32_t hash, const char* text) {
    for (; *text != 0; ++text) hash = (hash ^ static_cast<unsigned char>(*text)) * 16777619u;
    return hash;
}

// The row with its path hashes worked out: a table of constant rows made
// with it is hashed once, as it is compiled.
constexpr FbxOptionRow FbxHashedRow(FbxOptionRow row) {
    row.hashed = true;
    if (row.parent == nullptr) {
        row.pathHash = FbxOptionPathHash(kFbxOptionPathHashStart, row.name);
    } else {
        row.parentHash = FbxOptionPathHash(kFbxOptionPathHashStart, row.parent);
        row.pathHash = FbxOptionPathHash(FbxOptionPathHash(row.parentHash, "|"), row.name);
    }
    return row;
}

// The languages of the option labels, by index: the codes are the items of
// the "UILIndex" options.
enum class FbxUiLanguage : int { kEnu = 0, kDeu, kFra, kJpn, kKor, kChs };
inline constexpr int kUiLanguageCount = 6;

// The label of an option in each user-interface language; only the first
// (ENU) is part of the XML form. The ENU text starts as the option's label
// (or name) when the record is attached: a text of the text pool, which
// outlives every option, so it is referred to rather than copied until a
// text of its own is set.
class FbxOptionLabels {
public:
    explicit FbxOptionLabels(const char* pooledEnu) noexcept : enu_(pooledEnu) {}
    ~FbxOptionLabels();
    FbxOptionLabels(const FbxOptionLabels&) = delete;
    FbxOptionLabels& operator=(const FbxOptionLabels&) = delete;

    // Empty for a language outside 0..5.
    const char* Text(int language) const noexcept;
    // Nothing when memory runs out for the record's texts.
    void SetText(int language, const char* text);

private:
    friend class FbxIOSettings;
    struct Texts {
        FbxCharString slot[kUiLanguageCount];
    };

    const char* enu_;  // pooled, until the ENU text of its own is set
    bool enuSet_ = false;
    // Made by the settings object in one of its blocks (not alone through
    // the memory hooks), freed with the block.
    bool inBlock_ = false;
    // Texts of the record's own, made when the first is set: the options of
    // a settings object mostly keep the ENU text they start with.
    Texts* texts_ = nullptr;
};

// The frame rate of motion files: used only by the readers and writers of
// motion-capture formats, which this program does not hold.
struct FbxMotionRateRecord {
    void Reset() {
        timeMode = 0;
        object = nullptr;
        direction = 0;
        settings = nullptr;
    }
    int timeMode = 0;
    FbxObject* object = nullptr;
    int direction = 0;  // 0 import, 1 export
    FbxIOSettings* settings = nullptr;
};

class FbxIOSettings : public FbxObject {
public:
    // Option flag bits (property flags).
    static constexpr std::uint32_t kNotSaved = 0x40;
    static constexpr std::uint32_t kDisabled = 0x8000;
    static constexpr std::uint32_t kGroup = 0x10000;
    static constexpr std::uint32_t kBoolGroup = 0x20000;
    static constexpr std::uint32_t kStoredSaved = 0x40000;
    static constexpr std::uint32_t kTopLevel = 0x80000;
    static constexpr std::uint32_t kStoredSavedAlt = 0x100000;
    static constexpr std::uint32_t kStoredOnly = 0x200000;
    static constexpr std::uint32_t kHidden = 0x400000;

    FbxIOSettings(FbxObjectManager* manager, const char* name);
    ~FbxIOSettings() override;
    FbxIOSettings(const FbxIOSettings&) = delete;
    FbxIOSettings& operator=(const FbxIOSettings&) = delete;

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxIOSettings* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxIOSettings* CreateIn(FbxObject* container, const char* name);

    // Every settings object owns its whole tree: the options are not
    // declarations shared through a class template (nor through a clone
    // source, whose values a clone copies), so changing an option's items or
    // labels in one object never reaches another.
    bool InitStorage(FbxObject* cloneSource) override;
    // The root becomes a hidden group; then the default import and export
    // trees and the options of every reader and writer of the manager.
    void BuildProperties(bool forceSet) override;
    // Releases every label record, then tears the object down.
    void TearDown(bool recursive) override;

    // ---- XML file form (libxml2). ----

    // False when the file does not exist, cannot be parsed or has no root
    // element. Reading never creates an option: elements that name none are
    // skipped with their subtrees.
    virtual bool ReadXmlFile(const char* fileName);
    // The whole tree without the options flagged not saved.
    virtual bool WriteXmlFile(const char* fileName);
    // The subtree of one option; false when the path is missing.
    bool WriteXmlFileAt(const char* fileName, const char* path);
    // The same in the user's documents folder: folder + folderPart + "//" +
    // filePart.
    bool ReadXmlFromDocuments(const char* folderPart, const char* filePart);
    bool WriteXmlToDocuments(const char* folderPart, const char* filePart, const char* path);

    // ---- Paths. ----

    // "IOSRoot" is the root; "IOSRoot|" in front of a path is dropped; the
    // rest is resolved level by level, each the child of exactly that name.
    // An unusable handle when a level is missing.
    FbxPropertyRef OptionAt(const char* path) const;
    static FbxPropertyRef OptionBelow(const FbxPropertyRef& property, const char* path);

    // ---- Typed access by path: a missing path (or a value that cannot be
    // converted to the kind asked for) reads the default and writes
    // nothing. ----

    bool GetBoolOption(const char* path, bool defaultValue) const;
    bool SetBoolOption(const char* path, bool value);
    int GetIntOption(const char* path, int defaultValue) const;
    bool SetIntOption(const char* path, int value);
    double GetDoubleOption(const char* path, double defaultValue) const;
    bool SetDoubleOption(const char* path, double value);
    FbxTimeValue GetTimeOption(const char* path, FbxTimeValue defaultValue) const;
    bool SetTimeOption(const char* path, FbxTimeValue value);
    FbxCharString GetStringOption(const char* path, const char* defaultText) const;
    void SetStringOption(const char* path, const char* text);
    // The selected index of an enum option, read and written as an int.
    int GetEnumOption(const char* path, int defaultValue) const;
    bool SetEnumOption(const char* path, int index);

    // ---- Enum items. ----

    // The selected item's text; the default when the path is missing or the
    // index is -1.
    FbxCharString GetEnumText(const char* path, const char* defaultText) const;
    // Selects the first item equal to the text ignoring case.
    void SelectEnumText(const char* path, const char* text);
    // Removes the first item equal to the text ignoring case; when it was
    // the selected one, the selection becomes 0.
    void RemoveEnumText(const char* path, const char* text);
    bool ClearEnumItems(const char* path);
    // The first item equal to the text byte for byte; -1 when none.
    int EnumIndexAt(const char* path, const char* text) const;
    static int EnumIndexOf(const FbxPropertyRef& option, const char* text, bool ignoreCase);
    static bool HasEnumText(const FbxPropertyRef& option, const char* text);

    // ---- Flags. ----

    bool SetOptionFlags(const char* path, std::uint32_t bits, bool value);
    static void SetOptionVisible(const FbxPropertyRef& option, bool recursive, bool visible);

    // ---- Creating groups and options. A name already used below the
    // parent gives that child, configured again. ----

    FbxPropertyRef AddRootGroup(const char* name, const FbxValueType& type, const char* label);
    FbxPropertyRef AddGroup(const FbxPropertyRef& parent, const char* name,
                            const FbxValueType& type, const char* label, bool visible = true,
                            bool savable = true, bool enabled = true);
    // `value` (or null) is of the value kind of the type.
    FbxPropertyRef AddOption(const FbxPropertyRef& parent, const char* name,
                             const FbxValueType& type, const char* label, const void* value,
                             bool visible = true, bool savable = true, bool enabled = true);
    FbxPropertyRef AddRangedOption(const FbxPropertyRef& parent, const char* name,
                                   const FbxValueType& type, const char* label, const void* value,
                                   const double* minimum, const double* maximum,
                                   bool visible = true, bool savable = true, bool enabled = true);

    // Makes every row in order (see FbxOptionRow).
    void AddRows(const FbxOptionRow* rows, int count);
    // As AddRows, for rows that outlive the settings object with their
    // texts, as constant tables do: the options they made are then found by
    // path through their rows.
    void AddConstantRows(const FbxOptionRow* rows, int count);

    // ---- Labels. ----

    static FbxOptionLabels* LabelsOf(const FbxPropertyRef& option);
    // Replaces the option's record with a new one whose ENU text is the
    // option's label, or its name when the label is empty.
    static void AttachLabels(const FbxPropertyRef& option);
    // The text of the current language, the ENU text when that is empty;
    // empty without a record.
    FbxCharString LabelText(const FbxPropertyRef& option) const;
    // The ENU text and the option's own label.
    static void SetLabelText(const FbxPropertyRef& option, const char* text);
    static void ReleaseLabels(const FbxPropertyRef& option);
    // The option and every option below it.
    static void ReleaseAllLabels(const FbxPropertyRef& option);

    int CurrentLanguage() const noexcept { return currentLanguage_; }
    // The descriptions of the three merge modes; null outside 0..2.
    static const char* MergeModeDescription(int index);
    static const char* LanguageCode(int index);

    FbxMotionRateRecord& ImportRate() noexcept { return importRate_; }
    FbxMotionRateRecord& ExportRate() noexcept { return exportRate_; }

    // ---- XML element helpers; a name containing a blank is refused. ----

    static xmlNode* FindChildElement(xmlNode* element, const char* name);
    static xmlNode* AddChildElement(xmlNode* element, const char* name, const char* text);
    static xmlAttr* AddAttribute(xmlNode* element, const char* name, const char* value);
    // False when the attribute is absent.
    static bool AttributeText(xmlNode* element, const char* name, FbxCharString& text);
    // False unless the element's first child is a text node.
    static bool ElementText(xmlNode* element, FbxCharString& text);

    // ---- The user's folders and machine keys (the platform layer). ----

    // Empty when the folder cannot be had.
    static FbxCharString DocumentsFolder();
    static bool RegistryKeyExists(const char* key);
    // The first language whose subkey of `key` exists; 0 when none does.
    static int LanguageFromRegistry(const char* key);

    // ---- The default trees (io_settings_defaults.cpp). ----

    static void FillDefaultOptions(FbxObjectManager* manager, FbxIOSettings& settings,
                                   bool import);

private:
    void WriteOptionElements(const FbxPropertyRef& option, xmlNode* parent, xmlDoc* document);
    xmlNode* MakeOptionElement(const FbxPropertyRef& option);
    void ReadOptionElement(xmlNode* node, const FbxPropertyRef& parent);
    bool SaveTree(const char* fileName, const FbxPropertyRef& start);
    FbxValueType TypeNamed(const char* name) const;

    // AttachLabels for an option of this object: the record is made in one
    // of the object's blocks. `fresh` tells that the option was just made,
    // so that it has no record yet.
    void AttachOwnLabels(const FbxPropertyRef& option, bool fresh);
    // Frees the blocks of label records; their records are released already.
    void FreeLabelBlocks() noexcept;
    // The group or option of a row, made below `parent` (null for a
    // first-level group). `known` tells that the parent may hold a child of
    // that name already; `made` is set when a new child was made.
    FbxPropertyRef AddRow(const FbxOptionRow& row, const FbxPropertyRef* parent,
                          const FbxValueType& type, std::int32_t kind, bool known, bool* made);
    // Makes or finds the child, sets its label, value (of `kind`, the kind of
    // the type), limits and flags. Without `known` the caller vouches that the
    // parent has no child of that name.
    FbxPropertyRef MakeChild(const FbxPropertyRef& parent, const char* name,
                             const FbxValueType& type, const char* label, const void* value,
                             std::int32_t kind, const double* minimum, const double* maximum,
                             std::uint32_t flags, bool known = true, bool* made = nullptr);

    // The groups and options made by the row tables of this object, by path.
    class MadeRows;
    // Starts a run of row tables on the object's table, made with the first
    // run; null when it cannot be made, and rows are then looked up by path.
    // `constantRows`: the run's rows outlive the object.
    MadeRows* StartRowRun(bool constantRows);
    void FreeMadeRows() noexcept;
    // `madeRows` may be null.
    void AddRowsTo(const FbxOptionRow* rows, int count, MadeRows* madeRows);
    // The option a row made at exactly that path, while it still stands
    // there; unusable otherwise (the path is then resolved level by level).
    FbxPropertyRef MadeOption(const char* path) const;

    struct LabelBlock;
    LabelBlock* labelBlocks_ = nullptr;
    MadeRows* madeRows_ = nullptr;
    int currentLanguage_ = 0;
    FbxMotionRateRecord importRate_;
    FbxMotionRateRecord exportRate_;
};

}  // namespace rezida
