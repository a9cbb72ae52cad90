// The reader of FBX 6 files. Its codec is not in FBX 7 mode, so it opens
// files up to major version 6. It reads the header and the summary of the
// file, the take list, and a document: its references to other documents,
// the object types of "Definitions" with their property templates, the
// objects of "Objects" in the order of those types, each made through the
// class registry and given its template and property block, then the
// sections that later readers fill.
//
// Objects of an FBX 6 file are known by their names as written
// ("Model::Cube"), not by ids: the object map keeps the first object of
// each such name.
#pragma once

#include "fileio/codec_reader.h"
#include "fileio/template_map.h"
#include "foundation/char_string.h"
#include "foundation/dyn_array.h"
#include "foundation/ordered_map.h"
#include "foundation/pair_table.h"
#include "foundation/vector.h"
#include "object/class_table.h"
#include "scene/settings/axis_convention.h"
#include "object/unit_scale.h"

namespace rezida {

class FbxClassInfo;
class FbxDocumentInfo;
class FbxExternalReferenceTable;
class FbxNode;
class FbxNodeAttribute;
class FbxObject;
class FbxProgressReport;
class FbxScene;
class FbxTakeRecord;
class FbxTypeCountList;

class FbxReaderV6 : public FbxCodecReader {
public:
    FbxReaderV6(FbxObjectManager* manager, FbxImporter* importer, int readerId,
                FbxResult* status);
    ~FbxReaderV6() override;

    // Installs the constructor of this reader into the FBX reader factory;
    // runs before the first object manager, like the class bindings.
    static void Bind() noexcept;

    // Bit 1 of the flags reads the object counts of "Definitions" while
    // opening.
    bool OpenFile(const char* fileName, int flags) override;
    bool ReadOptions(bool parseFile) override;
    bool Read(FbxDocument* document) override;
    void ReadObjectProperties(FbxObject* object) override;
    bool GetAxisAndUnit(FbxAxisConvention* axis, FbxUnitScale* unit) override;
    bool GetTypeCounts(FbxTypeCountList* counts) override;
    bool FileTimeMode(int* mode) override;
    FbxDocumentInfo* GetSceneInfo() override { return sceneInfo_; }
    const FbxDynArray<FbxTakeRecord*>* GetTakeList() override { return &takes_; }
    void SetProgress(FbxProgressReport* progress) override { progress_ = progress; }

    // The header pass and the document read on a codec already open; the
    // reader's own codec is used again afterwards.
    bool ReadHeader(FbxFileCodec& codec, bool parseFile) override;
    bool ReadDocument(FbxDocument* document, FbxFileCodec& codec) override;

    // ---- Property blocks and object creation. ----

    // A progress step, then the property block of the current block.
    bool ReadObjectPropertyBlock(FbxObject* object, FbxFileCodec& codec, bool allowAttribute);
    // "Properties70" or else "Properties60" of the current block into the
    // object; false when the block holds neither.
    bool ReadPropertyBlock(FbxObject* object, FbxFileCodec& codec, bool allowAttribute);
    bool ApplyPropertyTemplate(FbxObject* object) const { return templates_.Apply(object); }
    // The object of the slot's class for a record: an instance of the
    // referenced object (or that object itself when its content cannot be
    // loaded), else an object of the runtime class when that class is
    // registered and of the slot's class, else a new object of the class;
    // with the template applied. Null when none can be made.
    FbxObject* GetOrCreateObject(FbxClassSlot slot, const char* name, FbxObject* referenced,
                                 const char* runtimeClassName = "");
    // The same for a class found at run time.
    FbxObject* GetOrCreateObjectOfClass(const char* name, FbxObject* referenced,
                                        FbxClassInfo* classId);

    // ---- Definitions, objects and models. ----

    bool ReadDefinitions(FbxDynArray<FbxCharString*>& typeNames);
    bool ReadObjects(FbxDocument* document, const FbxDynArray<FbxCharString*>& typeNames,
                     const FbxExternalReferenceTable& references);
    bool ReadObject(FbxDocument* document, const char* typeName, const char* subtype,
                    const char* name, const char* fullName, FbxObject* referenced,
                    const FbxExternalReferenceTable& references);
    bool ReadModel(FbxNode* node, const char* attributeType,
                   const FbxExternalReferenceTable& references);
    // False only when "NodeAttributeName" names an object that is no
    // attribute.
    bool ReadModelNodeAttribute(FbxNode* node, const char* attributeType, bool* allowAttribute,
                                const FbxExternalReferenceTable& references);
    FbxNodeAttribute* CreateNodeAttribute(const char* attributeType, const char* name,
                                          const char* key, FbxObject* referenced);
    bool ReadGenericNode(FbxObject* node);

    // ---- References. ----

    bool ReadReferences(FbxDocument* document, FbxExternalReferenceTable& references);
    // The objects of the documents of the manager that the records name.
    void ResolveReferences(FbxDocument* document, FbxExternalReferenceTable& references);

    // ---- Connections. ----

    // "Connections" of the current level: kinds "OO", "OD", "PO", "OP", "PP"
    // and "EP" ("EP" links the document being read). Always true.
    bool ReadConnections(FbxDocument* document);
    // A deformer, weighted map, or texture of a light's or camera's node
    // linked to a node goes to the node's first attribute (none when the
    // node has none).
    static void RedirectToNodeAttribute(FbxObject*& source, FbxObject*& destination);

    // What the last read kept.
    const FbxNamedPairTable<FbxNode*>& NodeTable() const { return nodes_; }
    FbxObject* ObjectNamed(const char* fullName) const;
    const FbxTemplateMap& Templates() const { return templates_; }

protected:
    bool StoresRenderResolution() const override { return true; }
    bool OpensFirstSection() const override { return false; }
    void AfterOpen(bool opened) override;

private:
    bool ReadHeaderWith(FbxFileCodec* codec, bool parseFile);
    bool ReadDocumentWith(FbxDocument* document, FbxFileCodec* passed);
    bool ReadSummary(int* sectionIndex);
    void ReadHeaderOptions();
    void ReadDefinitionCounts();
    void ReadTakeList();
    void ClearTakeList();
    bool CheckPassword();
    void ProgressStep(const FbxObject* object);
    bool BoolOption(const char* path, bool defaultValue) const;
    int IntOption(const char* path, int defaultValue) const;
    void SetBoolOption(const char* path, bool value) const;
    void SetIntOption(const char* path, int value) const;
    FbxCharString StringOption(const char* path) const;
    void Fail(int code, const char* message) const;
    // "Register": the first object of a name stays.
    void RegisterObject(const char* fullName, FbxObject* object);
    void Connect(FbxDocument* document, FbxObject* object);
    void RegisterAndConnect(FbxDocument* document, const char* fullName, FbxObject* object);
    FbxObject* ReferencedObject(const char* referenceName,
                                const FbxExternalReferenceTable& references) const;
    bool ReadOneProperty(FbxObject* object, FbxFileCodec& codec, int instance, bool seventy,
                         bool allowAttribute);
    bool ReadObjectByType(FbxDocument* document, FbxScene* scene, const char* typeName,
                          const char* subtype, const char* name, const char* fullName,
                          FbxObject* referenced, const FbxExternalReferenceTable& references);
    bool ReadGeneric(FbxDocument* document, FbxClassInfo* classId, const char* name,
                     const char* fullName, FbxObject* referenced);
    bool ReadCharacterPoseScene(FbxObject* pose);
    void ReadMarker(FbxObject* marker);
    void ReadLight(FbxObject* light);
    void ReadCamera(FbxObject* camera);
    void ReadCameraSwitcher(FbxObject* switcher);

    FbxFileCodec* codec_ = nullptr;
    bool definitionsAtOpen_ = true;
    FbxNamedPairTable<FbxNode*> nodes_{20};
    FbxOrderedMap<FbxCharString, FbxObject*> objects_;
    FbxAxisConvention axis_{2, 2, 0};
    FbxUnitScale unit_;
    int fileTimeMode_ = 0;
    FbxTypeCountList* typeCounts_ = nullptr;
    FbxDynArray<FbxTakeRecord*> takes_;
    FbxDocumentInfo* sceneInfo_ = nullptr;
    FbxTemplateMap templates_;
    FbxProgressReport* progress_ = nullptr;
    bool progressMuted_ = true;
    // Position, up vector and look-at point of the last camera read.
    FbxVec4 lastCameraVectors_[3];
};

}  // namespace rezida
