// What the reader of FBX 7 files keeps for one file, and the readers of its
// sections: the codec every field is read through, the maps between file ids
// and objects, the property templates of "Definitions", the take list and
// the settings the file declares while it is opened.
//
// The section readers work on the codec's current block and find fields by
// name, so field order inside a block does not matter and every field is
// optional. A record a reader cannot use is passed over without a message;
// only the failures the file format makes fatal end a read.
#pragma once

#include <cstdint>

#include "fileio/document_read/template_map.h"
#include "fileio/fbx7/file_id_map.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"
#include "foundation/containers/pair_table.h"
#include "foundation/strings/char_string.h"
#include "object/classes/class_table.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxAffine4;
class FbxBlobStream;
class FbxCharacter;
class FbxCharacterPose;
class FbxChannelArray;
class FbxCluster;
class FbxClassInfo;
class FbxDocument;
class FbxDocumentInfo;
class FbxExternalReferenceTable;
class FbxFileCodec;
class FbxGeometry;
class FbxGeometryBase;
class FbxGeometryLayer;
class FbxGlobalSettings;
class FbxImporter;
class FbxIOSettings;
class FbxLayerChannel;
struct FbxLayerElementFields;
class FbxMesh;
class FbxNode;
class FbxNormalChannel;
class FbxObject;
class FbxObjectManager;
class FbxPose;
class FbxProgressReport;
class FbxReaderV7;
class FbxResult;
class FbxScene;
class FbxShape;
class FbxTakeRecord;
class FbxThumbnail;
class FbxTypeCountList;
class FbxVec4;

class FbxReaderV7State {
public:
    // Makes the temporary global settings ("TempGlobalSettings") in the
    // manager. `reader` is the owner: plug-in parameters go through it.
    FbxReaderV7State(FbxObjectManager* manager, FbxImporter* importer, FbxReaderV7* reader,
                     FbxResult* status);
    ~FbxReaderV7State();
    FbxReaderV7State(const FbxReaderV7State&) = delete;
    FbxReaderV7State& operator=(const FbxReaderV7State&) = delete;

    // ---- What the section readers work with. ----

    // The codec the section readers read from: the reader's own, or one a
    // caller hands in for the time of a pass. Null while none is open.
    FbxFileCodec* Codec() const { return codec_; }
    void SetCodec(FbxFileCodec* codec) { codec_ = codec; }
    FbxObjectManager* Manager() const { return manager_; }
    FbxImporter* Importer() const { return importer_; }
    FbxResult* Status() const { return status_; }
    FbxIOSettings* Settings() const { return settings_; }
    void SetSettings(FbxIOSettings* settings) { settings_ = settings; }
    // Null, false or the default without settings.
    bool BoolOption(const char* path, bool defaultValue) const;
    FbxCharString StringOption(const char* path, const char* defaultText) const;
    // Code 1 with the fixed message (nothing without a status record).
    void Fail(const char* message) const;

    // ---- Ids and objects. ----

    // Both maps take the pair; an id or object already present keeps its
    // first entry.
    void RegisterObject(std::int64_t id, FbxObject* object);
    // Registers, then links the object as a source of the container's root
    // property.
    void RegisterAndConnect(std::int64_t id, FbxObject* object, FbxObject* container);
    void ForgetObject(FbxObject* object);
    // Id 0 is the root node of the scene being read (with a scene); any
    // other id, and 0 without a scene, is looked up in the id map.
    FbxObject* ObjectById(std::int64_t id) const;
    bool IdOf(const FbxObject* object, std::int64_t* id) const;
    // Empties both maps.
    void ClearIdMap() { ids_.Clear(); }
    int RegisteredCount() const { return ids_.IdCount(); }
    // The node of every "Model" record read, by name.
    FbxNamedPairTable<FbxNode*>& NodeTable() { return nodes_; }
    // The document being read when it is a scene; null outside a read.
    FbxScene* Scene() const { return scene_; }
    void SetScene(FbxScene* scene) { scene_ = scene; }

    // ---- Opening and the header pass (reader_v7_state.cpp). ----

    // Section 0 for a pass of its own: opened when no section is, else the
    // open one when it is section 0, from its first field. `opened` tells
    // whether the pass closes it again (EndSectionPass).
    bool BeginSectionPass(bool* opened);
    void EndSectionPass(bool opened);
    // The file's settings into the object: from the current block, or
    // (standalone) from section 0, which is opened for it and closed again.
    void ReadGlobalSettingsSection(FbxGlobalSettings* settings, bool standalone);
    // "Version" (not used), a progress step and the properties.
    bool ReadGlobalSettings(FbxObject* settings);
    // Import options the top level of the open section declares, and the
    // take list.
    void ReadHeaderOptions();
    FbxGlobalSettings* TemporaryGlobalSettings() const { return tempSettings_; }
    bool ReadsGlobalSettingsOnOpen() const { return readGlobalSettings_; }
    bool ReadsDefinitionCountsOnOpen() const { return readDefinitionCounts_; }
    void SetOpenFlags(bool globalSettings, bool definitionCounts) {
        readGlobalSettings_ = globalSettings;
        readDefinitionCounts_ = definitionCounts;
    }
    // The scene information read while opening; the state owns it until it
    // is handed over.
    FbxDocumentInfo* SceneInformation() const { return sceneInfo_; }
    void TakeSceneInformation(FbxDocumentInfo* info);
    FbxDocumentInfo* ReleaseSceneInformation();
    // The copy the header pass makes of it (owned).
    FbxDocumentInfo* SceneInformationCopy() const { return sceneInfoCopy_; }
    void CopySceneInformation();

    // ---- Progress. ----

    void SetProgress(FbxProgressReport* progress) { progress_ = progress; }
    FbxProgressReport* Progress() const { return progress_; }
    // Progress steps are taken only inside the objects pass.
    void SetInObjectsPass(bool inside) { outsideObjectsPass_ = !inside; }
    bool Cancelled() const { return stop_; }
    // One step labelled with the object's name.
    void ProgressStep(const FbxObject* object);

    // ---- Property records (property_records.cpp). ----

    // The "Properties70" block of the current block into the object; true.
    bool ReadProperties70(FbxObject* object);
    // A progress step, then ReadProperties70.
    bool ReadPropertiesWithProgress(FbxObject* object);
    // A progress step, the properties, then the curve's keys from the same
    // block.
    bool ReadAnimationCurve(FbxObject* curve);
    // The blob value of the current field: a byte count, then "BinaryData"
    // chunks in its block. False, with "Error decoding binary data chunk" in
    // the status, when the sink refuses or the chunks cannot be read.
    bool ReadBinaryData(FbxBlobStream& sink);

    // ---- Definitions and templates (definitions.cpp). ----

    // "Definitions": each object type name once into the list ("Character"
    // as "Constraint"), and the property templates; true.
    bool ReadDefinitions(FbxDynArray<FbxCharString*>& typeNames);
    // (type name, "Count") of every "ObjectType", from section 0 while the
    // file is opened.
    void ReadDefinitionCounts();
    FbxTypeCountList* TypeCounts() const { return typeCounts_; }
    // The template of the object's stored class onto it: values the object
    // still takes from its class, flags it does not own, and the template's
    // user-defined properties. False without a template.
    bool ApplyPropertyTemplate(FbxObject* object);
    // The object for a record of a class not fixed by its type: the
    // referenced object or an instance of it, else a new object of the
    // class; the template applied.
    FbxObject* GetOrCreateFromReference(const char* name, FbxObject* referenced,
                                        FbxClassInfo* classId);
    // Destroys the template objects and empties the map.
    void ReleaseTemplates();
    FbxObject* TemplateOf(const FbxClassInfo* classId) const;

    // ---- Objects (objects_pass.cpp). ----

    // Every record of "Objects" whose type the definitions list, types in a
    // fixed order; false only when the progress report asked to stop.
    bool ReadObjects(FbxDocument* document, FbxDynArray<FbxCharString*>& typeNames,
                     const FbxExternalReferenceTable& references);
    // "NodeAttribute", "Model", "Material", "ProceduralTexture", "Texture",
    // "Video" first (those present, in that order), "Constraint",
    // "TimelineX", "TimelineXTrack", "Clip", "Folder" last.
    static void OrderObjectTypes(FbxDynArray<FbxCharString*>& typeNames);
    // One record whose block is open; always true.
    bool ReadObjectsPass(FbxObject* container, const char* typeName, const char* subtype,
                         const char* name, std::int64_t id, FbxObject* referenced);
    // The object of the slot's class for a record: an instance of the
    // referenced object (or that object itself when its content cannot be
    // loaded) when it is of the class; else an object of the runtime class
    // when one of that name is registered and is of the class; else a new
    // object of the class. The template applied; null when none results.
    FbxObject* GetOrCreateObject(FbxClassSlot slot, const char* name, FbxObject* referenced,
                                 const char* runtimeClassName = nullptr);
    bool ReadModel(FbxNode* node);
    bool ReadGenericNode(FbxObject* node);

    // ---- Connections (connections.cpp). ----

    // The "C" records of "Connections", in file order; true.
    bool ReadConnections(FbxDocument* document);

    // ---- Takes (takes.cpp). ----

    // Rebuilds the take list from "Takes" and sets the current take name.
    void ReadTakeList();
    // Hands each listed take that "Takes" names to the scene; true.
    bool ReadTakes(FbxDocument* document);
    const FbxDynArray<FbxTakeRecord*>& TakeList() const { return takes_; }

    // ---- Documents, references, scene information, embedded media
    // (documents.cpp, references.cpp). ----

    // "Documents": names the document being read and makes the others;
    // false for a count of 0 or less, or when a document cannot be made.
    bool ReadDocuments(FbxDocument* document);
    FbxDocument* CreateExtraDocument(const char* className, const char* name, bool hasRootNode);
    void RegisterRootNode(FbxDocument* document, std::int64_t id);
    // The scene information of the "SceneInfo" field of the current block
    // (owned by the caller), or null.
    FbxDocumentInfo* ReadSceneInfo();
    // "References" into the table, announcing the files of referenced
    // documents; true.
    bool ReadReferences(FbxDocument* document, FbxExternalReferenceTable& table);
    void ReadDocumentPath(FbxCharString* first, FbxCharString* joined, FbxCharString* last);
    // "Embedding": each file's content into the media folder; true.
    bool ReadEmbedding(FbxDocument* document);
    // The "Consumer" records of the current field's block: each names a
    // property whose "|"-separated value at a position becomes the file name.
    void ReadEmbeddedConsumers(const char* fileName);
    // Where embedded files go: the extraction folder the settings name, else
    // the codec's media folder beside the file; made when asked. Empty when
    // there is none.
    FbxCharString MediaFolder(bool create);
    // The names of the document's sources lose the prefix of the document's
    // own name (nested documents first).
    static void StripDocumentPrefixes(FbxDocument* document);

    // ---- Older fields of models and pose nodes (model_fields.cpp). ----

    void ReadModelShading(FbxNode* node);
    void ReadModelCulling(FbxNode* node);
    void ReadModelTargetRotations(FbxNode* node);
    // The flag letters and a vector value of the instance-th "P" field.
    void ReadPoseNodeProperty(const FbxPropertyRef& property, int instance);

    // ---- Node attributes (node_attributes.cpp). ----

    // The attribute of a "NodeAttribute" record, or null.
    FbxObject* ReadNodeAttribute(const char* subtype, const char* name, std::int64_t id,
                                 FbxObject* referenced);
    bool ReadNullFields(FbxObject* attribute);
    bool ReadSkeletonFields(FbxObject* attribute, int skeletonType);
    bool ReadCameraFields(FbxObject* attribute);
    bool ReadCameraSwitcherFields(FbxObject* attribute);
    bool ReadMarkerFields(FbxObject* attribute);
    bool ReadStereoPrecompContent(FbxObject* attribute);
    // The producer camera switcher of the scene from "Switcher".
    void ReadSceneSwitcher(FbxScene* scene);

    // ---- Materials, textures and videos (materials.cpp). ----

    // The material of a "Material" record: an instance of the referenced
    // material, else an object of the class the shading model names; null
    // when none can be made.
    FbxObject* ReadMaterial(const char* name, const char* subtype, FbxObject* referenced);
    bool ReadTexture(FbxObject* texture);
    // True when the video ends with a file name.
    bool ReadVideo(FbxObject* video);
    // False for a thumbnail without a size.
    bool ReadThumbnail(FbxObject* thumbnail);
    bool ReadProceduralTexture(FbxObject* texture);
    // "BlendModes" size the layer records (unknown modes become 5, alphas
    // 1); "Alphas", clamped to 0..1, fill the records that exist.
    bool ReadLayeredTexture(FbxObject* texture);

    // ---- NURBS, patches, curves, trimmed surfaces, boundaries and lines
    // (surfaces.cpp). ----

    // False when an array did not match the shape the record declares (the
    // status says which); the object keeps what was read.
    bool ReadNurbs(FbxObject* nurbs);
    bool ReadNurbsSurface(FbxObject* surface);
    bool ReadPatch(FbxObject* patch);
    bool ReadNurbsCurve(FbxObject* curve);
    // True only when the record holds "FlipNormals".
    bool ReadTrimNurbsSurface(FbxObject* surface);
    bool ReadBoundary(FbxObject* boundary);
    bool ReadLine(FbxObject* line);
    // Every trimmed surface of the scene rebuilds its regions from the
    // boundaries the connections gave it.
    static void RebuildTrimRegions(FbxScene* scene);
    // ---- Meshes and layer elements (mesh_geometry.cpp, layer_elements.cpp). ----

    // A "Geometry" record of subtype "Mesh": its fields, layers and older
    // deformer fields. False, with the file reported corrupted, when a
    // polygon corner or a layer entry points outside its arrays.
    bool ReadMesh(FbxObject* mesh);
    // Every layer element of the geometry's block as a channel it owns, and
    // the "Layer" blocks that place them.
    void ReadLayers(FbxGeometryBase* geometry);
    // ---- Shapes, deformers and the older fields of geometry blocks
    // (shape_geometry.cpp, deformers.cpp). ----

    bool ReadShape(FbxObject* shape);
    // "Shape" fields of a geometry block: a blend shape with one channel
    // per shape; false when the blend shape or a shape cannot be made.
    bool ReadLegacyShapes(FbxGeometry* geometry);
    // "Link" fields: clusters of the geometry's skin.
    bool ReadLegacyLinks(FbxGeometry* geometry);
    // What meshes, NURBS and patches read after their own fields: the
    // layers, then the older "Link" and "Shape" fields.
    void ReadGeometryExtras(FbxGeometry* geometry);
    bool ReadSkin(FbxObject* skin);
    bool ReadCluster(FbxObject* cluster);
    // "Version" and the properties: vertex cache deformers and blend shapes.
    bool ReadDeformerProperties(FbxObject* deformer);
    bool ReadBlendShapeChannel(FbxObject* channel);
    // Only when the import options ask for it (a plain load opens no file a
    // model names): each vertex cache deformer whose cache file opens takes
    // the channel type the file's description of its channel names.
    void FixVertexCacheChannelTypes(FbxScene* scene);
    // The channel type a channel's interpretation text names (any letter
    // case); `current` when it names none other.
    static int VertexCacheChannelType(const FbxCharString& interpretation, int current);
    // After the connections: cluster and skin influences on control points
    // their geometry lacks are dropped.
    void DropInfluencesOutsideGeometry(FbxScene* scene);
    // After the connections, once: every target shape's offsets applied to
    // its base geometry's points and normals, and older deform percentages
    // moved onto the shape's channel.
    void ExpandShapes(FbxScene* scene);

    // ---- Fix-ups after reading a scene (fixups.cpp). ----

    // Every fix-up, in order, once the objects, connections, takes and
    // embedded media of a scene are read.
    void FixUpScene(FbxScene* scene);
    // Parentless camera nodes named like a producer camera hand it their
    // camera and go; the last parentless switcher becomes the scene's.
    void TakeProducerCameraNodes(FbxScene* scene);
    // The keys and value of the switcher's "Camera Index", numbered by the
    // switcher's camera names in the file, numbered by the scene's cameras.
    static void RemapCameraSwitcherIndices(FbxScene* scene);
    // Files of 7200 and older: "HotSpot" and "Cone angle" into the light
    // angles the file did not set.
    static void UpgradeLightAngles(FbxScene* scene);
    // Files before 7.2: each layer's alpha is its texture's "Texture alpha".
    static void UpgradeLayeredTextureAlpha(FbxScene* scene);
    // Files of 7400 and older linked a constraint's constrained objects as
    // destinations of its properties; they become the properties' sources.
    static void TurnConstrainedObjectsRound(FbxScene* scene);
    // Producer cameras whose node is not animated are placed at their
    // "Position".
    static void PlaceProducerCameras(FbxScene* scene);

    // ---- Poses, characters and constraints (rigging.cpp). ----

    // The pose's properties, then its "PoseNode" entries: a node of the
    // file with its matrix (local only in rest poses); true.
    bool ReadPose(FbxScene* scene, FbxPose* pose, bool bindPose);
    // The pose's properties, then its "PoseScene": nodes with their local
    // transforms and the pose character (files of 7300 and later), or a
    // whole document of the older layout. False without a "PoseScene" or
    // when the older document cannot be read.
    bool ReadPoseScene(FbxCharacterPose* pose);
    // The version, the properties, the lock flags and every link.
    void ReadCharacter(FbxCharacter* character);
    // False, reading nothing, when the settings leave constraints out.
    bool ReadConstraint(FbxObject* constraint);

    // ---- Implementations, binding tables, sets, containers and caches
    // (implementations.cpp). ----

    // Binding tables and operators: their properties, then one entry per
    // "Entry" field (source, source kind, destination, destination kind).
    bool ReadBindingTable(FbxObject* table);
    bool ReadSelectionNode(FbxObject* node);
    // "Version" (not used) and the properties: implementations, collections,
    // selection sets and nested documents.
    bool ReadVersionedObject(FbxObject* object);
    // The properties, then the template file and the files it extends from
    // the "Content" fields; the result of the last extraction.
    bool ReadContainer(FbxObject* container);
    // The properties; the cache's names then resolve inside the model
    // file's folder, where a file under the relative name is looked for.
    bool ReadCache(FbxObject* cache);

    // A row of the objects pass's table of record types (objects_pass.cpp).
    struct ObjectRow;

private:
    bool ReadByRow(const ObjectRow& row, FbxObject* container, const char* subtype,
                   const char* name, std::int64_t id, FbxObject* referenced);
    bool ReadGenericObject(FbxObject* container, const char* typeName, const char* subtype,
                           const char* name, std::int64_t id, FbxObject* referenced,
                           FbxClassInfo* parent);
    bool ReadPoseRecord(FbxObject* container, const char* subtype, const char* name,
                        std::int64_t id);
    bool ReadConstraintRecord(FbxObject* container, const char* subtype, const char* name,
                              std::int64_t id, FbxObject* referenced);
    bool ReadPoseSceneNodes(FbxCharacterPose* pose);
    bool ReadOlderPoseScene(FbxCharacterPose* pose);
    bool ReadMaterialRecord(FbxObject* container, const char* subtype, const char* name,
                            std::int64_t id, FbxObject* referenced);
    FbxObject* ReferencedObject(const char* referenceName,
                                const FbxExternalReferenceTable& references) const;
    // The instance-th record of the field at `field` of the current block.
    bool ReadOneProperty(FbxObject* object, int field, int instance);
    void ReadOneConnection();
    bool ReadOneEmbeddedFile(const FbxCharString& mediaFolder);
    void ClearTakeList();

    FbxFileCodec* codec_ = nullptr;
    FbxObjectManager* manager_;
    FbxImporter* importer_;
    FbxReaderV7* reader_;
    FbxResult* status_;
    FbxNamedPairTable<FbxNode*> nodes_{20};
    FbxFileIdMap ids_;
    // Owned until handed over to a document.
    FbxDocumentInfo* sceneInfo_ = nullptr;
    bool readGlobalSettings_ = false;
    FbxGlobalSettings* tempSettings_ = nullptr;
    bool readDefinitionCounts_ = true;
    FbxTypeCountList* typeCounts_ = nullptr;
    // Template objects, taken off the manager's list (the map destroys them).
    FbxTemplateMap templates_;
    FbxScene* scene_ = nullptr;
    // The document of the "Connections" being read: the source of "EP".
    FbxObject* documentEnd_ = nullptr;
    FbxDynArray<FbxTakeRecord*> takes_;
    FbxDocumentInfo* sceneInfoCopy_ = nullptr;
    FbxIOSettings* settings_ = nullptr;
    FbxProgressReport* progress_ = nullptr;
    bool outsideObjectsPass_ = true;
    bool stop_ = false;
};

}  // namespace rezida
