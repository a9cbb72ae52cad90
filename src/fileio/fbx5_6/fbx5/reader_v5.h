// The reader of FBX files older than version 6. Its codec is not in FBX 7
// mode, so it opens files up to major version 6. FBX 5 files come in two
// layouts: the older keeps models and settings as top-level fields, the
// newer has "Definitions" and "Objects" like FBX 6 (without property
// templates or references). The codec's older-layout flag tells them
// apart; the reader sets it from the file's version (FbxIsOlderLayout).
//
// The reader also reads a document from a codec already open at a nested
// scene: the scene of a character pose in an FBX 6 or older FBX 7 file.
#pragma once

#include "animation/filters/kf_curve_filter_settings.h"
#include "fileio/fbx5_6/shared/older_takes.h"
#include "fileio/import/codec_reader.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"
#include "foundation/containers/pair_table.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxAnimLayer;
class FbxCharacter;
class FbxCluster;
class FbxDocumentInfo;
class FbxGeometry;
class FbxGeometryBase;
class FbxLayerContainer;
class FbxMesh;
class FbxNode;
class FbxObject;
class FbxPose;
class FbxPropertyRef;
class FbxScene;
class FbxShape;
class FbxTakeRecord;
class FbxThumbnail;
class KFCurveChannel;
struct FbxTimeWarpSet;

// Whether a file of this version, whose section 0 does or does not hold a
// top-level "Definitions" field, is of the older FBX 5 layout: below 5,
// and 5.0 to 5.7, always; 5.8.0 exactly when it has no "Definitions".
bool FbxIsOlderLayout(int major, int minor, int revision, bool hasDefinitions);

class FbxReaderV5 : public FbxCodecReader {
public:
    FbxReaderV5(FbxObjectManager* manager, FbxImporter* importer, int readerId,
                FbxResult* status);
    ~FbxReaderV5() override;

    // Installs the constructor of this reader into the FBX reader factory;
    // runs before the first object manager, like the class bindings.
    static void Bind() noexcept;

    bool ReadOptions(bool parseFile) override;
    bool Read(FbxDocument* document) override;
    FbxDocumentInfo* GetSceneInfo() override { return sceneInfo_; }
    const FbxDynArray<FbxTakeRecord*>* GetTakeList() override { return &takes_; }

    // The header pass and the document read on a codec already open; the
    // reader's own codec is used again afterwards. A document read from a
    // given codec reads from its current position, in the layout the
    // codec's flag already names, and checks no password.
    bool ReadHeader(FbxFileCodec& codec, bool parseFile) override;
    bool ReadDocument(FbxDocument* document, FbxFileCodec& codec) override;

    // FileOpen with the same argument.
    virtual bool ForwardFileOpen(const char* fileName) { return FileOpen(fileName); }
    // 2 for an enciphered file, 1 for a binary one, 0 for ASCII (and without
    // an open file).
    int FileKind() const;

    // ---- Property blocks. ----

    // The "UserProperty" blocks of the current block become user properties
    // of the object; only files of the older layout keep them there.
    void ReadUserProperties(FbxObject* object);
    // The "Properties" field of the current block: one field per property
    // name gives the value of each property of the object and of its first
    // node attribute that is not animatable. Always true.
    bool ReadPropertiesBlock(FbxObject* object);

    // ---- Document and objects. ----

    // The "ObjectType" names of "Definitions" in file order, each once;
    // the older layout has none.
    bool ReadDefinitions(FbxDynArray<FbxCharString*>& typeNames);
    // One node per top-level "Model" field of the older layout, entered
    // into the node table; the nodes are tied into the scene afterwards.
    bool ReadModelsOldLayout();
    bool ReadObjects(FbxDocument* document, const FbxDynArray<FbxCharString*>& typeNames);
    bool ReadObject(FbxDocument* document, const char* typeName, const char* subtype,
                    const char* name, const char* fullName);
    // The word a constraint record names its kind with: 1 position to 6 aim,
    // 7 character, 0 for any other.
    static int ConstraintKindFromName(const char* subtype);

    // "Connections": kinds "OO", "PO" and "OP" between the objects read
    // under their full names; property ends are children of the root
    // property. Always true.
    bool ReadConnections();

    // The pose's "PoseNode" entries, their nodes found by full name; true.
    bool ReadPose(FbxScene* scene, FbxPose* pose, bool bindPose);
    // Every "Pose" field of the current block: bind and rest poses made,
    // read and added to the scene, character poses made from their
    // "PoseScene". False when a bind or rest pose was read.
    bool ReadPoses(FbxScene* scene);
    // The same for bind and rest poses only.
    void ReadBindPoses(FbxScene* scene);

    // The objects read, by their full names as written; the first of a name
    // stays.
    void RegisterObject(const char* fullName, FbxObject* object);

    // What the last read kept.
    const FbxNamedPairTable<FbxNode*>& NodeTable() const { return nodes_; }
    FbxObject* ObjectNamed(const char* fullName) const;
    const FbxDynArray<FbxObject*>& TextureList() const { return textureList_; }

    // ---- Models and node attributes (models_v5.cpp). ----

    // A model's block into its node: display fields, targets and child
    // names, the node attribute, then the older layout's limits and pivots
    // or the newer layout's "Properties".
    void ReadModel(FbxNode* node);
    // The attribute the "Type" field names (a mesh without one), read and
    // attached; the older layout's user properties of the model.
    void ReadNodeAttribute(FbxNode* node);
    // "LookAtModel" and "UpVectorModel" names, kept until the nodes exist.
    void ReadModelTargets(FbxNode* node);
    void ReadOldLimits(FbxNode* node);
    void ReadOldPivots(FbxNode* node);
    // The older layout's names become links once every model is read: the
    // hierarchy, cluster links and targets. Nothing for the newer layout.
    // True.
    bool ResolveOldLayoutReferences(FbxNode* root);
    void BuildHierarchy(FbxNode* root);
    void ResolveClusterLinks(FbxNode* root);
    void ResolveLookAtTargets(FbxNode* root);
    void ResolveUpVectorTargets(FbxNode* root);

    // ---- Cameras and gobos (cameras_v5.cpp). ----

    // The camera fields of a model block (or of a producer camera's block):
    // position, up vector and interest in both layouts, every other setting
    // in the older layout only. True.
    bool ReadCamera(FbxObject* camera);
    // Inside "GoboManager": the "Gobo" images, then the "LightGobo" fields
    // that give them to the lights of the scene's nodes.
    void ReadGoboManager(FbxScene* scene);

    // ---- Geometry, layers and deformers (geometry_v5.cpp). ----

    // The geometry a model block holds, read from the current block. The
    // newer layout keeps per-vertex data in layer elements as FBX 6 does;
    // the older keeps it in plain fields and names its textures by their
    // index in the model's texture list. Polygons with a corner naming no
    // control point are dropped as soon as the polygons are read, and UV
    // and colour indices outside their values become 0.
    bool ReadMesh(FbxObject* mesh);
    // False when a field did not match the surface (reported in the status).
    bool ReadNurbs(FbxObject* nurbs);
    bool ReadPatch(FbxObject* patch);
    // The six layer element kinds of the newer layout and their "Layer"
    // blocks.
    bool ReadLayers(FbxGeometryBase* geometry);
    // The older layout's "GeometryLayer" blocks, each a new layer whose
    // diffuse textures "LayerTextureInfo" describes; without any, a mesh's
    // layer 0 takes every texture of the list. False when a block named a
    // mode this geometry cannot have or an index outside its values.
    bool ReadGeometryLayers(FbxGeometryBase* geometry);
    bool ReadLayerTextureInfo(FbxGeometryBase* geometry, int layer);
    // "MaterialAssignation" and "TextureMode" shape layer 0's material and
    // diffuse texture indices; "Materials" and "TextureId" fill them.
    bool ReadMaterialAssignation(FbxMesh* mesh);
    bool ReadTextureIndices(FbxMesh* mesh);
    // Files before geometry version 124 could index textures past the end
    // of a layer's diffuse textures; those indices are made to name the
    // texture at their position in the list.
    bool PadTextureReferences(FbxGeometryBase* geometry);

    // "Link" blocks: clusters of the geometry's skin (made for the first
    // link when it has none), their bones named by model names.
    bool ReadLinks(FbxGeometry* geometry);
    // "Shape" blocks: one unnamed channel per shape on one unnamed blend
    // shape, which stays even without channels.
    bool ReadShapes(FbxGeometry* geometry);
    // "Deformer" objects of the newer layout.
    bool ReadSkin(FbxObject* skin);
    bool ReadCluster(FbxObject* cluster);


    // ---- Materials, textures, videos and media (shading_v5.cpp). ----

    // A material: in the newer layout from the fields of the object's block,
    // in the older layout from the "Material" field the codec has begun (its
    // text names the material, its block holds the colours). The shading
    // model is kept in lower case; the material stays a Phong one. True.
    bool ReadMaterial(FbxObject* material);
    // A file texture: in the newer layout its names, property block and
    // mapping fields; in the older layout, from the "Texture" field begun,
    // its name, media name, UV transform and texture parameters (its file
    // comes from the media list, RelinkMedia). True.
    bool ReadTexture(FbxObject* texture);
    // A video's property block, flags and names, with its "Content" written
    // to the media folder; true when it names a file. The older layout keeps
    // no videos here: true, nothing read.
    bool ReadVideo(FbxObject* video);
    // The "Material" fields of an older-layout geometry's block, each a new
    // Phong material on the geometry's layer 0 (option Material). True.
    bool ReadEmbeddedMaterials(FbxLayerContainer* geometry);
    // The "Texture" fields of an older-layout geometry's block, each a new
    // file texture appended to the texture list (option Texture). True.
    bool ReadEmbeddedTextures(FbxLayerContainer* geometry);
    // Later textures and materials equal to an earlier one leave the scene;
    // channels, connections and the objects read by name refer to the
    // earlier one instead.
    void MergeDuplicateTextures(FbxScene* scene);
    void MergeDuplicateMaterials(FbxScene* scene);
    // The older layout's "Media" clips (name to file, embedded content
    // written to the media folder) give their files to the textures, camera
    // backgrounds and lights that name them. True.
    bool RelinkMedia(FbxScene* scene);
    // Each clip of the older layout's "Media" section (the "Video" fields of
    // its "Video" block whose "Type" is "Clip"), in file order, handed to
    // `visit` (when not null) with its name and the codec inside its block.
    // The number of clips.
    using MediaClipVisitor = void (*)(void* context, const FbxCharString& name,
                                      FbxFileCodec& codec);
    static int VisitMediaClips(FbxFileCodec& codec, MediaClipVisitor visit, void* context);


    // ---- Characters, control sets and constraints (rigging_v5.cpp). ----

    // The older layout's "CHARACTER" fields of the current block, each a new
    // character of the scene; then a control set plug for each whose control
    // set is in use, and the inputs the characters name. Nothing for the
    // newer layout.
    void ReadCharacters(FbxScene* scene);
    // One character's body: flags and links, and in the older layout the
    // links' models, the filter set and the control set. The older layout
    // also names the character's input: its type (0 actor, 1 character,
    // 2 control set plug) and the index of the actor or character, written
    // to the outputs given (-1 for none).
    void ReadCharacter(FbxCharacter* character, int* inputType, int* inputIndex);
    // False, reading nothing, when the settings leave constraints out; the
    // object pass then disposes of the constraint.
    bool ReadConstraint(FbxObject* constraint);

    // ---- Takes, channels and document-level sections (takes_v5.cpp). ----

    // The "Takes" list of the current block into the take list.
    void ReadTakeList();
    // The document's "Takes": each listed and selected take read into a new
    // stack of its name; false when a take failed (the others are read).
    bool ReadTakes(FbxDocument* document);
    bool ReadTake(FbxScene* scene, FbxTakeRecord* take);
    // The take's content from the codec: time warps, the scene thumbnail
    // when missing, and the channels of the objects it animates; false when
    // the take's stack or layer is missing.
    bool ReadTakeContent(FbxFileCodec& codec, FbxScene* scene, FbxTakeRecord* take);
    // The take's "TimeWarps" as channel trees kept in its set (null: the
    // trees are dropped), where the channels of the take find them.
    void ReadTimeWarps(FbxFileCodec& codec, FbxTimeWarpSet* set);
    // Moves the take's curves and the record's local span by its import
    // offset (mode 1) or so that the earliest key lands on the offset (any
    // other mode). Always true.
    bool ShiftTakeTime(FbxScene* scene, FbxTakeRecord* take);
    // Camera switcher keys written as positions in the switcher's own name
    // list become positions among the scene's cameras.
    void FixCameraSwitcherAnimation(FbxScene* scene);
    // The "Channel" fields of the current block applied to the object's
    // properties: values, and key curves copied into the take's layer.
    void ReadChannels(FbxFileCodec& codec, FbxObject* object);
    // The same on the reader's codec, values only (a model's property
    // values written as channels).
    void ReadChannelDefaults(FbxObject* object);
    // The "<shape> (Shape)" channels of the tree into the deform percent of
    // the channels of the geometry's shapes.
    void ApplyShapeChannels(KFCurveChannel* root, FbxGeometry& geometry, bool valuesOnly);
    // One channel (null: nothing) into the property: its value and, unless
    // `valuesOnly`, its keys in the take's layer.
    void ApplyChannel(KFCurveChannel* channel, const FbxPropertyRef& property, bool valuesOnly);
    // Each camera whose background media name is the name of a file texture
    // of the scene gets that texture (the last of several) as the only
    // source of its "Background Texture". True.
    bool LinkCameraBackgroundTextures(FbxScene* scene);

    // Document-level sections (document_sections_v5.cpp), read at the
    // codec's current level. The older layout keeps the renderer and time
    // settings, with the producer cameras' fields, in one pass.
    void ReadSwitcherSection(FbxScene* scene);
    void ReadAmbientRenderSettings(FbxScene* scene);
    void ReadFogOptions(FbxScene* scene);
    void ReadShadowPlanes(FbxScene* scene);
    void ReadTimeSettings(FbxScene* scene);
    void ReadRendererSettings(FbxScene* scene);
    void ReadOldRenderAndTimeSettings(FbxScene* scene);
    // New document information (the caller owns it) or null.
    FbxDocumentInfo* ReadSceneInfoSection();
    FbxDocumentInfo* ReadSceneInfo(const char* type);
    FbxThumbnail* ReadSceneThumbnail();
    // "SceneGenericPersistence": its "SceneInfo" replaces the reader's.
    void ReadScenePersistence();
    // "SceneGenericPersistence" in the document read: its poses, then its
    // scene information as the document's.
    void ReadSceneGenericPersistence(FbxScene* scene);
    // "Model::" followed by a producer camera's name (no bottom camera in
    // FBX 5) or "Camera Switcher" loses the prefix; other names stay.
    static FbxCharString ProducerCameraName(const FbxCharString& name);

private:
    // The light, fog, shadow, renderer and time settings: top-level fields
    // of the older layout, the "Version5" block of the newer.
    void ReadGlobalSettingsSections(FbxScene* scene, bool older);
    void ReadTakeObjects(FbxFileCodec& codec, FbxScene* scene);
    void ReadChannelTree(FbxFileCodec& codec, FbxObject* object, bool valuesOnly);

    // The layer that the take being read fills.
    FbxAnimLayer* currentAnimLayer_ = nullptr;
    // The scene's stacks by name while the takes are read.
    FbxTakeStackIndex takeStacks_;

protected:
    bool StoresRenderResolution() const override { return true; }
    bool OpensFirstSection() const override { return false; }

private:
    bool ReadPoseFields(FbxScene* scene, bool characterPoses);
    // The codec of the read under way, else the reader's own.
    FbxFileCodec* ReadingCodec() const { return codec_ != nullptr ? codec_ : Codec(); }
    bool ReadHeaderWith(FbxFileCodec* codec, bool parseFile);
    bool ReadDocumentWith(FbxDocument* document, FbxFileCodec* passed);
    void ReadHeaderOptions();
    // Sets the codec's older-layout flag from the version of section 0 and,
    // for 5.8.0, from a "Definitions" field in section 0 (opened for the
    // test when no section is open).
    void ApplyOlderLayoutRule();
    bool SectionZeroHasDefinitions();
    void ReadDocumentSections(FbxDocument* document, FbxScene* scene, bool* ok);
    void Fail(int code, const char* message) const;
    void RegisterAndConnect(FbxDocument* document, const char* fullName, FbxObject* object);
    bool ReadConstraintObject(FbxScene* scene, FbxDocument* document, int kind,
                              const char* name, const char* fullName);
    bool ReadCharacterPoseScene(FbxObject* pose);

    FbxFileCodec* codec_ = nullptr;
    FbxNamedPairTable<FbxNode*> nodes_{20};
    FbxNamedPairTable<FbxObject*> lookAtTargets_{20};
    FbxNamedPairTable<FbxObject*> upVectorTargets_{20};
    FbxNamedPairTable<FbxObject*> cameraBackgroundTextures_{20};
    FbxOrderedMap<FbxCharString, FbxObject*> objects_;
    FbxDynArray<FbxTakeRecord*> takes_;
    FbxDocumentInfo* sceneInfo_ = nullptr;
    // Textures in the order of the file's "Texture" records; the older
    // geometry fields name textures by their index in it. Not owned.
    FbxDynArray<FbxObject*> textureList_;
};

}  // namespace rezida
