// The base of everything a node can carry (geometry, skeletons, cameras,
// lights, ...). An attribute is attached to a node as a source of the node's
// root property, so the nodes that use an attribute are its node
// destinations; one attribute can serve several nodes.
#pragma once

#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

// What an attribute is, as its class answers it; the rest of the library
// tells attributes apart by kind rather than by class tests.
enum class FbxAttributeKind : int {
    kUnknown = 0,
    kNull = 1,
    kMarker = 2,
    kSkeleton = 3,
    kMesh = 4,
    kNurbs = 5,
    kPatch = 6,
    kCamera = 7,
    kCameraStereo = 8,
    kCameraSwitcher = 9,
    kLight = 10,
    kOpticalReference = 11,
    // No class answers it; files may still name it, and it maps to markers.
    kOpticalMarker = 12,
    kNurbsCurve = 13,
    kTrimNurbsSurface = 14,
    kBoundary = 15,
    kNurbsSurface = 16,
    kShape = 17,
    kLODGroup = 18,
    kSubDiv = 19,
    kCachedEffect = 20,
    kLine = 21,
};

class FbxNode;

class FbxNodeAttribute : public FbxObject {
public:
    FbxNodeAttribute(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxNodeAttribute* Create(FbxObjectManager* manager, const char* name);
    static FbxNodeAttribute* CreateIn(FbxObject* container, const char* name);

    // Declares "Color" (0.8, 0.8, 0.8); every attribute class's builder runs
    // this first.
    void BuildProperties(bool forceSet) override;

    virtual FbxAttributeKind AttributeKind() const { return FbxAttributeKind::kUnknown; }

    // The nodes that use the attribute, in connection order.
    int NodeCount() const;
    // The same count under its second name.
    int NodeCountAlt() const { return NodeCount(); }
    // Null for an index outside 0 .. NodeCount() - 1.
    FbxNode* NodeAt(int index) const;

    const FbxPropertyRef& ColorProperty() const noexcept { return color_; }

    // The class record of a kind: its class for 0 to 21 (markers for 12),
    // FbxNodeAttribute for every other value. Null while that class is not
    // registered.
    static FbxClassInfo* AttributeClassForKind(int kind) noexcept;

private:
    FbxPropertyRef color_;
};

// The object when its class is FbxNodeAttribute or derives from it; null
// otherwise and for null.
FbxNodeAttribute* FbxCastToNodeAttribute(FbxObject* object);

}  // namespace rezida
