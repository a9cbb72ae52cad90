// The document's preparation of media objects for writing.
#include "foundation/strings/path_util.h"
#include "object/classes/class_table.h"
#include "object/objects/object_criterion.h"
#include "object/objects/object_manager.h"
#include "scene/documents/document.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

FbxObjectCriterion SlotCriterion(FbxClassSlot slot) {
    return FbxObjectCriterion::ClassIsA(FbxClassTable::Id(slot));
}

// A null object answers false, so a node's attribute can be passed in without a test of its own.
bool IsOfSlot(const FbxObject* object, FbxClassSlot slot) {
    return object != nullptr && object->IsOfClass(FbxClassTable::Id(slot));
}

FbxCharString TextOf(const FbxObject& object, const char* propertyName) {
    return object.RootProperty().ChildByName(propertyName).GetString();
}

}  // namespace

// Makes a video, gives it the file names and hangs it on the property. Null does not mean failure
// alone: it is also the answer when the property already has a video, so a caller gets an object
// only when this call made one.
FbxObject* FbxDocument::EnsureVideo(const FbxPropertyRef& property, const FbxCharString& fileName,
                                    const FbxCharString& relativeFileName, const char* name) {
    FbxClassInfo* video = FbxClassTable::Id(FbxClassSlot::Video);
    if (video == nullptr || OwningManager() == nullptr || !property.IsUsable()) return nullptr;
    // This test is what makes a repeated preparation harmless: a second run finds the first run's
    // video and adds no other.
    if (property.CountSourceObjectsMatching(SlotCriterion(FbxClassSlot::Video)) > 0) {
        return nullptr;
    }
    FbxObject* made = OwningManager()->MakeObject(video, name, nullptr, nullptr);
    if (made == nullptr) return nullptr;
    // The hook is optional. Without it the video is still made and linked, but no file names are
    // stored in it.
    if (Hooks().storeVideoFileNames != nullptr) {
        Hooks().storeVideoFileNames(*made, fileName.Text(), relativeFileName.Text());
    }
    (void)property.LinkSourceObject(made, 0);
    return made;
}

void FbxDocument::CreateMissingVideos() {
    // The running name: the media name of the last file texture handled.
    FbxCharString media;

    const FbxObjectCriterion fileTextures = SlotCriterion(FbxClassSlot::FileTexture);
    if (Hooks().fileTextureNames != nullptr) {
        for (int i = 0; i < MemberCount(fileTextures); ++i) {
            FbxObject* texture = MemberAt(fileTextures, i);
            if (texture == nullptr || texture->HasReferencedObject()) continue;
            FbxCharString fileName, relativeFileName;
            if (!Hooks().fileTextureNames(*texture, fileName, relativeFileName, media)) continue;
            // Skipped only when all three are blank. A media name alone is enough for a video, and
            // when only a path is known the texture's own name serves as the video's name.
            if (fileName.IsBlank() && relativeFileName.IsBlank() && media.IsBlank()) continue;
            (void)EnsureVideo(texture->RootProperty(), fileName, relativeFileName,
                              media.IsBlank() ? texture->NameText() : media.Text());
        }
    }

    // Lights with a gobo image.
    const FbxObjectCriterion nodes = FbxObjectCriterion::ClassIsA(FbxNode::StaticClassId());
    for (int i = 0; i < MemberCount(nodes); ++i) {
        auto* node = dynamic_cast<FbxNode*>(MemberAt(nodes, i));
        if (node == nullptr || node->HasReferencedObject()) continue;
        FbxObject* light = node->NodeAttribute();
        // The video will hang on the node and not on the light, so two nodes sharing one light
        // each get their own.
        if (!IsOfSlot(light, FbxClassSlot::Light) || light->HasReferencedObject()) continue;
        const FbxCharString gobo = TextOf(*light, "FileName");
        if (gobo.IsBlank()) continue;
        media = FbxPathUtil::FileNamePart(gobo.Text(), true);
        (void)EnsureVideo(node->RootProperty(), gobo, FbxCharString(), media.Text());
    }

    // Binding tables that describe their implementation by URL. A table
    // with neither URL gets no video: one with no file would name nothing,
    // whatever name the passes above left behind.
    const FbxObjectCriterion tables = SlotCriterion(FbxClassSlot::BindingTable);
    // Without a registered binding table class there is nothing to look for, so the last pass ends
    // before any member is asked for.
    if (FbxClassTable::Id(FbxClassSlot::BindingTable) == nullptr) return;
    for (int i = 0; i < MemberCount(tables); ++i) {
        FbxObject* table = MemberAt(tables, i);
        if (table == nullptr) continue;
        const FbxCharString absolute = TextOf(*table, "DescAbsoluteURL");
        const FbxCharString relative = TextOf(*table, "DescRelativeURL");
        if (absolute.IsBlank() && relative.IsBlank()) continue;
        // The link goes to the URL property itself, not to the table's root. A table without a
        // "DescAbsoluteURL" property therefore gets no video, even when its relative URL is
        // filled.
        FbxObject* video = EnsureVideo(table->RootProperty().ChildByName("DescAbsoluteURL"),
                                       absolute, relative, table->NameText());
        // Only this pass makes the new video a member of the document; the two above leave it
        // reachable through its link.
        if (video != nullptr) (void)AddMember(video);
    }
}

}  // namespace rezida
