/*
 * Makes a collection act as a document that owns an information object and take records, can be
 * nested in other documents, and finds animation stacks and takes by name. Nesting is made of
 * connections: OnConnectionEvent refuses those that would form a loop, and the walks up to the
 * owners and down through nested documents build on that. The cross-document queries combine the
 * downward walk with the reference links of the members. Name lookups share one index that is used
 * only while a take batch is open; outside a batch, or when the index cannot be built, they search
 * one by one.
 */
#include "scene/documents/document.h"

#include <cstring>

#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "object/properties/link_point.h"
#include "object/values/value_kind.h"
#include "scene/documents/document_info.h"
#include "scene/documents/property_declare.h"
#include "scene/documents/take_record.h"
#include "scene/documents/thumbnail.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

// Process-wide; installed once by the animation subsystem.
FbxDocumentHooks documentHooks;

FbxObjectCriterion AnyObject() { return FbxObjectCriterion::ClassIsA(FbxObject::StaticClassId()); }

template <typename T, typename U>
bool ListHolds(const FbxDynArray<T*>& list, const U* entry) {
    for (const T* held : list) {
        if (held == entry) return true;
    }
    return false;
}

template <typename T>
void AppendOnce(FbxDynArray<T*>& list, T* entry) {
    // Null is dropped here, so callers can pass the answer of DocumentOf straight in. An entry the
    // list has no room for is left out, and the counts the callers return cover only what was
    // stored.
    if (entry != nullptr && !ListHolds(list, entry)) (void)list.Append(entry);
}

// Null also stands for an object whose owning document is not an FbxDocument, so such objects drop
// out of the cross-document queries.
FbxDocument* DocumentOf(const FbxObject* object) {
    return object != nullptr ? dynamic_cast<FbxDocument*>(object->OwningDocument()) : nullptr;
}

}  // namespace

// A document that never went through TearDown still owns its take records; after a teardown the
// list is already empty.
FbxDocument::~FbxDocument() { ClearTakeRecords(); }

// The whole set is replaced for all documents at once. A hook left null is skipped by
// SetTakeRecord.
void FbxDocument::InstallHooks(const FbxDocumentHooks& hooks) noexcept { documentHooks = hooks; }

const FbxDocumentHooks& FbxDocument::Hooks() noexcept { return documentHooks; }

FbxClassInfo* FbxDocument::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Document);
}

FbxClassInfo* FbxDocument::ClassIdOf() const { return StaticClassId(); }

FbxDocument* FbxDocument::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxDocument>(manager, name);
}

FbxDocument* FbxDocument::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxDocument>(container, name);
}

// ---- Slot overrides. ----

bool FbxDocument::InitStorage(FbxObject* cloneSource) {
    const bool result = FbxCollection::InitStorage(cloneSource);
    contentStore_ = nullptr;
    info_ = FbxDocumentInfo::Create(OwningManager(), "");
    if (info_ == nullptr) return result;
    // Only the document destroys its information object.
    OwningManager()->ForgetObject(info_);
    // A clone gets an information object of its own, filled from the source's, rather than sharing
    // the pointer, since each document disposes the one it holds. A source that is no document
    // leaves the new object as created.
    const auto* source = dynamic_cast<const FbxDocument*>(cloneSource);
    if (source != nullptr && source->info_ != nullptr) {
        info_->CopyFromPeer(*source->info_);
        info_->AttachSceneThumbnail(source->info_->SceneThumbnail());
    }
    return result;
}

void FbxDocument::BuildProperties(bool forceSet) {
    FbxCollection::BuildProperties(forceSet);
    bool created = false;
    sourceObject = FbxDeclareProperty(this, "object", "SourceObject", created);
    sourceObject.ChangeFlag(FbxPropertyFlags::kDeclared, true);
    activeAnimStackName = FbxDeclareProperty(this, "KString", "ActiveAnimStackName", created);
    // The empty text is written on creation or when forced, so a plain rebuild keeps the name of
    // the active stack.
    if (created || forceSet) {
        const FbxCharString empty;
        (void)activeAnimStackName.WriteValue(&empty, FbxValueKind::kKString, false);
    }
    activeAnimStackName.ChangeFlag(FbxPropertyFlags::kDeclared, true);
}

void FbxDocument::TearDown(bool recursive) {
    // Take records and the information object go before the base teardown. AttachInfo(nullptr)
    // disposes the information object and clears the pointer, so a repeated call finds nothing to
    // dispose.
    ClearTakeRecords();
    AttachInfo(nullptr);
    FbxCollection::TearDown(recursive);
}

FbxObject& FbxDocument::CopyFromPeer(const FbxObject& other) {
    if (!IsOtherOfSameClass(other)) return *this;
    FbxCollection::CopyFromPeer(other);
    const auto& peer = static_cast<const FbxDocument&>(other);
    // Only the pointer is copied: both documents then use the same peripheral.
    contentStore_ = peer.contentStore_;
    const FbxCharString stackName = peer.activeAnimStackName.GetString();
    (void)activeAnimStackName.WriteValue(&stackName, FbxValueKind::kKString, true);
    for (const FbxTakeRecord* record : peer.takeRecords_) {
        FbxTakeRecord* copy = FbxNew<FbxTakeRecord>(*record);
        // One record that cannot be copied does not stop the rest; NoteShortCopy marks the result
        // as incomplete.
        if (copy == nullptr || !takeRecords_.Append(copy)) {
            FbxDelete(copy);
            NoteShortCopy();
        }
    }
    // The new records are not in the name index, where a miss is taken as final, so the index is
    // dropped and made again at the next lookup that needs it.
    DropTakeIndex();
    if (info_ != nullptr) {
        // Values are reset first, so that a peer without an information object leaves blank values
        // here and not the old ones.
        info_->ResetValues();
        if (peer.info_ != nullptr && !info_->CopyWholeFromPeer(*peer.info_)) NoteShortCopy();
    }
    return *this;
}

void FbxDocument::CompactMemory() {
    const FbxObjectCriterion any = AnyObject();
    const int count = MemberCount(any);
    for (int i = 0; i < count; ++i) {
        FbxObject* member = MemberAt(any, i);
        if (member != nullptr) member->CompactMemory();
    }
    // A failed shrink keeps the larger buffer, which is as good.
    (void)takeRecords_.Resize(takeRecords_.Count());
}

FbxOffloadPeripheral* FbxDocument::ContentStore() const { return contentStore_; }

void FbxDocument::AttachToDocument(FbxObject* document) {
    (void)MoveToDocument(dynamic_cast<FbxDocument*>(document));
}

bool FbxDocument::MoveToDocument(FbxDocument* owner) {
    const FbxPropertyRef root = FbxPropertyRef::RootOf(this);
    bool detached = false;
    // With a null owner the result tells whether a link was removed, so a document that had no
    // owner answers false. With an owner it tells whether the document ends up linked to it.
    if (FbxObject* current = OwningDocument()) detached = root.UnlinkDestinationObject(current);
    if (owner == nullptr) return detached;
    // A document can have several owners. With owners A and B and a move to B, the link to A is
    // removed, the one to B is found here, and no second link is made.
    if (FbxPropertyRef::RootOf(owner).HasSourceObject(this)) return true;
    return root.LinkDestinationObject(owner, 0);
}

bool FbxDocument::OnConnectionEvent(const FbxConnectionEvent& event) {
    if (event.code == FbxConnectionEvent::kAskConnect && event.destination != nullptr &&
        event.source != nullptr) {
        const FbxPropertyRef root = FbxPropertyRef::RootOf(this);
        if (*event.destination == root) {
            // Unlike a plain collection, a document refuses a source property it already has,
            // provided throughSource is zero.
            if (event.throughSource == 0 && root.HasSourceProperty(*event.source)) return false;
            // Owners are walked up to the outermost document: a document
            // may not become its own owner, however the connection is asked.
            const auto* member = dynamic_cast<const FbxDocument*>(event.source->OwnerObject());
            // If B lies in A and A is now offered to B, this is B and the member is A. The walk
            // from B upwards meets A, so the connection is refused. Offering a document to itself
            // is refused too, since the walk begins with this document.
            if (event.source->Id() == 0 && member != nullptr && LiesWithin(*member)) return false;
        }
    }
    return FbxCollection::OnConnectionEvent(event);
}

bool FbxDocument::LiesWithin(const FbxDocument& document) const {
    // Every owner counts, not only the first: the first can be disconnected
    // later and leave the next one first. The graph of owners stays free of
    // cycles, so the walk ends; a walk that cannot be held in memory refuses.
    FbxClassInfo* documentClass = StaticClassId();
    FbxDynArray<const FbxObject*> pending;
    if (!pending.Append(this)) return true;
    while (!pending.IsEmpty()) {
        const FbxObject* current = pending.Last();
        // Owners are taken from the end of the list, so the order of visits carries no meaning. An
        // owner reached along two paths is examined twice, which costs time but does not change
        // the answer.
        pending.RemoveLast();
        if (current == &document) return true;
        const FbxPropertyRef root = FbxPropertyRef::RootOf(current);
        const int owners = root.CountDestinationObjectsOfClass(documentClass);
        for (int i = 0; i < owners; ++i) {
            if (!pending.Append(root.DestinationObjectOfClassAt(documentClass, i))) return true;
        }
    }
    return false;
}

bool FbxDocument::DropAllMembers() {
    // Emptying the document also disposes its information object, and info_ stays null until
    // AttachInfo supplies another.
    AttachInfo(nullptr);
    return FbxCollection::DropAllMembers();
}

bool FbxDocument::HoldsSourceObject(const FbxObject* object) const {
    return object != nullptr && sourceObject.HasSourceObject(object);
}

// ---- Information, content and owners. ----

void FbxDocument::AttachInfo(FbxDocumentInfo* info) {
    // The document takes over the object it is given and disposes the one it held. Attaching the
    // object already held must not dispose it, hence the comparison.
    if (info_ != nullptr && info_ != info) info_->Dispose(false);
    info_ = info;
}

int FbxDocument::ForEachMemberContent(FbxResult* result, bool unload) {
    const FbxObjectCriterion any = AnyObject();
    const int count = MemberCount(any);
    // An empty document returns before the reset, so the caller's result keeps whatever it held.
    if (count == 0) return 0;
    if (result != nullptr) result->Reset();
    if (contentStore_ == nullptr) {
        if (result != nullptr) {
            result->SetCodeFormatted(FbxResult::kUnknownError,
                                     "There is no Off-load peripheral associated to the Document");
        }
        return 0;
    }
    int done = 0;
    for (int i = 0; i < count; ++i) {
        FbxObject* member = MemberAt(any, i);
        if (member == nullptr) continue;
        const int answer = unload ? member->UnloadContent() : member->LoadContent();
        // Only an answer of 1 is counted and only 0 is reported as a failure; other answers do
        // neither. Answers of 1, 0 and 2 return 1 with the error set. A failure does not stop the
        // loop, so a count above zero does not rule out an error in the result.
        if (answer == 1) {
            ++done;
        } else if (answer == 0 && result != nullptr) {
            result->SetCodeFormatted(FbxResult::kUnknownError,
                                     "Failed to off-load one or more objects");
        }
    }
    return done;
}

int FbxDocument::UnloadMemberContent(FbxResult* result) {
    return ForEachMemberContent(result, true);
}

int FbxDocument::LoadMemberContent(FbxResult* result) {
    return ForEachMemberContent(result, false);
}

FbxDocument* FbxDocument::OwnerDocument() const {
    return dynamic_cast<FbxDocument*>(OwningDocument());
}

FbxCharString FbxDocument::QualifiedName() const {
    // Walked as a chain rather than by recursion, however deep the nesting.
    FbxDynArray<FbxDocument*> chain;
    // The list holds non-const pointers, hence the cast; the documents are only read here.
    // Document C in B in A gives the chain A, B, C and the name "A::B::C".
    CollectOwnerChain(const_cast<FbxDocument*>(this), chain, true);
    FbxCharString name;
    for (const FbxDocument* document : chain) {
        // The separator is written only once the name has text, so a blank outermost name leaves
        // no leading "::".
        if (!name.IsBlank()) name += "::";
        name += document->NameOutsideNameSpace();
    }
    return name;
}

void FbxDocument::CollectOwnerChain(FbxDocument* document, FbxDynArray<FbxDocument*>& list,
                                    bool clear) {
    if (document == nullptr) return;
    if (clear) {
        list.Release();
        if (!list.Append(document)) return;
    } else if (list.InsertAt(0, document) < 0) {
        return;
    }
    // Documents refuse to own their owners; a document met again would end
    // the chain all the same.
    for (FbxDocument* owner = document->OwnerDocument(); owner != nullptr;
         owner = owner->OwnerDocument()) {
        // Running out of memory also ends the walk here, and the chain then lacks its outermost
        // owners.
        if (ListHolds(list, owner) || list.InsertAt(0, owner) < 0) break;
    }
}

int FbxDocument::CountSourceObjects(const FbxObjectCriterion& criterion) const {
    return sourceObject.CountSourceObjectsMatching(criterion);
}

FbxObject* FbxDocument::SourceObjectAt(const FbxObjectCriterion& criterion, int index) const {
    // A negative index is answered here, before the property is asked.
    if (index < 0) return nullptr;
    return sourceObject.SourceObjectMatchingAt(criterion, index);
}

// ---- Reference copies across documents. ----

void FbxDocument::CollectNested(FbxDynArray<const FbxDocument*>& documents) const {
    documents.Release();
    if (!documents.Append(this)) return;
    const FbxObjectCriterion nested = FbxObjectCriterion::ClassIsA(StaticClassId());
    // The list grows while it is walked: each document's nested documents
    // join its end.
    for (int i = 0; i < documents.Count(); ++i) {
        const FbxDocument* document = documents[i];
        const int count = document->MemberCount(nested);
        for (int j = 0; j < count; ++j) {
            const auto* member = dynamic_cast<const FbxDocument*>(document->MemberAt(nested, j));
            // The test for an earlier entry lists a document nested along two paths once and lets
            // the growing walk end. If A holds B and C, and B holds D, the list becomes A, B, C,
            // D. A failed append returns with the documents gathered so far.
            if (member != nullptr && !ListHolds(documents, member) && !documents.Append(member)) {
                return;
            }
        }
    }
}

// Visits the members of this document and of those nested in it at any depth. Nested documents are
// visited as members, but the starting document is not, so callers handle its own references
// separately. A member linked to two of the documents is visited twice, which is why the visitors
// use AppendOnce.
template <typename Visit>
void FbxDocument::ForEachNestedMember(Visit&& visit) const {
    FbxDynArray<const FbxDocument*> nested;
    CollectNested(nested);
    for (const FbxDocument* document : nested) {
        const int count = document->MemberCount();
        for (int i = 0; i < count; ++i) {
            FbxObject* member = document->MemberAt(i);
            if (member != nullptr) visit(member);
        }
    }
}

int FbxDocument::CollectInstanceDocuments(FbxDynArray<FbxDocument*>& documents) const {
    documents.Release();
    ForEachNestedMember([&](const FbxObject* member) {
        const int derived = member->ReferencingObjectCount();
        for (int j = 0; j < derived; ++j) {
            AppendOnce(documents, DocumentOf(member->ReferencingObjectAt(j)));
        }
    });
    // Instances of the document itself are found here, since the walk above covers only members.
    // One that lies in this same document adds no entry.
    const int derived = ReferencingObjectCount();
    for (int j = 0; j < derived; ++j) {
        FbxDocument* owner = DocumentOf(ReferencingObjectAt(j));
        if (owner != this) AppendOnce(documents, owner);
    }
    return documents.Count();
}

int FbxDocument::CollectSourceDocuments(FbxDynArray<FbxDocument*>& documents) const {
    documents.Release();
    ForEachNestedMember([&](const FbxObject* member) {
        AppendOnce(documents, DocumentOf(member->ReferencedObject()));
    });
    AppendOnce(documents, DocumentOf(ReferencedObject()));
    return documents.Count();
}

int FbxDocument::CollectInstancesIn(const FbxDocument* other,
                                    FbxDynArray<FbxObject*>& objects) const {
    objects.Release();
    if (other == nullptr) return 0;
    // The walk covers documents nested in the other one, but the source must lie directly in this
    // document: a source owned by a document nested in this one does not match.
    other->ForEachNestedMember([&](FbxObject* member) {
        if (DocumentOf(member->ReferencedObject()) == this) AppendOnce(objects, member);
    });
    const int derived = ReferencingObjectCount();
    for (int j = 0; j < derived; ++j) {
        FbxObject* instance = ReferencingObjectAt(j);
        if (DocumentOf(instance) == other) AppendOnce(objects, instance);
    }
    return objects.Count();
}

int FbxDocument::CollectSourcesIn(const FbxDocument* other,
                                  FbxDynArray<FbxObject*>& objects) const {
    objects.Release();
    if (other == nullptr) return 0;
    // Mirrors CollectInstancesIn: the members walked are those of this document, nested ones
    // included, and a source counts only when the other document is its direct owner.
    const auto addWhenOthers = [&](FbxObject* source) {
        if (DocumentOf(source) == other) AppendOnce(objects, source);
    };
    ForEachNestedMember([&](const FbxObject* member) { addWhenOthers(member->ReferencedObject()); });
    addWhenOthers(ReferencedObject());
    return objects.Count();
}

// ---- Animation stacks and takes. ----

FbxObjectCriterion FbxDocument::AnimStackCriterion() const {
    return FbxObjectCriterion::ClassIsA(FbxClassTable::Id(FbxClassSlot::AnimStack));
}

bool FbxDocument::MakeAnimStack(const char* name, FbxResult* result) {
    if (result != nullptr) result->Reset();
    if (HasAnimStackNamed(FbxCharString(name))) {
        if (result != nullptr) {
            result->SetCodeFormatted(FbxResult::kUnknownError,
                                     "An AnimStack with this name already exists: %s",
                                     name != nullptr ? name : "");
        }
        return false;
    }
    FbxObjectManager* manager = OwningManager();
    FbxObject* stack = manager != nullptr
                           ? manager->MakeObject(FbxClassTable::Id(FbxClassSlot::AnimStack), name,
                                                 this, nullptr)
                           : nullptr;
    // A stack exists only if the manager does, so the manager is used below without another test.
    if (stack != nullptr) {
        // The layer joins the document at its creation, and the stack after.
        FbxObject* layer = manager->MakeObject(FbxClassTable::Id(FbxClassSlot::AnimLayer),
                                               "Layer0", this, nullptr);
        auto* stackCollection = dynamic_cast<FbxCollection*>(stack);
        if (layer != nullptr && stackCollection != nullptr) {
            (void)stackCollection->AddMember(layer);
            return true;
        }
    }
    if (result != nullptr) {
        result->SetCodeFormatted(FbxResult::kUnknownError,
                                 "Unable to create the the animation stack: %s",
                                 name != nullptr ? name : "");
    }
    return false;
}

bool FbxDocument::DropAnimStack(const char* name) {
    FbxObject* stack = FindMember(AnimStackCriterion(), name, 0);
    if (stack == nullptr) return false;
    stack->Dispose(false);
    return true;
}

void FbxDocument::ListAnimStackNames(FbxDynArray<FbxCharString*>& names) const {
    // Strings from an earlier call are deleted, so the list must own its entries when passed in.
    // The caller owns the new ones, and a name that cannot be stored is left out.
    names.DeleteOwnedStrings();
    const FbxObjectCriterion stacks = AnimStackCriterion();
    const int count = MemberCount(stacks);
    for (int i = 0; i < count; ++i) {
        const FbxObject* stack = MemberAt(stacks, i);
        if (stack == nullptr) continue;
        FbxCharString* name = FbxNew<FbxCharString>(stack->NameText());
        if (name != nullptr && !names.Append(name)) FbxDelete(name);
    }
}

bool FbxDocument::HasAnimStackNamed(const FbxCharString& name) const {
    return StackNamed(name.Text()) != nullptr;
}

void FbxDocument::CloseTakeBatch() noexcept {
    // Batches nest: closing the inner of two takes the count from 2 to 1 and keeps the index, and
    // closing the outer one drops it. A close without an open batch does nothing.
    if (takeBatches_ > 0 && --takeBatches_ == 0) DropTakeIndex();
}

void FbxDocument::DropTakeIndex() const noexcept {
    // Only the index is emptied. The stacks and records it points to are owned elsewhere and are
    // not touched.
    indexedStacks_.Release();
    stackPositions_.Clear();
    recordsByName_.Clear();
    takeIndexBuilt_ = false;
}

bool FbxDocument::RefreshTakeIndex() const {
    // False means that the index cannot be used and the caller must search one by one; it does not
    // mean that a name is absent.
    if (takeBatches_ == 0) return false;
    const FbxObjectCriterion stacks = AnimStackCriterion();
    const int count = MemberCount(stacks);
    // Stacks are added at the end. A stack met before and removed (or one
    // put in among them) moves the last stack met, and the index is then
    // made again.
    const int met = indexedStacks_.Count();
    // Say S1, S2 and S3 were met. Adding S4 gives count 4 with S3 still third, so the index is
    // kept. Removing S2 gives count 2, below 3; removing S2 and adding S4 gives count 3 with S4
    // third. Both make the index again. Old pointers are only compared, not followed, so a
    // destroyed stack does no harm here.
    const bool kept = takeIndexBuilt_ && count >= met &&
                      (met == 0 || MemberAt(stacks, met - 1) == indexedStacks_[met - 1]);
    if (!kept) {
        DropTakeIndex();
        for (FbxTakeRecord* record : takeRecords_) {
            if (recordsByName_.FindOrInsert(record->name.Text(), record).node == nullptr) {
                DropTakeIndex();
                return false;
            }
        }
        takeIndexBuilt_ = true;
    }
    // Starts behind the stacks already met, or at 0 after a drop. Each stack is appended in turn,
    // so indexedStacks_[i] is the stack at position i, as StackNamed expects.
    for (int i = indexedStacks_.Count(); i < count; ++i) {
        FbxObject* stack = MemberAt(stacks, i);
        // An earlier stack of the same name stays the one found.
        if (stack == nullptr || !indexedStacks_.Append(stack) ||
            stackPositions_.FindOrInsert(stack->NameText(), i).node == nullptr) {
            DropTakeIndex();
            return false;
        }
    }
    return true;
}

FbxObject* FbxDocument::StackNamed(const char* name) const {
    if (RefreshTakeIndex()) {
        const auto* found = stackPositions_.Find(name != nullptr ? name : "");
        if (found == nullptr) return nullptr;
        const int position = found->Value();
        FbxObject* stack = MemberAt(AnimStackCriterion(), position);
        // The stack still where it was met and still of that name.
        if (stack == indexedStacks_[position] && std::strcmp(stack->NameText(), name) == 0) {
            return stack;
        }
        // A hit that no longer fits drops the index for the next lookup to rebuild, and this
        // lookup falls back to the plain search below.
        DropTakeIndex();
    }
    return FindMember(AnimStackCriterion(), name, 0);
}

FbxTakeRecord* FbxDocument::TakeRecordByName(const FbxCharString& name) const {
    if (RefreshTakeIndex()) {
        const auto* found = recordsByName_.Find(name.Text());
        // A miss is final, because a built index covers the whole list of records: SetTakeRecord
        // adds each new one or drops the index.
        return found != nullptr ? found->Value() : nullptr;
    }
    for (FbxTakeRecord* record : takeRecords_) {
        if (record->name == name) return record;
    }
    return nullptr;
}

FbxTakeRecord* FbxDocument::TakeRecordAt(int index) const noexcept {
    return index >= 0 && index < takeRecords_.Count() ? takeRecords_[index] : nullptr;
}

bool FbxDocument::SetTakeRecord(const FbxTakeRecord& record) {
    // One search of the stacks: storing a record leaves them as they are.
    FbxObject* stack = StackNamed(record.name.Text());
    // A record is accepted only when a stack of its name exists; otherwise nothing is stored.
    if (stack == nullptr) return false;
    FbxTakeRecord* stored = TakeRecordByName(record.name);
    // A record of the same name is overwritten in place, so pointers handed out by TakeRecordAt
    // stay valid and the number of records does not grow.
    if (stored != nullptr) {
        *stored = record;
    } else {
        stored = FbxNew<FbxTakeRecord>(record);
        if (stored == nullptr) return false;
        if (!takeRecords_.Append(stored)) {
            FbxDelete(stored);
            return false;
        }
        // Keeps the index complete while it is in use. If the entry cannot be added, the index is
        // dropped but the record stays stored.
        if (takeIndexBuilt_ &&
            recordsByName_.FindOrInsert(stored->name.Text(), stored).node == nullptr) {
            DropTakeIndex();
        }
    }
    // The hook gets the stored record, not the caller's. Without a hook the call still succeeds.
    if (documentHooks.resetAnimStackFromTake != nullptr) {
        documentHooks.resetAnimStackFromTake(*stack, stored);
    }
    return true;
}

void FbxDocument::ClearTakeRecords() noexcept {
    for (FbxTakeRecord* record : takeRecords_) FbxDelete(record);
    takeRecords_.Release();
    // The index holds pointers to the records just deleted, so it must go with them.
    DropTakeIndex();
}

}  // namespace rezida
