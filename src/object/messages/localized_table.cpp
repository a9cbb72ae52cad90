/*
 * Turns an XLIFF document into a sorted table of translations and back. A load walks the parsed
 * tree with one visitor, which remembers the last id and source text and adds an entry when it
 * meets a fitting target element. Every text an entry uses is copied into the pool first, and
 * entries hold bare pointers to those copies. A lookup compares bytes and falls back to the
 * caller's own text when it finds nothing.
 */
#include "object/messages/localized_table.h"

#include <cstring>
#include <new>

#include <libxml/tree.h>

#include "foundation/files/file_system.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/xml_util.h"
#include "foundation/strings/xml_writer.h"

namespace rezida {

namespace {

// The value of the attribute "xml:lang" (an attribute of the XML namespace,
// which a plain attribute lookup does not find); empty when it is absent.
FbxCharString LanguageAttribute(xmlNode* node) {
    FbxCharString text;
    xmlChar* value = xmlGetNsProp(node, reinterpret_cast<const xmlChar*>("lang"), XML_XML_NAMESPACE);
    if (value != nullptr) {
        // libxml2 hands back an allocated copy of the value, so the text is taken over first and
        // the copy then freed.
        text.AssignText(reinterpret_cast<const char*>(value));
        xmlFree(value);
    }
    return text;
}

// The content of the node's first child when that child is a text node.
const char* FirstChildText(const xmlNode* node) {
    const xmlNode* child = node->children;
    // Only a leading text node counts: "Hello <g>x</g>" gives "Hello ", while an element that is
    // empty or starts with a child element gives null.
    if (child == nullptr || child->type != XML_TEXT_NODE || child->content == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(child->content);
}

// What the walk over a file carries from one unit to the next. The source
// text is not reset by a new unit: it changes only at a source element.
struct XliffWalk {
    FbxLocalizedTable* table;
    FbxCharString id;
    FbxCharString source;
};

bool VisitXliffNode(xmlNode* node, void* userData) {
    auto& walk = *static_cast<XliffWalk*>(userData);
    if (node->type != XML_ELEMENT_NODE) return true;
    if (FbxXmlUtil::NameIs(node, "file")) {
        // The source language has to be "en" itself; "en-US" is refused.
        if (!FbxXmlUtil::AttributeText(node, "source-language", nullptr).EqualsText("en")) {
            return false;
        }
        const FbxCharString target = FbxXmlUtil::AttributeText(node, "target-language", nullptr);
        // A file that names no target language is accepted here, and the xml:lang of each target
        // element then decides.
        return target.IsBlank() || target.EqualsText(walk.table->Language());
    }
    if (FbxXmlUtil::NameIs(node, "trans-unit")) {
        walk.id = FbxXmlUtil::AttributeText(node, "id", nullptr);
    } else if (FbxXmlUtil::NameIs(node, "source")) {
        const FbxCharString language = LanguageAttribute(node);
        if (!language.IsBlank() && !language.EqualsText("en")) {
            // Dropping the text keeps a foreign source from becoming a key: a target that follows
            // in a unit without an id is then skipped.
            walk.source.Release();
        } else if (const char* text = FirstChildText(node)) {
            walk.source.AssignText(text);
        }
    } else if (FbxXmlUtil::NameIs(node, "target")) {
        if (walk.id.IsBlank() && walk.source.IsBlank()) return true;
        const FbxCharString language = LanguageAttribute(node);
        // In a table for "fr", a target marked "de" is passed over, while an unmarked one is taken
        // on the strength of the file element.
        if (language.IsBlank() || language.EqualsText(walk.table->Language())) {
            if (const char* text = FirstChildText(node)) {
                walk.table->AddEntry(walk.id.Text(), walk.source.Text(), text);
            }
        }
    }
    return true;
}

}  // namespace

int FbxLocalizedTable::PooledOrder::operator()(const char* a, const char* b) const noexcept {
    // strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1. The order is by
    // bytes: "B" comes before "a".
    const int order = std::strcmp(a, b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

FbxLocalizedTable* FbxLocalizedTable::Create(const char* language) {
    auto* table = FbxNew<FbxLocalizedTable>();
    if (table == nullptr) return nullptr;
    if (!table->language_.AssignText(language)) {
        Destroy(table);
        return nullptr;
    }
    return table;
}

void FbxLocalizedTable::Destroy(FbxLocalizedTable* table) { FbxDelete(table); }

FbxLocalizedTable* FbxLocalizedTable::Load(const char* language, const char* path) {
    FbxLocalizedTable* table = Create(language);
    if (table != nullptr && !table->ReadXliff(path)) {
        Destroy(table);
        return nullptr;
    }
    return table;
}

bool FbxLocalizedTable::ReadXliff(const char* path) {
    if (path == nullptr || !FbxFileSystem::Exists(path)) return false;
    // Quietly: a file that cannot be read simply gives no translations, and
    // nothing is written about it.
    xmlNode* root = FbxXmlUtil::ReadFileRootQuietly(path, 0, nullptr);
    if (root == nullptr) return false;
    XliffWalk walk{this, {}, {}};
    FbxXmlUtil::Walk(root, &VisitXliffNode, &walk);
    // The document can go now because AddEntry pooled its own copy of each text; no entry points
    // into the tree.
    FbxXmlUtil::FreeDocumentOf(root);
    return true;
}

bool FbxLocalizedTable::WriteXliff(const char* path) const {
    FbxXmlWriter* writer = FbxXmlWriter::Create();
    if (writer == nullptr) return false;
    writer->BeginElement("xliff");
    writer->SetAttribute("version", "1.2");
    writer->SetAttribute("xmlns", "urn:oasis:names:tc:xliff:document:1.2");
    writer->BeginElement("file");
    // These two attributes are what VisitXliffNode checks, so a table of the same language accepts
    // the file when reading it back.
    writer->SetAttribute("source-language", "en");
    writer->SetAttribute("target-language", language_.Text());
    writer->SetAttribute("datatype", "FBX");
    writer->BeginElement("body");
    for (const auto& node : entries_) {
        const Entry& entry = node.Value();
        writer->BeginElement("trans-unit");
        // An entry added without an id has its source as key, and that is written as the id:
        // source "Open" gives id "Open", which leads to the same key on reading.
        if (entry.key[0] != '\0') writer->SetAttribute("id", entry.key);
        if (entry.source[0] != '\0') writer->TextElement("source", entry.source);
        writer->TextElement("target", entry.target);
        writer->EndElement();
    }
    writer->EndElement();
    writer->EndElement();
    writer->EndElement();
    const bool saved = writer->SaveFile(path);
    FbxXmlWriter::Destroy(writer);
    return saved;
}

const char* FbxLocalizedTable::Pool(const char* text) {
    // A text already pooled yields its existing node. Entries rely on these pointers, so nothing
    // may be erased from the pool while they exist.
    const auto result = pool_.FindOrInsert(text);
    return result.node != nullptr ? result.node->Key().Text() : nullptr;
}

bool FbxLocalizedTable::AddEntry(const char* id, const char* source, const char* target) {
    if (target == nullptr) return false;
    const bool hasId = id != nullptr && id[0] != '\0';
    const bool hasSource = source != nullptr && source[0] != '\0';
    if (!hasId && !hasSource) return true;
    // Pooling comes before the map is touched: if memory runs out on the way, the entries are as
    // they were and at most an unused text stays in the pool.
    Entry entry{"", "", Pool(target)};
    if (entry.target == nullptr) return false;
    if (hasSource && (entry.source = Pool(source)) == nullptr) return false;
    // With id "T1" and source "Open" the key is "T1"; without an id, key and source are the same
    // pointer to "Open".
    entry.key = hasId ? Pool(id) : entry.source;
    if (entry.key == nullptr) return false;
    const auto result = entries_.FindOrInsert(entry.key, entry);
    if (result.node == nullptr) return false;
    // An existing key keeps its old value in FindOrInsert, so the new entry is written over it.
    // The map's key still fits, since equal texts share one pooled copy.
    if (!result.inserted) result.node->Value() = entry;
    return true;
}

const char* FbxLocalizedTable::Translate(const char* id, const char* defaultText) const {
    if (id != nullptr && id[0] != '\0') {
        // The caller's pointer need not come from the pool, because the order compares the
        // characters and not the addresses.
        if (const auto* node = entries_.Find(id)) return node->Value().target;
    }
    return defaultText != nullptr ? defaultText : id;
}

bool FbxLocalizedTable::HasText(const char* id) const {
    return id != nullptr && id[0] != '\0' && entries_.Find(id) != nullptr;
}

bool FbxLocalizedTable::EntryAt(int index, const char** key, const char** source,
                                const char** target) const {
    if (index < 0 || index >= entries_.Count()) return false;
    auto node = entries_.begin();
    // The map is walked from its first entry, so reaching index 3 takes three steps.
    for (int i = 0; i < index; ++i) ++node;
    const Entry& entry = node->Value();
    if (key != nullptr) *key = entry.key;
    if (source != nullptr) *source = entry.source;
    if (target != nullptr) *target = entry.target;
    return true;
}

}  // namespace rezida
