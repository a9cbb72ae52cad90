/*
 * Builds an XML document in memory and writes it out on request. New elements hang under the
 * innermost entry of open_, the stack of elements begun and not yet ended. The first element
 * added, or a node given to SetRoot, becomes the root. The building steps share ok_: they test it
 * on entry and clear it on failure, and SaveFile opens no file once it is cleared. Attached nodes
 * belong to document_ and are freed with it.
 */
#include "foundation/strings/xml_writer.h"

#include <libxml/encoding.h>
#include <libxml/globals.h>
#include <libxml/xmlIO.h>

#include "foundation/memory/memory_hooks.h"
#include "platform/file.h"

namespace rezida {

namespace {

const xmlChar* Chars(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// The document goes out through our own file layer (UTF-8 paths on every
// system); libxml2's own output would also take a URL for a path.
int WriteFile(void* file, const char* bytes, int count) {
    if (count <= 0) return 0;
    const std::size_t written =
        static_cast<platform::File*>(file)->Write(bytes, static_cast<std::size_t>(count));
    // A short write counts as a failure: -1 makes libxml2 record an error on the output, so the
    // save does not report success.
    return written == static_cast<std::size_t>(count) ? count : -1;
}

}  // namespace

FbxXmlWriter* FbxXmlWriter::Create() { return FbxNew<FbxXmlWriter>(); }

void FbxXmlWriter::Destroy(FbxXmlWriter* writer) { FbxDelete(writer); }

// ok_ may read document_ here because the class declares document_ first, and members are
// initialized in that order.
FbxXmlWriter::FbxXmlWriter() : document_(xmlNewDoc(Chars("1.0"))), ok_(document_ != nullptr) {}

FbxXmlWriter::~FbxXmlWriter() {
    if (document_ != nullptr) xmlFreeDoc(document_);
}

bool FbxXmlWriter::AddElement(const char* name, const char* text, bool open) {
    if (!ok_) return false;
    xmlChar* escaped = nullptr;
    if (text != nullptr) {
        // xmlNewDocNode reads its content as markup, where a bare & would start an entity
        // reference. Escaping turns "a&b" into "a&amp;b", which the node stores as the original
        // text.
        escaped = xmlEncodeEntitiesReentrant(document_, Chars(text));
        if (escaped == nullptr) return ok_ = false;
    }
    xmlNode* node = name != nullptr ? xmlNewDocNode(document_, nullptr, Chars(name), escaped)
                                    : nullptr;
    if (escaped != nullptr) xmlFree(escaped);
    if (node == nullptr) return ok_ = false;

    bool attached;
    if (root_ == nullptr) {
        // The call returns the previous root, not a status, so success is checked by reading the
        // root back.
        xmlDocSetRootElement(document_, node);
        attached = xmlDocGetRootElement(document_) == node;
        if (attached) root_ = node;
    } else {
        // With no element open, new elements go under the root.
        xmlNode* parent = open_.IsEmpty() ? root_ : OpenElement();
        attached = xmlAddChild(parent, node) != nullptr;
    }
    if (!attached) {
        xmlFreeNode(node);  // the document does not own it
        return ok_ = false;
    }
    // The node is already in the tree, so when the stack cannot grow only the flag is cleared;
    // freeing the node here would free it twice.
    if (open && !open_.Append(node)) ok_ = false;
    return ok_;
}

bool FbxXmlWriter::BeginElement(const char* name) { return AddElement(name, nullptr, true); }

bool FbxXmlWriter::TextElement(const char* name, const char* text) {
    return AddElement(name, text, false);
}

bool FbxXmlWriter::EndElement() {
    if (!ok_) return false;
    if (open_.IsEmpty()) return ok_ = false;
    open_.RemoveLast();
    return ok_;
}

bool FbxXmlWriter::SetAttribute(const char* name, const char* value) {
    if (!ok_) return false;
    xmlNode* element = OpenElement();
    if (element == nullptr || name == nullptr) return ok_ = false;
    ok_ = xmlSetProp(element, Chars(name), Chars(value)) != nullptr;
    return ok_;
}

bool FbxXmlWriter::AddText(const char* text) {
    if (!ok_) return false;
    xmlNode* element = OpenElement();
    if (element == nullptr) return ok_ = false;
    // This call takes the text as it is, so escaping it first would escape it twice.
    xmlNode* node = xmlNewDocText(document_, Chars(text));
    if (node == nullptr) return ok_ = false;
    // Next to another text node the new one is merged into it and freed.
    if (xmlAddChild(element, node) == nullptr) {
        xmlFreeNode(node);
        ok_ = false;
    }
    return ok_;
}

bool FbxXmlWriter::SetRoot(xmlNode* node) {
    if (!ok_) return false;
    // With a root already set, or a null node, nothing changes and ownership of the node stays
    // with the caller.
    if (root_ == nullptr && node != nullptr) {
        xmlDocSetRootElement(document_, node);
        ok_ = xmlDocGetRootElement(document_) == node;
        if (ok_) root_ = node;
    }
    return ok_;
}

bool FbxXmlWriter::SaveFile(const char* path) {
    if (!ok_ || root_ == nullptr || path == nullptr) return false;
    xmlCharEncodingHandler* utf8 = xmlFindCharEncodingHandler("utf-8");
    if (utf8 == nullptr) return false;
    platform::File file;
    if (!file.Open(path, platform::FileAccess::Write)) return false;
    // No close callback is passed, because the file is a local object that is closed below.
    xmlOutputBuffer* output = xmlOutputBufferCreateIO(WriteFile, nullptr, &file, utf8);
    if (output == nullptr) {
        (void)file.Close();
        return false;
    }
    // The indentation switch is libxml2's global state, so the earlier value is put back after the
    // save.
    const int indentBefore = xmlIndentTreeOutput;
    xmlIndentTreeOutput = 1;
    // Writes, flushes and frees the output buffer.
    const int written = xmlSaveFormatFileTo(output, document_, "utf-8", 1);
    xmlIndentTreeOutput = indentBefore;
    const bool closed = file.Close();
    return written > 0 && closed;
}

}  // namespace rezida
