// Builds a libxml2 document element by element and saves it to a file.
#pragma once

#include <libxml/tree.h>

#include "foundation/containers/dyn_array.h"

namespace rezida {

// Every step returns the ok flag after it. The first step that fails clears
// the flag for good: later steps do nothing and the document is never saved.
class FbxXmlWriter {
public:
    // A builder with a new document (version "1.0"), no root and no open
    // element; null when the builder cannot be allocated. A builder whose
    // document could not be made exists but is not ok.
    static FbxXmlWriter* Create();
    // Frees the document and the builder; nothing for null.
    static void Destroy(FbxXmlWriter* writer);

    FbxXmlWriter();
    ~FbxXmlWriter();
    FbxXmlWriter(const FbxXmlWriter&) = delete;
    FbxXmlWriter& operator=(const FbxXmlWriter&) = delete;

    // Adds an element without content and opens it: it receives the children
    // and attributes that follow until EndElement.
    bool BeginElement(const char* name);
    // Adds an element whose content is the text (escaped as the document
    // needs); the open element stays the same.
    bool TextElement(const char* name, const char* text);
    // Closes the open element; with none open the builder fails.
    bool EndElement();
    // Sets an attribute of the open element; with none open the builder fails.
    bool SetAttribute(const char* name, const char* value);
    // Adds a text node to the open element; with none open the builder fails.
    bool AddText(const char* text);
    // Makes the node the document's root when there is none yet.
    bool SetRoot(xmlNode* node);

    bool IsOk() const { return ok_; }
    xmlDoc* Document() const { return document_; }

    // Saves the document in UTF-8 with indentation. False when a step failed
    // or there is no root (nothing is written then), or when the file could
    // not be written completely.
    [[nodiscard]] bool SaveFile(const char* path);

private:
    bool AddElement(const char* name, const char* text, bool open);
    xmlNode* OpenElement() const { return open_.IsEmpty() ? nullptr : open_.Last(); }

    xmlDoc* document_;
    xmlNode* root_ = nullptr;
    FbxDynArray<xmlNode*> open_;
    bool ok_;
};

}  // namespace rezida
