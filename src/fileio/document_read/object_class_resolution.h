// The class of an object record of an FBX file whose type and subtype fix no
// class of their own. Files of every generation name classes that the
// program may not know: such a pair gets a class of its own, registered at
// run time under the file's names, so that its objects still load with their
// properties.
#pragma once

namespace rezida {

class FbxClassInfo;
class FbxObjectManager;

// A few type names with a definition class of their own, else the class
// registered for (type name, subtype), else the class named like the subtype,
// then like the type; else a new class "<type>_<subtype>" derived from
// `parent` with its allocator. Null when nothing is found and no parent is
// given (or the new class cannot be registered).
FbxClassInfo* FbxResolveClassForType(FbxObjectManager& manager, const char* typeName,
                                     const char* subtype, FbxClassInfo* parent);

// The same with the parent of each family: objects, geometry, deformers and
// constraints.
FbxClassInfo* FbxResolveObjectClass(const char* typeName, const char* subtype,
                                    FbxObjectManager& manager);
FbxClassInfo* FbxResolveGeometryClass(const char* typeName, const char* subtype,
                                      FbxObjectManager& manager);
FbxClassInfo* FbxResolveDeformerClass(const char* typeName, const char* subtype,
                                      FbxObjectManager& manager);
FbxClassInfo* FbxResolveConstraintClass(const char* typeName, const char* subtype,
                                        FbxObjectManager& manager);

}  // namespace rezida
