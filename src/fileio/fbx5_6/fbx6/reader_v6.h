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

#include "animation/filters/kf_curve_filter_settings.h"
#include "fileio/document_read/template_map.h"
#include "fileio/fbx5_6/shared/older_takes.h"
#include "fileio/import/codec_reader.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"
#include "foundation/containers/pair_table.h"
#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "object/classes/class_table.h"
#include "object/values/unit_scale.h"
#include "scene/scene_wide/axis_convention.h"

namespace rezida {

class FbxAnimCurveNode;
class FbxAnimLayer;
class FbxAnimStack;
class FbxCharacter;
class FbxClassInfo;
class FbxCluster;
class FbxDocumentInfo;
class FbxExternalReferenceTable;
class FbxGlobalSettings;
class FbxGeometry;
class FbxGeometryBase;
class FbxNode;
class FbxNodeAttribute;
class FbxObject;
class FbxPose;
class FbxProgressReport;
class FbxScene;
class FbxSelectionNode;
class FbxShape;
class FbxTakeRecord;
class FbxThumbnail;
class FbxPropertyRef;
class FbxTypeCountList;
class KFCurve;
class KFCurveChannel;
struct FbxTimeWarpSet;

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

    // ---- Poses and selection sets. ----

    // The pose's "PoseNode" entries, their nodes found by full name; true.
    bool ReadPose(FbxScene* scene, FbxPose* pose, bool bindPose);
    bool ReadSelectionNode(FbxSelectionNode* node);
    bool ReadSelectionSet(FbxObject* set);

    // ---- Geometry sections and their layers (geometry_v6.cpp). ----

    // The section readers work inside the section's block; the geometry a
    // "Model" section carries is read by the same readers. False for a
    // format error of a NURBS or curve (code 1 in the status); a trimmed
    // surface answers whether it holds "FlipNormals".
    bool ReadMesh(FbxObject* mesh);
    bool ReadSubdivision(FbxObject* subdivision);
    bool ReadNurbs(FbxObject* nurbs);
    bool ReadNurbsSurface(FbxObject* surface);
    bool ReadNurbsCurve(FbxObject* curve);
    bool ReadPatch(FbxObject* patch);
    bool ReadTrimNurbsSurface(FbxObject* surface);
    bool ReadBoundary(FbxObject* boundary);
    // The layer elements of the block and the "Layer" fields placing them.
    bool ReadLayers(FbxGeometryBase* geometry);
    // What meshes, NURBS and patches read after their own fields: the
    // layers, then the "Link" and "Shape" fields.
    void ReadGeometryExtras(FbxGeometry* geometry);
    // Mesh, NURBS or patch attribute of a model.
    bool ReadGeometryAttribute(FbxObject* attribute);

    // ---- Shapes, links and deformer sections (deformers_v6.cpp). ----

    // "Shape" fields: one blend shape with one channel per shape; false
    // when an object cannot be made.
    bool ReadShapes(FbxGeometry* geometry);
    // "Link" fields: clusters of the geometry's skin.
    bool ReadLinks(FbxGeometry* geometry);
    bool ReadSkin(FbxObject* skin);
    bool ReadCluster(FbxObject* cluster);
    bool ReadVertexCacheDeformer(FbxObject* deformer);
    bool ReadGlobalSettingsObject(FbxObject* settings);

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

    // ---- Document-level sections. ----

    // "Settings": time mode, protocol, snap mode, time line and markers.
    void ReadTimeSettings(FbxScene* scene);
    // "RendererSetting": the default camera of the global settings and of
    // the producer cameras (when they know it), and the viewing mode.
    void ReadRendererSettings(FbxScene* scene);
    // "Switcher" into the producer cameras' switcher, when they have one.
    void ReadSwitcherSection(FbxScene* scene);
    // The light settings reset, then ambient light, fog and shadow planes.
    void ReadVersion5Settings(FbxScene* scene);
    void ReadAmbientRenderSettings(FbxScene* scene);
    void ReadFogOptions(FbxScene* scene);
    void ReadShadowPlanes(FbxScene* scene);
    // A new document information of a "SceneInfo" field of type
    // "UserData" (any letter case) with its thumbnail and metadata; null
    // otherwise. The caller owns it.
    FbxDocumentInfo* ReadSceneInfoSection();
    FbxDocumentInfo* ReadSceneInfo(const char* type);
    // A new thumbnail of a "Thumbnail" field with a block, a known size and
    // no encoding; null otherwise. The caller owns it.
    FbxThumbnail* ReadSceneThumbnail();
    // "Model::" followed by a producer camera's name or "Camera Switcher"
    // loses the prefix; other names stay.
    static FbxCharString ProducerCameraName(const FbxCharString& name);

    // ---- Takes and their animation channels. ----

    // The document's "Takes": each listed and selected take read into the
    // stack of its name; false when a take failed (the others are read).
    bool ReadTakes(FbxDocument* document);
    bool ReadTake(FbxScene* scene, FbxTakeRecord* take);
    // The scene's stack of a take's name (the first of that name among the
    // scene's stacks), made when there is none; through the index of stacks
    // by name while the takes are read, so that many takes stay linear.
    FbxAnimStack* TakeStack(FbxScene* scene, const char* name);
    // The take's content from the codec: layer names, time warps, the scene
    // thumbnail when missing, and the channels of every object block.
    bool ReadTakeContent(FbxFileCodec& codec, FbxScene* scene, FbxAnimStack* stack,
                         FbxTakeRecord* take);
    void ReadLayerNames(FbxFileCodec& codec, FbxTakeRecord* take);
    void ReadTimeWarps(FbxFileCodec& codec, FbxTimeWarpSet* set, FbxScene* scene);
    // The channel enters the reader's table under the id, and a curve made
    // in the scene from its key curve enters the take's set.
    void AddTimeWarp(int id, KFCurveChannel* channel, FbxTimeWarpSet* set, FbxScene* scene);
    // Moves the take's curves by its import offset (mode 1) or so that the
    // earliest key lands on the offset (any other mode). Always true.
    bool ShiftTakeTime(FbxScene* scene, FbxAnimStack* stack, int offsetMode,
                       FbxTimeValue offset);
    // Camera switcher keys written as positions in the switcher's own name
    // list become positions among the scene's cameras.
    void FixCameraSwitcherAnimation(FbxScene* scene);
    // Blend shape weights animated as properties of the geometry (or its
    // node) named like the target shape move to the channel's
    // "DeformPercent".
    void FixBlendShapeAnimation(FbxScene* scene);

    // The "Channel" fields of an object's take block.
    void ReadChannels(FbxFileCodec& codec, FbxObject* object, FbxAnimStack* stack,
                      bool inTransform);
    // One channel block into the property's curve nodes in the stack's
    // layers (made when missing, "Layer1", "Layer2", ... past the stack's).
    void ReadPropertyChannel(FbxFileCodec& codec, const FbxPropertyRef& property,
                             FbxAnimStack* stack);
    // One layer of a channel tree into a curve node: channel values, curves
    // taking the key curves read, extrapolation, and the take's time-warp
    // curve of the channel's warp.
    void ChannelToCurveNode(FbxDynArray<KFCurve*>& slots, KFCurveChannel* channel, int count,
                            FbxAnimCurveNode* node);
    // ---- Materials, textures, implementations, binding tables and media. ----

    // The material of a "Material" section, of the class its shading model
    // names (the header's text, else the "ShadingModel" field), or an
    // instance of the source material; null when none results.
    FbxObject* ReadMaterial(const char* name, const char* shadingModel, FbxObject* source);
    bool ReadTexture(FbxObject* texture);
    bool ReadLayeredTexture(FbxObject* texture);
    bool ReadImplementation(FbxObject* implementation);
    bool ReadBindingTable(FbxObject* table);
    bool ReadBindingOperator(FbxObject* bindingOperator);
    bool ReadCollection(FbxObject* collection);
    bool ReadDocumentObject(FbxObject* document);
    // True when the video ends with a file name.
    bool ReadVideo(FbxObject* video);
    // False for a thumbnail without a size.
    bool ReadThumbnail(FbxObject* thumbnail);
    bool ReadCache(FbxObject* cache);
    bool ReadContainer(FbxObject* container);
    bool ReadCameraPrecompContent(FbxObject* camera);
    // After the objects pass: texture file names cleaned, and the media of
    // cameras and lights pointed at the files of the textures they name.
    bool FixTextureFileNames(FbxDocument* document);
    // The fields of a section of these kinds after the objects pass made its
    // object; false for a type that has no reader here.
    bool ReadShadingOrMediaSection(const char* typeName, const char* subtype,
                                   FbxObject* object);

    // What the last read kept.
    const FbxNamedPairTable<FbxNode*>& NodeTable() const { return nodes_; }
    FbxObject* ObjectNamed(const char* fullName) const;
    const FbxTemplateMap& Templates() const { return templates_; }

    // ---- Characters, control sets and constraints (rigging_v6.cpp). ----

    // A character's section: its property block, flags, single links and
    // groups of links (nodes come with the connections).
    void ReadCharacter(FbxCharacter* character);
    // False, reading nothing, when the settings leave constraints out; the
    // object pass then disposes of the constraint.
    bool ReadConstraint(FbxObject* constraint);

    // ---- Fix-ups after reading (fixups_v6.cpp). ----

    // Each layer of every layered texture of the scene takes the "Texture
    // alpha" of its texture (material_converter.cpp).
    static void FixLayeredTextureAlphas(FbxScene* scene);
    // The passes over a scene whose objects, connections and takes are read,
    // in their order; none of them fails the read.
    void FixUpScene(FbxScene* scene);
    // Models whose camera is named like a producer camera give it their
    // settings and go, from the node table as well; the last camera
    // switcher model gives the scene its switcher and stays.
    void TakeProducerCameraNodes(FbxScene* scene);
    // Entries of the object map whose objects the passes destroyed go.
    void ForgetDestroyedObjects();
    static void RebuildTrimSurfaceRegions(FbxScene* scene);
    // The base mesh of each subdivision that has a node is that node's
    // second attribute, its finest mesh the last of more than two.
    static void LinkSubdivLevels(FbxScene* scene);
    // After a successful read: the objects of each sub-document, each
    // visited once, lose the prefix "<sub-document>::".
    static void StripDocumentPrefixes(FbxDocument* document);
    // While opening with flag bit 0: the axis system, unit and time mode of
    // the file's "GlobalSettings" object.
    void ReadGlobalSettingsAtOpen();

protected:
    bool StoresRenderResolution() const override { return true; }
    bool OpensFirstSection() const override { return false; }
    void AfterOpen(bool opened) override;

private:
    class DocumentFlow;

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
    void SetIntOption(const char* path, int value) const;
    FbxCharString StringOption(const char* path) const;
    void Fail(int code, const char* message) const;
    // "Register": the first object of a name stays.
    void RegisterObject(const char* fullName, FbxObject* object);
    void Connect(FbxDocument* document, FbxObject* object);
    void RegisterAndConnect(FbxDocument* document, const char* fullName, FbxObject* object);
    FbxObject* ReferencedObject(const char* referenceName,
                                const FbxExternalReferenceTable& references) const;
    // The instance-th record of the field at `field` of the current block.
    bool ReadOneProperty(FbxObject* object, FbxFileCodec& codec, int field, int instance,
                         bool seventy, bool allowAttribute);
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
    // The reader's time-warp channels given up (their key curves stay with
    // the curves made from them) and the table emptied.
    void ReleaseTakeTimeWarps();
    // The geometry and deformer sections and their readers.
    struct GeometryRow {
        const char* typeName;
        const char* subtype;
        FbxClassSlot slot;
        bool (FbxReaderV6::*read)(FbxObject*);
    };
    static const GeometryRow* FindGeometryRow(const char* typeName, const char* subtype,
                                              bool scene);
    bool ReadGeometrySection(FbxDocument* document, const GeometryRow& row, const char* name,
                             const char* fullName, FbxObject* referenced);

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
    // The layer that the take being read fills, the time-warp channels of
    // that take by id (held by the reader until the take ends) and the
    // scene's time-warp set of the take.
    FbxAnimLayer* currentAnimLayer_ = nullptr;
    FbxTakeStackIndex takeStacks_;
    KFCurveTimeWarpPairs timeWarps_{20};
    FbxTimeWarpSet* takeTimeWarps_ = nullptr;
    bool progressMuted_ = true;
    // Position, up vector and look-at point of the last camera read.
    FbxVec4 lastCameraVectors_[3];
};

}  // namespace rezida
