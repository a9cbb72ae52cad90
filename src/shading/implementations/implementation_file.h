// Implementation files: XML documents that describe one shading
// implementation. The root element (of any name) carries "render", the
// implementation's name; its children "language", "api", "root_bindings",
// "constants", "bindings" and "operator" are applied in document order (a
// later one overwrites what an earlier one set, unknown elements are
// skipped):
//
//   <implementation render="name">
//     <language name="CGFX" version="1.5"/>
//     <api name="GL" version="1.5"/>
//     <root_bindings name="root"/>
//     <constants> <float name="f" val="0.5"/> <integer .../> <boolean .../>
//                 <color name="c" valR="1" valG="0" valB="0"/> <string .../> </constants>
//     <bindings name="root" target="shader">
//       <map_interface destination="diffuseMap" source="Maya|DiffuseTexture"/>
//       <map_bindings .../> <map_operator .../>
//       <desc val="a.fx|b.fx" tag="shader"/> <code val="..." tag="..."/>
//     </bindings>
//     <operator name="op" function="AssignOp">
//       <map_interface .../> <map_operator .../> <map_constant .../>
//     </operator>
//   </implementation>
//
// The parser reads only the file's own bytes: no DTD, no external entity, no
// network.
#pragma once

#include <libxml/tree.h>

namespace rezida {

class FbxBindingEntry;
class FbxBindingOperator;
class FbxBindingTable;
class FbxImplementation;
class FbxImplementationFilter;
class FbxObject;

// Reads the file into a new implementation of the object's manager. When the
// filter accepts it, it is connected as a source of the object and returned;
// otherwise null, and what the file made stays in the manager, connected to
// no object. A file that cannot be read or parsed prints "Error: Cannot read
// file <path>" and gives null, having made nothing.
FbxImplementation* LoadImplementationFile(const char* path, const FbxImplementationFilter& filter,
                                          FbxObject* object);

// The steps of the load, one per element kind; each does nothing for a null
// element or target.
void LoadImplementationConstants(xmlNode* element, FbxImplementation* implementation);
void LoadBindingTableElement(xmlNode* element, FbxBindingTable* table);
void LoadOperatorElement(xmlNode* element, FbxBindingOperator* bindingOperator);
// Fill an entry just appended: destination kind "FbxSemanticEntry" and the
// element's "destination", the source kind of the mapping and its "source".
void LoadPropertyMapping(xmlNode* element, FbxBindingEntry* entry);
void LoadBindingsMapping(xmlNode* element, FbxBindingEntry* entry);
void LoadOperatorMapping(xmlNode* element, FbxBindingEntry* entry);
void LoadConstantMapping(xmlNode* element, FbxBindingEntry* entry);

}  // namespace rezida
