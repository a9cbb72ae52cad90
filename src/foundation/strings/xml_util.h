// Reading helpers over libxml2 documents and element nodes. Nodes, documents
// and attribute values are libxml2's own; these helpers add the library's
// conventions: defaults for absent attributes, the boolean words, the error
// text, and a parser that never reaches beyond the text it is given.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "foundation/strings/char_string.h"
#include "platform/printf_format.h"

namespace rezida {

class FbxXmlUtil {
public:
    // The callback of Walk: true to walk the node's children too.
    using WalkCallback = bool (*)(xmlNode* node, void* userData);

    // Parses a file (through the given context when there is one) and
    // returns the root element of the new document, which the caller frees
    // with FreeDocumentOf. On failure writes "Error: Cannot read file <path>"
    // to standard output and returns null.
    //
    // XML from files is untrusted, so whatever the options ask, the parser
    // loads no DTD and no external entity, substitutes no entity, touches no
    // network and keeps libxml2's depth and size limits: only the bytes of
    // this file are read. A caller's context loses its loading options too.
    static xmlNode* ReadFileRoot(const char* path, int options, xmlParserCtxt* context);
    // The same without the message, for readers to which a missing or
    // damaged file is an ordinary case (translation files, for one).
    static xmlNode* ReadFileRootQuietly(const char* path, int options, xmlParserCtxt* context);
    // The same over an in-memory text; null without any message.
    static xmlNode* ReadTextRoot(const char* text, int options, xmlParserCtxt* context);

    static void FreeDocument(xmlDoc* document);
    // Frees the document that owns the node; nothing for null.
    static void FreeDocumentOf(xmlNode* node);

    // Depth first, a node before its children, children in document order;
    // a false return skips that node's children only. The children of an
    // entity reference belong to the entity's declaration and are not
    // walked: a few nested references would otherwise multiply the walk.
    static void Walk(xmlNode* node, WalkCallback callback, void* userData);

    // Byte-wise comparison of the node's name.
    static bool NameIs(const xmlNode* node, const char* name);
    // The first child element with that name, or null.
    static xmlNode* FirstChildNamed(xmlNode* node, const char* name);
    // The node itself when it is an element with that name, else its first
    // such child element, or null.
    static xmlNode* SelfOrChildNamed(xmlNode* node, const char* name);

    // The text content of the node and its descendants; empty for null.
    static FbxCharString NodeText(xmlNode* node);

    static bool HasAttribute(xmlNode* node, const char* name);
    // The attribute's value; when it is absent, the default (empty for null).
    static FbxCharString AttributeText(xmlNode* node, const char* name,
                                       const char* defaultText);
    // The value read as "%d" reads it (values beyond the int range saturate);
    // the default when absent or not a number.
    static int AttributeInt(xmlNode* node, const char* name, int defaultValue);
    // The value read as "%f" reads it, with a '.' decimal point whatever the
    // process locale; the default when absent or not a number.
    static float AttributeFloat(xmlNode* node, const char* name, float defaultValue);
    // "true", "on", "yes", "enabled" and "false", "off", "no", "disabled", in
    // any case; the default for any other value or when absent.
    static bool AttributeBool(xmlNode* node, const char* name, bool defaultValue);
    // Adds or replaces the attribute; true on success.
    static bool SetAttribute(xmlNode* node, const char* name, const char* value);

    // Writes "Error: ", the formatted text and a line feed to standard output.
    static void ReportError(const char* format, ...) REZIDA_PRINTF_FORMAT(1, 2);

    // Releases libxml2's process-wide parser state. Called by the last
    // object manager destroyed; a later parse sets the state up again.
    static void ReleaseParserGlobals();
};

}  // namespace rezida
