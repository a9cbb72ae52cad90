// "Connections": the links between the objects and properties of a file, by
// file id, in file order.
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/document_read/connection_rules.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "scene/documents/document.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {

namespace {

// One end of a record: an object, and a property of it when the record
// names one (else the object's root property).
struct End {
    FbxObject* object = nullptr;
    FbxPropertyRef property;
    bool present = false;
};

End ObjectEnd(FbxObject* object) {
    End end;
    end.object = object;
    if (object != nullptr) {
        end.property = object->RootProperty();
        end.present = end.property.IsUsable();
    }
    return end;
}

End PropertyEnd(FbxObject* object, const FbxCharString& path) {
    End end;
    end.object = object;
    if (object != nullptr) {
        end.property = object->PropertyByPath(path.Text(), true);
        end.present = end.property.IsUsable();
    }
    return end;
}

}  // namespace

void FbxReaderV7State::ReadOneConnection() {
    // The kind is one of six two-letter texts (only its first 31 characters
    // count, which no longer text can match); known before the names are
    // read, which reuse the buffer its text stands in.
    const char* kind = codec_->ReadNextString();
    const auto is = [kind](const char* text) { return std::strcmp(kind, text) == 0; };
    const bool oo = is("OO"), od = is("OD"), op = is("OP"), po = is("PO"), pp = is("PP"),
               ep = is("EP");
    const auto readId = [this]() { return codec_->ReadNextInt64(); };
    const auto readName = [this]() { return FbxCharString(codec_->ReadNextString()); };
    End source;
    End destination;
    bool objectToObject = false;
    if (oo || od) {
        source = ObjectEnd(ObjectById(readId()));
        destination = ObjectEnd(ObjectById(readId()));
        objectToObject = true;
    } else if (op) {
        source = ObjectEnd(ObjectById(readId()));
        FbxObject* object = ObjectById(readId());
        destination = PropertyEnd(object, readName());
    } else if (po) {
        FbxObject* object = ObjectById(readId());
        source = PropertyEnd(object, readName());
        destination = ObjectEnd(ObjectById(readId()));
    } else if (pp) {
        FbxObject* object = ObjectById(readId());
        source = PropertyEnd(object, readName());
        FbxObject* other = ObjectById(readId());
        destination = PropertyEnd(other, readName());
    } else if (ep) {
        FbxObject* object = ObjectById(readId());
        destination = PropertyEnd(object, readName());
        source = ObjectEnd(documentEnd_);
    } else {
        return;
    }
    if (!source.present || !destination.present) return;
    if (po || pp) {
        if (!destination.property.HasSourceProperty(source.property)) {
            (void)destination.property.LinkSourceProperty(source.property);
        }
        return;
    }
    if (FbxIsSceneRootNode(source.object)) return;
    if (objectToObject) {
        if (FbxWouldBeOwnAncestor(source.object, destination.object, RegisteredCount() + 1)) return;
        // A texture can be a layer of one layered texture twice, and a node
        // can use one material in two slots: those pairs link again.
        const bool repeatable =
            (FbxDerivesFromSlot(source.object, FbxClassSlot::Texture) &&
             FbxDerivesFromSlot(destination.object, FbxClassSlot::LayeredTexture)) ||
            (FbxDerivesFromSlot(source.object, FbxClassSlot::SurfaceMaterial) &&
             FbxDerivesFromSlot(destination.object, FbxClassSlot::Node));
        if (repeatable || !destination.property.HasSourceObject(source.object)) {
            (void)destination.property.LinkSourceObject(source.object, 0);
        }
        return;
    }
    if (!destination.property.HasSourceObject(source.object)) {
        (void)destination.property.LinkSourceObject(source.object, 0);
    }
}

bool FbxReaderV7State::ReadConnections(FbxDocument* document) {
    if (!codec_->BeginField("Connections")) return true;
    if (!codec_->EnterBlock()) {
        codec_->EndField();
        return true;
    }
    documentEnd_ = document;
    while (codec_->BeginField("C")) {
        ReadOneConnection();
        codec_->EndField();
    }
    documentEnd_ = nullptr;
    codec_->EndBlock();
    codec_->EndField();
    return true;
}

}  // namespace rezida
