/*
 * Turns the XML description of a shading implementation into an FbxImplementation connected to an
 * object. LoadImplementationFile parses the document, makes the implementation from the root's
 * "render" and hands the child elements in order to ApplyRootChild. That sets plain properties
 * itself and passes constants, tables and operators on to their own loaders. Table and operator
 * loaders append one entry per mapping element through AddMapping and fill it through a
 * MappingLoader. The filter runs after all of this, on the filled implementation, and the
 * connection to the object comes last.
 */
#include "shading/implementations/implementation_file.h"

#include <libxml/parser.h>

#include "foundation/math/vector.h"
#include "foundation/strings/xml_util.h"
#include "object/objects/object.h"
#include "object/objects/object_filter.h"
#include "object/objects/object_manager.h"
#include "object/objects/path_resolver.h"
#include "object/values/rgba.h"
#include "scene/documents/property_declare.h"
#include "shading/implementations/binding_entry_view.h"
#include "shading/implementations/binding_operator.h"
#include "shading/implementations/binding_table.h"
#include "shading/implementations/implementation.h"
#include "shading/implementations/implementation_path.h"

namespace rezida {
namespace {

using Xml = FbxXmlUtil;

// The children list of libxml also holds text nodes, such as the line breaks between elements, and
// comments. The loops below drop these before they compare names.
bool IsElement(const xmlNode* node) { return node->type == XML_ELEMENT_NODE; }

FbxCharString Text(xmlNode* element, const char* attribute, const char* defaultText = nullptr) {
    return Xml::AttributeText(element, attribute, defaultText);
}

// An unusable property is left alone and the result of the set is dropped, so one value that
// cannot be stored does not stop the rest of the load.
void SetText(const FbxPropertyRef& property, const FbxCharString& text) {
    if (property.IsUsable()) (void)property.SetString(text);
}

// The constant named by the element's "name" under "Constants": found when
// one of that name exists (whatever its type), else made of the type.
FbxPropertyRef Constant(const FbxPropertyRef& constants, xmlNode* element, const char* typeName) {
    // Needed for the call but not read: a found constant and a new one are both set by the caller.
    // Two float elements named "f" with 0.5 and then 2 therefore leave one constant holding 2.
    bool created = false;
    return FbxDeclareChildProperty(constants, typeName, Text(element, "name").Text(), created);
}

// The element's own name picks both the type for a new constant and the setter. A constant that
// already exists keeps its type and still gets the setter of the element's kind.
void LoadConstant(const FbxPropertyRef& constants, xmlNode* element) {
    if (Xml::NameIs(element, "float")) {
        (void)Constant(constants, element, "Float")
            .SetFloat(Xml::AttributeFloat(element, "val", 0.0f));
    } else if (Xml::NameIs(element, "integer")) {
        (void)Constant(constants, element, "Integer")
            .SetInteger(Xml::AttributeInt(element, "val", 0));
    } else if (Xml::NameIs(element, "boolean")) {
        (void)Constant(constants, element, "Bool")
            .SetBool(Xml::AttributeBool(element, "val", false));
    } else if (Xml::NameIs(element, "color")) {
        // Alpha is a fixed 1.0 and goes no further, since three channels are passed to SetVec3. An
        // element with valR="1" and no other channel gives (1, 0, 0).
        const FbxRgba color(Xml::AttributeFloat(element, "valR", 0.0f),
                            Xml::AttributeFloat(element, "valG", 0.0f),
                            Xml::AttributeFloat(element, "valB", 0.0f), 1.0);
        (void)Constant(constants, element, "Color")
            .SetVec3(FbxVec3(color.Red(), color.Green(), color.Blue()));
    } else if (Xml::NameIs(element, "string")) {
        (void)Constant(constants, element, "KString").SetString(Text(element, "val"));
    }
}

// A "|"-separated list of files, each resolved in the resolver's folders
// (which hold the implementation file's own), joined again with "|".
FbxCharString ResolvedFileList(const FbxObject& owner, const FbxCharString& list) {
    FbxObjectManager* manager = owner.OwningManager();
    const int count = list.CountTokens("|");
    FbxCharString joined;
    // NextToken moves this forward, so it has to live outside the loop.
    int position = 0;
    for (int i = 0; i < count; ++i) {
        const FbxCharString token = list.NextToken("|", position);
        // Written before the token is resolved, whatever that yields, so entries keep their places
        // in the list: "a.fx|b.fx" has two tokens and gets one separator.
        if (i > 0) joined.AppendChar('|');
        if (manager != nullptr) {
            joined.Append(
                FbxImplementationPath::ResolveListedFile(manager->PathResolver(), token.Text()));
        } else {
            // Without a manager there is no resolver to search, so the token is kept as written.
            joined.Append(token);
        }
    }
    return joined;
}

// "desc" and "code": the file list into both URL properties, the tag.
void LoadFileReference(FbxBindingTable& table, xmlNode* element, const FbxPropertyRef& absolute,
                       const FbxPropertyRef& relative, const FbxPropertyRef& tag) {
    // Presence is tested apart from the text: a missing "val" leaves both URLs as they were, while
    // an empty one is still written.
    if (Xml::HasAttribute(element, "val")) {
        const FbxCharString files = ResolvedFileList(table, Text(element, "val"));
        SetText(absolute, files);
        SetText(relative, files);
    }
    if (Xml::HasAttribute(element, "tag")) SetText(tag, Text(element, "tag"));
}

using MappingLoader = void (*)(xmlNode*, FbxBindingEntry*);

// A mapping element of a table or operator: a new entry filled by the loader.
void AddMapping(FbxBindingTableBase& table, xmlNode* element, MappingLoader loader) {
    // The entry is already part of the table when the loader sees it. A null entry drops this one
    // mapping and the load goes on.
    FbxBindingEntry* entry = table.AddNewEntry();
    if (entry != nullptr) loader(element, entry);
}

// The destination half is the same for all mappings, so the source view is the one thing that
// varies. For destination="diffuseMap" source="Maya|DiffuseTexture" the semantic view stores
// "diffuseMap" and the SourceView stores "Maya|DiffuseTexture", both in the same entry.
template <typename SourceView>
void LoadMapping(xmlNode* element, FbxBindingEntry* entry) {
    if (element == nullptr || entry == nullptr) return;
    FbxSemanticEntryView destination(entry, false, true);
    destination.SetText(Text(element, "destination").Text());
    SourceView source(entry, true, true);
    source.SetText(Text(element, "source").Text());
}

// Repeated "language", "api" and "root_bindings" elements overwrite the earlier values, but each
// "bindings" or "operator" element asks for a new object, so two of the same name give two tables
// or operators.
void ApplyRootChild(FbxImplementation& implementation, xmlNode* element) {
    if (Xml::NameIs(element, "language")) {
        SetText(implementation.ShaderLanguageProperty(), Text(element, "name"));
        SetText(implementation.ShaderLanguageVersionProperty(), Text(element, "version"));
    } else if (Xml::NameIs(element, "api")) {
        SetText(implementation.RenderApiProperty(), Text(element, "name"));
        SetText(implementation.RenderApiVersionProperty(), Text(element, "version"));
    } else if (Xml::NameIs(element, "root_bindings")) {
        SetText(implementation.RootBindingNameProperty(), Text(element, "name"));
    } else if (Xml::NameIs(element, "constants")) {
        LoadImplementationConstants(element, &implementation);
    } else if (Xml::NameIs(element, "bindings")) {
        // A "bindings" element without "target" gives a table of type "default". If no table can
        // be made, the null is passed on and LoadBindingTableElement skips the children.
        FbxBindingTable* table = implementation.AddBindingTable(
            Text(element, "name", "").Text(), Text(element, "target", "default").Text());
        LoadBindingTableElement(element, table);
    } else if (Xml::NameIs(element, "operator")) {
        // An operator that cannot be made is skipped with its children.
        FbxBindingOperator* bindingOperator = implementation.AddBindingOperator(
            Text(element, "name", "").Text(), Text(element, "function", "").Text());
        LoadOperatorElement(element, bindingOperator);
    }
}

// Frees the parser context and the document on every path out of a load.
class ParsedFile {
public:
    explicit ParsedFile(const char* path) : context_(xmlNewParserCtxt()) {
        // The validation the format asks for is only reported, never used,
        // and would load a DTD named by the file: the helper parses the
        // file's own bytes alone.
        if (context_ != nullptr) {
            root_ = Xml::ReadFileRoot(path, XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID, context_);
        } else {
            // The helper is not called on this path, so the error is reported here. The root stays
            // null, which the caller takes as a failed load.
            Xml::ReportError("Cannot read file %s", path);
        }
    }
    ~ParsedFile() {
        // xmlFreeParserCtxt does not free the parsed document, so the document is released
        // separately, reached through its root.
        Xml::FreeDocumentOf(root_);
        if (context_ != nullptr) xmlFreeParserCtxt(context_);
    }
    // A copy would free the same context and document a second time.
    ParsedFile(const ParsedFile&) = delete;
    ParsedFile& operator=(const ParsedFile&) = delete;
    xmlNode* Root() const { return root_; }

private:
    xmlParserCtxt* context_;
    xmlNode* root_ = nullptr;
};

}  // namespace

void LoadImplementationConstants(xmlNode* element, FbxImplementation* implementation) {
    if (element == nullptr || implementation == nullptr) return;
    const FbxPropertyRef constants = implementation->ConstantsProperty();
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (IsElement(child)) LoadConstant(constants, child);
    }
}

// Tables accept "map_bindings" where operators accept "map_constant"; an element of the other kind
// is skipped. "desc" and "code" take the same path and differ just in the three properties they
// fill.
void LoadBindingTableElement(xmlNode* element, FbxBindingTable* table) {
    if (element == nullptr || table == nullptr) return;
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (!IsElement(child)) continue;
        if (Xml::NameIs(child, "map_interface")) {
            AddMapping(*table, child, &LoadPropertyMapping);
        } else if (Xml::NameIs(child, "map_bindings")) {
            AddMapping(*table, child, &LoadBindingsMapping);
        } else if (Xml::NameIs(child, "map_operator")) {
            AddMapping(*table, child, &LoadOperatorMapping);
        } else if (Xml::NameIs(child, "desc")) {
            LoadFileReference(*table, child, table->DescAbsoluteUrlProperty(),
                              table->DescRelativeUrlProperty(), table->DescTagProperty());
        } else if (Xml::NameIs(child, "code")) {
            LoadFileReference(*table, child, table->CodeAbsoluteUrlProperty(),
                              table->CodeRelativeUrlProperty(), table->CodeTagProperty());
        }
    }
}

// The operator counterpart of LoadBindingTableElement, without file references. AddMapping takes
// both through their shared base FbxBindingTableBase.
void LoadOperatorElement(xmlNode* element, FbxBindingOperator* bindingOperator) {
    if (element == nullptr || bindingOperator == nullptr) return;
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (!IsElement(child)) continue;
        if (Xml::NameIs(child, "map_interface")) {
            AddMapping(*bindingOperator, child, &LoadPropertyMapping);
        } else if (Xml::NameIs(child, "map_operator")) {
            AddMapping(*bindingOperator, child, &LoadOperatorMapping);
        } else if (Xml::NameIs(child, "map_constant")) {
            AddMapping(*bindingOperator, child, &LoadConstantMapping);
        }
    }
}

// This and the next three loaders fix the source view of LoadMapping; their addresses are what
// AddMapping receives.
void LoadPropertyMapping(xmlNode* element, FbxBindingEntry* entry) {
    LoadMapping<FbxPropertyEntryView>(element, entry);
}

void LoadBindingsMapping(xmlNode* element, FbxBindingEntry* entry) {
    LoadMapping<FbxBindingsEntryView>(element, entry);
}

void LoadOperatorMapping(xmlNode* element, FbxBindingEntry* entry) {
    LoadMapping<FbxOperatorEntryView>(element, entry);
}

void LoadConstantMapping(xmlNode* element, FbxBindingEntry* entry) {
    LoadMapping<FbxConstantEntryView>(element, entry);
}

FbxImplementation* LoadImplementationFile(const char* path, const FbxImplementationFilter& filter,
                                          FbxObject* object) {
    // Checked before the file is opened: the manager is needed to create the implementation, and
    // the object to connect it.
    if (object == nullptr || object->OwningManager() == nullptr) return nullptr;
    FbxImplementation* implementation = nullptr;
    {
        // All reading of the XML tree stays inside this scope, at whose end the tree and parser
        // context are freed. The implementation pointer is declared outside because it is still
        // needed.
        const ParsedFile file(path);
        if (file.Root() == nullptr) return nullptr;
        const FbxCharString render = Text(file.Root(), "render");
        implementation = FbxImplementation::Create(object->OwningManager(), render.Text());
        if (implementation == nullptr) return nullptr;
        implementation->SetRenderName(render.Text());
        for (xmlNode* child = file.Root()->children; child != nullptr; child = child->next) {
            if (IsElement(child)) ApplyRootChild(*implementation, child);
        }
    }
    // A filter that looks at the language or API can judge only after the children were applied,
    // so this test cannot move ahead of the loop.
    if (!filter.Match(implementation)) return nullptr;
    // A refused connection also gives null, so a non-null result is always a source of the object.
    if (!object->RootProperty().LinkSourceObject(implementation, 0)) return nullptr;
    return implementation;
}

}  // namespace rezida
