// The built-in classes of the library, in registration order, and their
// class-identity variables.
//
// Each class of the table belongs to one subsystem. The object system cannot
// name the classes of the subsystems above it, so a class takes part once its
// subsystem binds it (FbxClassTable::Bind) with its allocator, before the first
// object manager of the process is made; the first manager then registers
// every bound class in table order, parents first. A class whose subsystem is
// not part of the program stays unregistered and its identity variable null.
#pragma once

#include "object/classes/class_info.h"

namespace rezida {

// One slot per built-in class, in registration order.
enum class FbxClassSlot : int {
    None = -1,
    Object,
    Thumbnail,
    DocumentInfo,
    GeometryWeightedMap,
    Pose,
    ControlSetPlug,
    CharacterPose,
    IOSettings,
    Cache,
    GlobalSettings,
    IOBase,
    Environment,
    ObjectMetaData,
    Collection,
    CollectionExclusive,
    Document,
    Scene,
    Library,
    Container,
    ContainerTemplate,
    SceneReference,
    SelectionSet,
    SelectionNode,
    DisplayLayer,
    AnimStack,
    AnimLayer,
    AnimCurveNode,
    AnimCurveBase,
    AnimCurve,
    AnimCurveKFCurve,
    AnimEvaluator,
    AnimEvalClassic,
    Importer,
    Exporter,
    Node,
    GenericNode,
    Deformer,
    SubDeformer,
    Constraint,
    Video,
    SurfaceMaterial,
    NodeAttribute,
    Skin,
    BlendShape,
    VertexCacheDeformer,
    Cluster,
    BlendShapeChannel,
    ConstraintAim,
    ConstraintParent,
    ConstraintPosition,
    ConstraintRotation,
    ConstraintScale,
    Character,
    ConstraintSingleChainIK,
    ConstraintCustom,
    CachedEffect,
    LODGroup,
    Null,
    Marker,
    Camera,
    CameraStereo,
    CameraSwitcher,
    Light,
    Skeleton,
    OpticalReference,
    LayerContainer,
    GeometryBase,
    Shape,
    Geometry,
    Mesh,
    Patch,
    Nurbs,
    NurbsSurface,
    NurbsCurve,
    Line,
    TrimNurbsSurface,
    Boundary,
    ProceduralGeometry,
    SubDiv,
    Implementation,
    BindingTableBase,
    BindingTable,
    BindingOperator,
    Texture,
    FileTexture,
    LayeredTexture,
    ProceduralTexture,
    SurfaceLambert,
    SurfacePhong,
    CameraManipulator,
    Processor,
    ProcessorXRefCopy,
    ProcessorXRefCopyUserLibrary,
    ProcessorShaderDependency,
    Count,
};

class FbxClassTable {
public:
    static constexpr int kSlotCount = static_cast<int>(FbxClassSlot::Count);

    // Runs right after a class is registered: the steps of the registration
    // that belong to the class's subsystem. The animation layer's step for
    // FbxAnimCurveKFCurve installs the key-data allocator, copier and
    // releaser of animation curves (FbxCurveKeyImpl::Create, Clone and
    // Destroy); it runs once FbxAnimCurve makes its objects with the
    // allocator of FbxAnimCurveKFCurve. The shading
    // layer's step for FbxBindingOperator registers the built-in functions of
    // binding operators.
    using AfterRegistration = void (*)();
    // Runs when the last manager empties the registry: undoes what the
    // class's after-step registered elsewhere (the functions of binding
    // operators). The key factory stays installed.
    using BeforeForget = void (*)();

    // The class-identity variable of a slot: the registered record, or null.
    static FbxClassInfo* Id(FbxClassSlot slot) noexcept;
    static void SetId(FbxClassSlot slot, FbxClassInfo* classId) noexcept;

    // Makes the slot's class part of the program with its allocator (null for
    // an abstract class). FbxObject is bound from the start.
    static void Bind(FbxClassSlot slot, FbxObjectAllocator allocator,
                     AfterRegistration afterRegistration = nullptr,
                     BeforeForget beforeForget = nullptr) noexcept;
    static bool IsBound(FbxClassSlot slot) noexcept;

    static const char* ClassName(FbxClassSlot slot) noexcept;
    static FbxClassSlot Parent(FbxClassSlot slot) noexcept;

    // The first manager's registration: every bound class in table order
    // (its record, its registration and type-name index entry, its identity
    // variable and its own name prefix), each followed by its after-step. A
    // bound class whose parent is not registered is left out. Once
    // FbxAnimCurveKFCurve is registered, FbxAnimCurve takes its allocator and
    // its identity variable answers with the FbxAnimCurve record, so curves
    // made as FbxAnimCurve are FbxAnimCurveKFCurve objects reporting
    // FbxAnimCurve as their class.
    static void RegisterBuiltIns();
    // The last manager's side: the forget steps of the bound classes, in
    // reverse table order, then ResetIds.
    static void ForgetBuiltIns();
    // Nulls every identity variable (the registry is being emptied).
    static void ResetIds() noexcept;
};

}  // namespace rezida
