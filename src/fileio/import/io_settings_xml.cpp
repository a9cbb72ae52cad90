// The XML file form of the settings: one element per option, named like it,
// with flag attributes, the ENU label, the type and the value.
#include <libxml/parser.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fileio/import/io_settings.h"
#include "foundation/files/file_system.h"
#include "foundation/strings/xml_util.h"
#include "object/values/value_kind.h"
#include "platform/number_format.h"

namespace rezida {

namespace {

// This changes only the pointer type, not the bytes. libxml2 expects UTF-8, so the text passed in
// has to be UTF-8 already.
const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// A null name counts as blank, so a single test in the element helpers turns away both cases.
bool HasBlank(const char* name) { return name == nullptr || std::strchr(name, ' ') != nullptr; }

// Produces the text ReadOptionElement compares with: exactly "1" sets a flag there, and any other
// text clears it.
const char* FlagText(const FbxPropertyRef& option, std::uint32_t bit) {
    return option.TestFlag(bit) ? "1" : "0";
}

// Leading blanks, a sign and digits; the rest is ignored, and a text without
// digits reads as 0. Values beyond the int range saturate.
int ParseInteger(const char* text) {
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    // Where long has 64 bits these two tests do the clamping; where it has 32, strtol itself
    // already stops at the limit. "3000000000" gives 2147483647 either way.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double ParseReal(const char* text) { return platform::ParseDouble(text, nullptr); }

// The attributes an option element may carry, fetched once.
struct OptionAttributes {
    // A missing attribute leaves its present entry false and its text as constructed, which lets
    // the reader tell it from an attribute that is there but empty.
    explicit OptionAttributes(xmlNode* node) {
        for (int i = 0; i < kCount; ++i) {
            present[i] = FbxIOSettings::AttributeText(node, kNames[i], text[i]);
        }
    }
    // The enumerators index kNames, present and text alike. A new one needs its name at the same
    // position in kNames and has to stay before kCount, which sizes the arrays.
    enum : int { kDt, kUig, kUibg, kUid, kUih, kV, kMin, kMax, kUix, kUip, kCount };
    static constexpr const char* kNames[kCount] = {"dt", "UIG", "UIBG", "UID", "UIH",
                                                   "v",  "min", "max",  "UIX", "UIP"};
    bool present[kCount] = {};
    FbxCharString text[kCount];
};

}  // namespace

// ---- Element helpers ----

xmlNode* FbxIOSettings::FindChildElement(xmlNode* element, const char* name) {
    if (element == nullptr || HasBlank(name)) return nullptr;
    // Searches direct children, not deeper levels, and the first match in document order wins.
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (child->name != nullptr && std::strcmp(reinterpret_cast<const char*>(child->name), name) == 0) {
            return child;
        }
    }
    return nullptr;
}

xmlNode* FbxIOSettings::AddChildElement(xmlNode* element, const char* name, const char* text) {
    if (element == nullptr || HasBlank(name)) return nullptr;
    // With a null namespace the child inherits that of its parent, and a null text gives an empty
    // element. The new node belongs to the tree, so the caller must not free it separately.
    return xmlNewChild(element, nullptr, X(name), text != nullptr ? X(text) : nullptr);
}

xmlAttr* FbxIOSettings::AddAttribute(xmlNode* element, const char* name, const char* value) {
    if (element == nullptr || HasBlank(name)) return nullptr;
    // xmlNewProp appends without looking for an attribute of the same name, so a name is to be
    // added once per element.
    return xmlNewProp(element, X(name), value != nullptr ? X(value) : nullptr);
}

bool FbxIOSettings::AttributeText(xmlNode* element, const char* name, FbxCharString& text) {
    if (element == nullptr || HasBlank(name)) return false;
    // xmlGetProp returns an allocated string, which has to be released with xmlFree once text has
    // taken its content. If the attribute is missing, text keeps what it held before.
    xmlChar* value = xmlGetProp(element, X(name));
    if (value == nullptr) return false;
    text = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return true;
}

bool FbxIOSettings::ElementText(xmlNode* element, FbxCharString& text) {
    // Only the first child node counts: an element holding x, then a child element, then y yields
    // x, and one that begins with a child element yields false.
    if (element == nullptr || element->children == nullptr ||
        element->children->type != XML_TEXT_NODE) {
        return false;
    }
    text = reinterpret_cast<const char*>(element->children->content);
    return true;
}

// ---- Writing ----

bool FbxIOSettings::WriteXmlFile(const char* fileName) {
    return SaveTree(fileName, RootProperty());
}

bool FbxIOSettings::WriteXmlFileAt(const char* fileName, const char* path) {
    const FbxPropertyRef start = OptionAt(path);
    // An unusable start returns before SaveTree runs, so no file is created or overwritten for an
    // unknown path.
    return start.IsUsable() && SaveTree(fileName, start);
}

bool FbxIOSettings::WriteXmlToDocuments(const char* folderPart, const char* filePart,
                                        const char* path) {
    const FbxPropertyRef start = OptionAt(path);
    if (!start.IsUsable()) return false;
    // ReadXmlFromDocuments joins the same parts in the same way. The two have to change together,
    // or a saved file is not found again.
    const FbxCharString file =
        DocumentsFolder().ConcatText(folderPart).ConcatText("//").ConcatText(filePart);
    return SaveTree(file.Text(), start);
}

bool FbxIOSettings::SaveTree(const char* fileName, const FbxPropertyRef& start) {
    if (fileName == nullptr) return false;
    xmlDoc* document = xmlNewDoc(X("1.0"));
    if (document == nullptr) return false;
    // The null parent makes the element of start the document's root. The document then owns the
    // whole tree, and xmlFreeDoc below releases it in one go.
    WriteOptionElements(start, nullptr, document);
    const int written = xmlSaveFormatFileEnc(fileName, document, "utf-8", 1);
    xmlFreeDoc(document);
    // xmlSaveFormatFileEnc returns the number of bytes written, or -1 on failure.
    return written != -1;
}

void FbxIOSettings::WriteOptionElements(const FbxPropertyRef& option, xmlNode* parent,
                                        xmlDoc* document) {
    // Returning here drops the option with everything below it, so the children of a kNotSaved
    // option are left out even if they do not carry the flag themselves.
    if (!option.IsUsable() || option.TestFlag(kNotSaved)) return;
    xmlNode* element = MakeOptionElement(option);
    if (element == nullptr) return;
    if (parent != nullptr) {
        // When xmlAddChild fails it has not taken ownership, so the element is freed here. Its
        // descendants are not built yet, because the element is attached before the loop below.
        if (xmlAddChild(parent, element) == nullptr) {
            xmlFreeNode(element);
            return;
        }
    } else {
        // The replaced root comes back unlinked from the document, where xmlFreeDoc would no
        // longer reach it. In a new document there is none and the result is null.
        xmlNode* previous = xmlDocSetRootElement(document, element);
        if (previous != nullptr) xmlFreeNode(previous);
    }
    for (FbxPropertyRef child = option.FirstChild(); child.IsUsable();
         child = child.NextSibling()) {
        WriteOptionElements(child, element, document);
    }
}

xmlNode* FbxIOSettings::MakeOptionElement(const FbxPropertyRef& option) {
    const FbxCharString name = option.NameCopy();
    xmlNode* element = xmlNewNode(nullptr, X(name.Text()));
    if (element == nullptr) return nullptr;
    const FbxValueType type = option.ValueTypeOf();
    const bool group = option.TestFlag(kGroup);

    xmlNewProp(element, X("UIH"), X(FlagText(option, kHidden)));
    xmlNewProp(element, X("UID"), X(FlagText(option, kDisabled)));
    xmlNewProp(element, X("UIG"), X(FlagText(option, kGroup)));
    // A flag whose attribute is left out stays as it is on reading, whereas "0" would clear it.
    // That is why UIBG, UIX and UIP depend on the kind of option.
    if (type == TypeNamed("Bool")) xmlNewProp(element, X("UIBG"), X(FlagText(option, kBoolGroup)));
    if (group || option.TestFlag(kBoolGroup)) {
        xmlNewProp(element, X("UIX"), X(FlagText(option, kStoredSaved)));
    }
    if (group) xmlNewProp(element, X("UIP"), X(FlagText(option, kStoredSavedAlt)));
    xmlNewProp(element, X("lbENU"), X(option.LabelOrName(true)));
    // Groups end here without dt or v, and the reader stores no value for an element that has no
    // v.
    if (group) return element;

    xmlNewProp(element, X("dt"), X(type.NameText()));
    // The branches below share this buffer. xmlNewProp copies the text, so it can be filled again
    // for the next attribute.
    char text[100];
    // An int passes through the double parameter unchanged, since a double holds every 32-bit
    // integer exactly. A maximum of 7.9 comes out as "7" on an Integer option but keeps its
    // fraction on a Number option.
    auto number = [&](const char* attribute, double value, bool integer) {
        if (integer) {
            platform::FormatInt(static_cast<int>(value), text, sizeof text);
        } else {
            platform::FormatGeneral(value, text, sizeof text);
        }
        xmlNewProp(element, X(attribute), X(text));
    };
    if (type == TypeNamed("Bool")) {
        xmlNewProp(element, X("v"), X(option.GetBool() ? "1" : "0"));
    } else if (type == TypeNamed("Integer") || type == TypeNamed("Number")) {
        const bool integer = type == TypeNamed("Integer");
        number("v", integer ? option.GetInteger() : option.GetDouble(), integer);
        // Limits of an integer option are written truncated toward zero.
        if (option.HasMinimum()) number("min", option.Minimum(), integer);
        if (option.HasMaximum()) number("max", option.Maximum(), integer);
    } else if (type == TypeNamed("Time")) {
        option.GetTime().ToText(text, sizeof text, 5, 0, 0);
        xmlNewProp(element, X("v"), X(text));
    } else if (type == TypeNamed("KString") || type == TypeNamed("Warning")) {
        xmlNewProp(element, X("v"), X(option.GetString().Text()));
    } else if (type == TypeNamed("Enum") || type == TypeNamed("Alias")) {
        const int selected = option.GetInteger();
        // A negative index means nothing is selected: enumSelected and v are both left out, while
        // the items are still listed.
        if (selected >= 0) {
            const char* item = option.EnumValue(selected);
            xmlNewProp(element, X("enumSelected"), X(item != nullptr ? item : ""));
            platform::FormatInt(selected, text, sizeof text);
            xmlNewProp(element, X("v"), X(text));
        }
        for (int i = 0, count = option.EnumCount(); i < count; ++i) {
            char attribute[32];
            // The numbers run from 0 without gaps, and a null item is written as empty text. The
            // reader stops at the first missing number, so a skipped item would cut off those
            // after it.
            platform::FormatText(attribute, sizeof attribute, "enumItem_%d", i);
            const char* item = option.EnumValue(i);
            xmlNewProp(element, X(attribute), X(item != nullptr ? item : ""));
        }
    }
    return element;
}

// ---- Reading ----

bool FbxIOSettings::ReadXmlFromDocuments(const char* folderPart, const char* filePart) {
    const FbxCharString file =
        DocumentsFolder().ConcatText(folderPart).ConcatText("//").ConcatText(filePart);
    return ReadXmlFile(file.Text());
}

bool FbxIOSettings::ReadXmlFile(const char* fileName) {
    if (fileName == nullptr || !FbxFileSystem::Exists(fileName)) return false;
    // The file is outside input: the parser reads its bytes only (no DTD,
    // no entities, no network).
    xmlNode* root = FbxXmlUtil::ReadFileRootQuietly(fileName, 0, nullptr);
    if (root == nullptr) return false;
    const FbxPropertyRef option = OptionAt(reinterpret_cast<const char*>(root->name));
    if (option.IsUsable()) {
        FbxCharString label;
        FbxOptionLabels* labels = LabelsOf(option);
        if (labels != nullptr && AttributeText(root, "lbENU", label)) {
            labels->SetText(0, label.Text());
        }
        // The root supplies its label and its children; its own flag and value attributes are not
        // read.
        for (xmlNode* child = root->children; child != nullptr; child = child->next) {
            ReadOptionElement(child, option);
        }
    }
    // The nodes belong to the parsed document, so it can be freed only after the loop, and it has
    // to be freed when no option matched as well.
    FbxXmlUtil::FreeDocumentOf(root);
    // True means the file was parsed, even if its root names no usable option and nothing was
    // taken from it.
    return true;
}

void FbxIOSettings::ReadOptionElement(xmlNode* node, const FbxPropertyRef& parent) {
    // Passes over the text between elements, such as the line breaks and indentation of SaveTree's
    // formatted output.
    if (node->type != XML_ELEMENT_NODE) return;
    const FbxPropertyRef option =
        parent.ChildByName(reinterpret_cast<const char*>(node->name), true);
    // An element without a usable option is skipped together with its children.
    if (!option.IsUsable()) return;

    FbxCharString label;
    FbxOptionLabels* labels = LabelsOf(option);
    if (labels != nullptr && AttributeText(node, "lbENU", label)) {
        labels->SetText(0, label.Text());
    }

    using A = OptionAttributes;
    const A attributes(node);
    const FbxCharString& dt = attributes.text[A::kDt];
    // The file's dt, not the option's own type, decides how v is parsed. A missing or unlisted dt
    // is read as KString. Presets, Statistics and Units are recognised but match no branch below,
    // so their v is not stored. Alias is handled as Enum.
    const char* parseType = "KString";
    if (attributes.present[A::kDt]) {
        for (const char* known : {"Bool", "Number", "KString", "Integer", "Time", "Presets",
                                  "Statistics", "Units", "Warning"}) {
            if (dt.EqualsText(known)) parseType = known;
        }
        if (dt.EqualsText("Enum") || dt.EqualsText("Alias")) parseType = "Enum";
    }

    constexpr struct {
        int attribute;
        std::uint32_t bit;
    } kFlagAttributes[] = {{A::kUig, kGroup},   {A::kUibg, kBoolGroup},   {A::kUid, kDisabled},
                           {A::kUih, kHidden},  {A::kUix, kStoredSaved}, {A::kUip, kStoredSavedAlt}};
    for (const auto& flag : kFlagAttributes) {
        // An absent attribute leaves the flag alone, while UID="true" clears kDisabled because the
        // text is not "1".
        if (attributes.present[flag.attribute]) {
            option.ChangeFlag(flag.bit, attributes.text[flag.attribute].EqualsText("1"));
        }
    }

    // Limits and enum items are read inside this block too, so without v the option keeps its
    // value, its limits and its item list.
    if (attributes.present[A::kV]) {
        const char* v = attributes.text[A::kV].Text();
        const std::string_view type(parseType);
        // The parser is passed in so that limits are read like the value: "2.9" is stored as 2 for
        // Integer and as 2.9 for Number.
        auto limits = [&](auto parse) {
            if (attributes.present[A::kMin]) option.StoreMinimum(parse(attributes.text[A::kMin].Text()));
            if (attributes.present[A::kMax]) option.StoreMaximum(parse(attributes.text[A::kMax].Text()));
        };
        if (type == "KString" || type == "Warning") {
            const FbxCharString value(v);
            (void)option.WriteValue(&value, FbxValueKind::kKString, true);
        } else if (type == "Integer") {
            const int value = ParseInteger(v);
            (void)option.WriteValue(&value, FbxValueKind::kInteger, true);
            limits([](const char* text) { return static_cast<double>(ParseInteger(text)); });
        } else if (type == "Number") {
            const double value = ParseReal(v);
            (void)option.WriteValue(&value, FbxValueKind::kNumber, true);
            limits(ParseReal);
        } else if (type == "Bool") {
            // Only the exact text "1" is true; "true" reads as false.
            const bool value = std::strcmp(v, "1") == 0;
            (void)option.WriteValue(&value, FbxValueKind::kBool, true);
        } else if (type == "Time") {
            FbxTimeValue value;
            (void)value.FromText(v, 0, 0);
            (void)option.WriteValue(&value, FbxValueKind::kTime, true);
        } else if (type == "Enum") {
            FbxCharString item;
            // Adds the items the option lacks and keeps those it has, so an index from the file
            // may point to a different item in the merged list.
            for (int n = 0;; ++n) {
                char attribute[32];
                platform::FormatText(attribute, sizeof attribute, "enumItem_%d", n);
                if (!AttributeText(node, attribute, item)) break;
                if (!HasEnumText(option, item.Text())) (void)option.AddEnumValue(item.Text());
            }
            const int zero = 0;
            (void)option.WriteValue(&zero, FbxValueKind::kInteger, true);
            // The index from v replaces the 0 written above and stands unless enumSelected is
            // found below.
            const int value = ParseInteger(v);
            (void)option.WriteValue(&value, FbxValueKind::kInteger, true);
            FbxCharString selected;
            if (AttributeText(node, "enumSelected", selected)) {
                // The text outranks the index. With v "1" and enumSelected "High", a merged list
                // of High, Mid, Low would give Mid by index, but the text finds 0. A negative
                // result means no match and leaves the value from v.
                const int index = EnumIndexOf(option, selected.Text(), false);
                if (index >= 0) (void)option.WriteValue(&index, FbxValueKind::kInteger, true);
            }
        }
    }

    // Children are visited whether or not this element had a v, which is how groups pass their
    // contents on.
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        ReadOptionElement(child, option);
    }
}

}  // namespace rezida
