// "Connections" of FBX 5 and FBX 6 files: "Connect" records naming their ends by the
// objects' full names as written ("Model::Cube") and, for property ends, by
// property paths. The older layout attached deformers, weighted maps and the
// textures of lights and cameras to the model; the scene model attaches them
// to the model's attribute, so those links move there.
#include "fileio/codec/file_codec.h"
#include "fileio/document_read/connection_rules.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "scene/documents/document.h"
#include "scene/nodes/node.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {

namespace {

// One end of a record: the object, and the property of it the record names
// (unusable for an object end).
struct ConnectEnd {
    FbxObject* object = nullptr;
    FbxPropertyRef property;
};

// The property named on the end's object (FBX 6 by path, FBX 5 among the
// root's children); an end whose property does not resolve loses its object.
void ResolveProperty(ConnectEnd& end, const char* name, bool byPath = true) {
    end.property = byPath ? end.object->PropertyByPath(name, true)
                          : end.object->PropertyByName(name, true);
    if (!end.property.IsUsable()) end.object = nullptr;
}

}  // namespace

void FbxReaderV6::RedirectToNodeAttribute(FbxObject*& source, FbxObject*& destination) {
    if (source == nullptr || destination == nullptr) return;
    auto* node = dynamic_cast<FbxNode*>(destination);
    if (node == nullptr) return;
    const bool toAttribute =
        FbxDerivesFromSlot(source, FbxClassSlot::Deformer) ||
        FbxDerivesFromSlot(source, FbxClassSlot::GeometryWeightedMap) ||
        (FbxDerivesFromSlot(source, FbxClassSlot::Texture) &&
         (node->Light<FbxNodeAttribute>() != nullptr || node->Camera<FbxNodeAttribute>() != nullptr));
    if (toAttribute) destination = node->AttributeCount() > 0 ? node->AttributeAt(0) : nullptr;
}

bool FbxReaderV6::ReadConnections(FbxDocument* document) {
    if (!codec_->BeginField("Connections")) return true;
    if (!codec_->EnterBlock()) {
        codec_->EndField();
        return true;
    }
    const auto next = [this]() { return codec_->ReadNextString(); };
    const auto lookUp = [this](const char* name) { return ObjectNamed(name); };
    while (codec_->BeginField("Connect")) {
        // The kind counts whole, as far as 31 characters.
        const FbxCharString kind = FbxCharString(next()).Head(31);
        ConnectEnd source;
        ConnectEnd destination;
        if (kind.EqualsText("OO") || kind.EqualsText("OD")) {
            source.object = lookUp(next());
            destination.object = lookUp(next());
            RedirectToNodeAttribute(source.object, destination.object);
        } else if (kind.EqualsText("PO") || kind.EqualsText("PP")) {
            // A missing source leaves its property name to be read as the
            // next object name: the record then links nothing.
            source.object = lookUp(next());
            if (source.object != nullptr) ResolveProperty(source, next());
            destination.object = lookUp(next());
            if (kind.EqualsText("PP") && destination.object != nullptr) {
                ResolveProperty(destination, next());
            }
        } else if (kind.EqualsText("OP")) {
            source.object = lookUp(next());
            destination.object = lookUp(next());
            if (destination.object != nullptr) {
                const FbxCharString name(next());
                if (name.EqualsText("Background Texture") ||
                    name.EqualsText("Foreground Texture")) {
                    // The texture goes to the camera's property, or to the
                    // camera itself when it has no such property.
                    RedirectToNodeAttribute(source.object, destination.object);
                    if (destination.object != nullptr) {
                        destination.property =
                            destination.object->PropertyByPath(name.Text(), true);
                    }
                } else {
                    ResolveProperty(destination, name.Text());
                }
            }
        } else if (kind.EqualsText("EP")) {
            (void)next();
            destination.object = lookUp(next());
            if (destination.object != nullptr) ResolveProperty(destination, next());
            source.object = document;
        }
        FbxLinkConnectEnds(source.object, source.property, destination.object,
                           destination.property, objects_.Count() + 1);
        codec_->EndField();
    }
    codec_->EndBlock();
    codec_->EndField();
    return true;
}

// FBX 5 files know "OO", "PO" and "OP" only, without redirection.
bool FbxReaderV5::ReadConnections() {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr || !codec->BeginField("Connections")) return true;
    if (!codec->EnterBlock()) {
        codec->EndField();
        return true;
    }
    const auto next = [codec]() { return codec->ReadNextString(); };
    const auto lookUp = [this](const char* name) { return ObjectNamed(name); };
    while (codec->BeginField("Connect")) {
        const FbxCharString kind = FbxCharString(next()).Head(31);
        ConnectEnd source;
        ConnectEnd destination;
        if (kind.EqualsText("OO")) {
            source.object = lookUp(next());
            destination.object = lookUp(next());
        } else if (kind.EqualsText("PO")) {
            source.object = lookUp(next());
            if (source.object != nullptr) ResolveProperty(source, next(), false);
            destination.object = lookUp(next());
        } else if (kind.EqualsText("OP")) {
            source.object = lookUp(next());
            destination.object = lookUp(next());
            if (destination.object != nullptr) ResolveProperty(destination, next(), false);
        }
        FbxLinkConnectEnds(source.object, source.property, destination.object,
                           destination.property, objects_.Count() + 1);
        codec->EndField();
    }
    codec->EndBlock();
    codec->EndField();
    return true;
}

}  // namespace rezida
