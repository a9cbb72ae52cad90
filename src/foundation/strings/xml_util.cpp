#include "foundation/strings/xml_util.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "foundation/memory/memory_hooks.h"
#include "platform/file.h"
#include "platform/number_format.h"

namespace rezida {

namespace {

// Options that would make libxml2 read more than the given bytes (a DTD, an
// external entity, an XInclude) or lift its limits on depth and size. Taking
// them away (and adding "no network") is the whole defence: the entity
// loader is process-wide in libxml2 and belongs to the program, so it is
// never swapped.
constexpr int kRefusedOptions = XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR |
                                XML_PARSE_DTDVALID | XML_PARSE_XINCLUDE | XML_PARSE_HUGE;

int SafeOptions(int options) { return (options & ~kRefusedOptions) | XML_PARSE_NONET; }

// A parser context of our own when the caller gives none. A caller's context
// keeps the options of its earlier parses (libxml2 only ever adds to them),
// so the loading ones are taken back first.
class ContextHolder {
public:
    explicit ContextHolder(xmlParserCtxt* given)
        : context_(given != nullptr ? given : xmlNewParserCtxt()), owned_(given == nullptr) {
        if (context_ != nullptr) {
            context_->options &= ~kRefusedOptions;
            context_->replaceEntities = 0;
            context_->loadsubset = 0;
            context_->validate = 0;
        }
    }
    ~ContextHolder() {
        if (owned_ && context_ != nullptr) xmlFreeParserCtxt(context_);
    }
    ContextHolder(const ContextHolder&) = delete;
    ContextHolder& operator=(const ContextHolder&) = delete;
    xmlParserCtxt* Get() const { return context_; }

private:
    xmlParserCtxt* context_;
    bool owned_;
};

// The root element of a parsed document; a document without one is freed.
xmlNode* RootOf(xmlDoc* document) {
    if (document == nullptr) return nullptr;
    xmlNode* root = xmlDocGetRootElement(document);
    if (root == nullptr) xmlFreeDoc(document);
    return root;
}

// The file is read through our own file layer (UTF-8 paths on every system),
// so that libxml2's loader, which also understands URLs, never opens it.
// libxml2 owns the open file from the moment the input is made and closes it
// through CloseFile when it frees the input, on failure paths too.
int ReadFile(void* file, char* buffer, int count) {
    if (count <= 0) return 0;
    auto* source = static_cast<platform::File*>(file);
    const std::size_t read = source->Read(buffer, static_cast<std::size_t>(count));
    if (read == 0 && source->HasError()) return -1;
    return static_cast<int>(read);
}

int CloseFile(void* file) {
    FbxDelete(static_cast<platform::File*>(file));
    return 0;
}

// An attribute value as libxml2 hands it out, freed with libxml2's own free.
// A text libxml2 hands out, freed with xmlFree.
class OwnedXmlText {
public:
    explicit OwnedXmlText(xmlChar* value) : value_(value) {}
    // The attribute's value.
    OwnedXmlText(xmlNode* node, const char* name)
        : value_(node != nullptr && name != nullptr
                     ? xmlGetProp(node, reinterpret_cast<const xmlChar*>(name))
                     : nullptr) {}
    ~OwnedXmlText() {
        if (value_ != nullptr) xmlFree(value_);
    }
    OwnedXmlText(const OwnedXmlText&) = delete;
    OwnedXmlText& operator=(const OwnedXmlText&) = delete;

    // Null when the attribute is absent.
    const char* Text() const { return reinterpret_cast<const char*>(value_); }

private:
    xmlChar* value_;
};

// The root element of the file's document; null when the file cannot be
// opened or parsed.
xmlNode* ParseFile(const char* path, int options, xmlParserCtxt* context) {
    if (path == nullptr) return nullptr;
    ContextHolder parser(context);
    auto* file = FbxNew<platform::File>();
    if (file != nullptr && !file->Open(path, platform::FileAccess::Read)) {
        FbxDelete(file);
        file = nullptr;
    }
    if (parser.Get() == nullptr) {
        FbxDelete(file);
        return nullptr;
    }
    if (file == nullptr) return nullptr;
    return RootOf(
        xmlCtxtReadIO(parser.Get(), ReadFile, CloseFile, file, path, nullptr, SafeOptions(options)));
}

}  // namespace

xmlNode* FbxXmlUtil::ReadFileRoot(const char* path, int options, xmlParserCtxt* context) {
    xmlNode* root = ParseFile(path, options, context);
    if (root == nullptr) {
        std::fputs("Error: ", stdout);
        std::printf("Cannot read file %s", path != nullptr ? path : "(null)");
        std::fputs("\n", stdout);
    }
    return root;
}

xmlNode* FbxXmlUtil::ReadFileRootQuietly(const char* path, int options,
                                         xmlParserCtxt* context) {
    return ParseFile(path, options | XML_PARSE_NOERROR | XML_PARSE_NOWARNING, context);
}

xmlNode* FbxXmlUtil::ReadTextRoot(const char* text, int options, xmlParserCtxt* context) {
    if (text == nullptr) return nullptr;
    const std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(INT_MAX)) return nullptr;
    ContextHolder parser(context);
    if (parser.Get() == nullptr) return nullptr;
    return RootOf(xmlCtxtReadMemory(parser.Get(), text, static_cast<int>(length), nullptr,
                                    nullptr, SafeOptions(options)));
}

void FbxXmlUtil::FreeDocument(xmlDoc* document) {
    if (document != nullptr) xmlFreeDoc(document);
}

void FbxXmlUtil::FreeDocumentOf(xmlNode* node) {
    if (node != nullptr) FreeDocument(node->doc);
}

void FbxXmlUtil::Walk(xmlNode* node, WalkCallback callback, void* userData) {
    if (node == nullptr || callback == nullptr) return;
    // Iterative, over the parent links, so that the depth of a tree built in
    // memory cannot exhaust the stack.
    xmlNode* const start = node;
    for (;;) {
        const bool descend = callback(node, userData);
        if (descend && node->type != XML_ENTITY_REF_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        while (node != start && node->next == nullptr) node = node->parent;
        if (node == start) return;
        node = node->next;
    }
}

bool FbxXmlUtil::NameIs(const xmlNode* node, const char* name) {
    if (node == nullptr || node->name == nullptr || name == nullptr) return false;
    return std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

xmlNode* FbxXmlUtil::FirstChildNamed(xmlNode* node, const char* name) {
    if (node == nullptr) return nullptr;
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && NameIs(child, name)) return child;
    }
    return nullptr;
}

xmlNode* FbxXmlUtil::SelfOrChildNamed(xmlNode* node, const char* name) {
    if (node == nullptr) return nullptr;
    if (node->type == XML_ELEMENT_NODE && NameIs(node, name)) return node;
    return FirstChildNamed(node, name);
}

bool FbxXmlUtil::HasAttribute(xmlNode* node, const char* name) {
    if (node == nullptr || name == nullptr) return false;
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

FbxCharString FbxXmlUtil::NodeText(xmlNode* node) {
    const OwnedXmlText text(node != nullptr ? xmlNodeGetContent(node) : nullptr);
    return FbxCharString(text.Text());
}

FbxCharString FbxXmlUtil::AttributeText(xmlNode* node, const char* name,
                                        const char* defaultText) {
    const OwnedXmlText value(node, name);
    return FbxCharString(value.Text() != nullptr ? value.Text() : defaultText);
}

int FbxXmlUtil::AttributeInt(xmlNode* node, const char* name, int defaultValue) {
    const OwnedXmlText value(node, name);
    if (value.Text() == nullptr) return defaultValue;
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(value.Text(), &end, 10);
    if (end == value.Text()) return defaultValue;
    if (number > INT_MAX) return INT_MAX;
    if (number < INT_MIN) return INT_MIN;
    return static_cast<int>(number);
}

float FbxXmlUtil::AttributeFloat(xmlNode* node, const char* name, float defaultValue) {
    const OwnedXmlText value(node, name);
    if (value.Text() == nullptr) return defaultValue;
    const char* end = nullptr;
    const float number = platform::ParseFloat(value.Text(), &end);
    return end == value.Text() ? defaultValue : number;
}

bool FbxXmlUtil::AttributeBool(xmlNode* node, const char* name, bool defaultValue) {
    const OwnedXmlText value(node, name);
    const char* text = value.Text();
    if (text == nullptr) return defaultValue;
    for (const char* word : {"true", "on", "yes", "enabled"}) {
        if (strcasecmp(text, word) == 0) return true;
    }
    for (const char* word : {"false", "off", "no", "disabled"}) {
        if (strcasecmp(text, word) == 0) return false;
    }
    return defaultValue;
}

bool FbxXmlUtil::SetAttribute(xmlNode* node, const char* name, const char* value) {
    if (node == nullptr || name == nullptr) return false;
    return xmlSetProp(node, reinterpret_cast<const xmlChar*>(name),
                      reinterpret_cast<const xmlChar*>(value)) != nullptr;
}

void FbxXmlUtil::ReportError(const char* format, ...) {
    std::fputs("Error: ", stdout);
    if (format != nullptr) {
        // Numbers in the "C" locale's form, like every text the library makes.
        std::va_list args;
        va_start(args, format);
        std::va_list measure;
        va_copy(measure, args);
        const int length = platform::FormatTextV(nullptr, 0, format, measure);
        va_end(measure);
        if (length > 0) {
            const std::size_t size = static_cast<std::size_t>(length) + 1;
            std::unique_ptr<char, FbxBlockDeleter> text(
                static_cast<char*>(FbxMemoryHooks::Allocate(size)));
            if (text != nullptr && platform::FormatTextV(text.get(), size, format, args) >= 0)
                std::fputs(text.get(), stdout);
        }
        va_end(args);
    }
    std::fputs("\n", stdout);
}

void FbxXmlUtil::ReleaseParserGlobals() { xmlCleanupParser(); }

}  // namespace rezida
