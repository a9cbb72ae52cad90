/*
 * Gathers problems as entries keyed by id, notes each time one happens as an occurrence, and turns
 * both into lines of text. Initialize defines the standard entries and opens the log;
 * RecordOccurrence then raises entries, and the output methods walk entries or occurrences,
 * handing them to OutputOne and Print. Print is where a line reaches the output text and the
 * message emitter. entries_ owns the entries while table_ and occurrences_ point at the same
 * objects, so occurrences have to be dropped before entries are freed.
 */
#include "object/messages/notification_list.h"

#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/path_util.h"
#include "object/messages/log_emitter.h"
#include "object/messages/message.h"
#include "object/messages/message_emitter.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"

namespace rezida {

namespace {

struct StandardEntry {
    int id;
    const char* description;
    const char* detailDescription;
    int kind;
};

// The order here sets the positions in entries_, which differ from the ids at the end: position 6
// holds kFileNotifications (id 7) and position 7 holds kEmbedMedia (id 6). EntryAt and Output take
// positions, EntryOf and OutputEntry take ids.
constexpr StandardEntry kStandardEntries[] = {
    {FbxNotificationList::kBindPoseInvalid, "BindPose - Invalid BindPose",
     "This object is not a BindPose.", FbxNotificationEntry::kError},
    {FbxNotificationList::kBindPoseInvalidArgument, "BindPose - Invalid Argument",
     "The pRoot pointer is NULL.", FbxNotificationEntry::kError},
    {FbxNotificationList::kBindPoseIncompleteParents,
     "BindPose - Incomplete BindPose [nodes parents]",
     "The following parent and/or ancestor node(s) is/are not part of the BindPose definition.",
     FbxNotificationEntry::kWarning},
    {FbxNotificationList::kBindPoseIncompleteLinks, "BindPose - Incomplete BindPose [link nodes]",
     "The following Link node(s) is/are not part of the BindPose definition.",
     FbxNotificationEntry::kWarning},
    {FbxNotificationList::kBindPoseIncompleteLinkParents,
     "BindPose - Incomplete BindPose [link nodes parents]",
     "The following parent and/or ancestor node of the Link(s) is/are not part of the BindPose "
     "definition.",
     FbxNotificationEntry::kWarning},
    {FbxNotificationList::kBindPoseMismatchedMatrices, "BindPose - Mismatched Matrices",
     "The relative matrix of the following link(s) do not match the one stored in the BindPose "
     "definition.",
     FbxNotificationEntry::kWarning},
    {FbxNotificationList::kFileNotifications, "Reading or writing file.",
     "While reading or writing a file the following notifications have been raised.",
     FbxNotificationEntry::kWarning},
    {FbxNotificationList::kEmbedMedia, "Embed Media:",
     "The following texture(s) will not be embedded in your scene, as the plug-in cannot locate "
     "them:",
     FbxNotificationEntry::kWarning},
};

}  // namespace

// ---- Entries ----

FbxNotificationEntry* FbxNotificationEntry::Make(int kind, const char* description,
                                                 const char* detailDescription) {
    // pending_ keeps its initial true, so Print passes over the entry until MarkRaised is called.
    auto* entry = FbxNew<FbxNotificationEntry>();
    if (entry == nullptr) return nullptr;
    entry->kind_ = kind;
    if (!entry->description_.AssignText(description) ||
        !entry->detailDescription_.AssignText(detailDescription)) {
        FbxDelete(entry);
        return nullptr;
    }
    return entry;
}

bool FbxNotificationEntry::AppendDetail(const char* detail) {
    auto* text = FbxNew<FbxCharString>();
    // The text belongs to this method until Append succeeds, so each failure frees it here;
    // afterwards the entry's destructor does.
    if (text == nullptr || !text->AssignText(detail) || !details_.Append(text)) {
        DestroyCharString(text);
        return false;
    }
    return true;
}

const char* FbxNotificationEntry::KindName(int kind) noexcept {
    static const char* const kNames[] = {"ERROR  ", "WARNING", "INFO   "};
    // The first matching bit wins: kind 6 (2 and 4) gives "WARNING", while 0 or 8 match nothing
    // and fall through to "ERROR  ".
    if ((kind & kError) != 0) return kNames[0];
    if ((kind & kWarning) != 0) return kNames[1];
    if ((kind & kInfo) != 0) return kNames[2];
    return kNames[0];
}

// First, Previous and Next all move through here, so the cursor is either a valid index or -1.
// With two entries, Next from index 1 asks for 2, gets null and leaves the cursor at rest.
FbxNotificationEntry* FbxNotificationEntryArray::At(int index) {
    if (index < 0 || index >= entries_.Count()) {
        cursor_ = -1;
        return nullptr;
    }
    cursor_ = index;
    return entries_[index];
}

FbxNotificationEntry* FbxNotificationEntryArray::First() { return At(0); }

FbxNotificationEntry* FbxNotificationEntryArray::Previous() {
    return cursor_ < 0 ? nullptr : At(cursor_ - 1);
}

FbxNotificationEntry* FbxNotificationEntryArray::Next() {
    // Without the test a resting cursor would go to At(0), and a loop that called Next after the
    // end would start over. A walk therefore has to begin with First.
    return cursor_ < 0 ? nullptr : At(cursor_ + 1);
}

// ---- The list ----

FbxNotificationList::FbxNotificationList(FbxObjectManager* manager, const char* logFileName,
                                         const char* header)
    : logFileName_(logFileName), header_(header), manager_(manager) {}

// Repeats the work of Close without its active_ test, because DefineEntry can fill a list that was
// never initialized.
FbxNotificationList::~FbxNotificationList() {
    ReleaseLogFile();
    occurrences_.Release();
    ClearEntries();
    DestroyCharString(output_);
}

void FbxNotificationList::ReleaseLogFile() {
    if (logEmitter_ == nullptr) return;
    // The emitter may outlive the list: it must not keep calling a listener
    // that is gone.
    if (messageEmitter_ != nullptr) messageEmitter_->RemoveListener(logEmitter_);
    FbxDelete(logEmitter_);
    logEmitter_ = nullptr;
}

void FbxNotificationList::ClearEntries() {
    // table_ holds the same pointers that DeleteAll frees, so it is emptied in the same step;
    // otherwise Find would return a freed entry.
    entries_.DeleteAll();
    table_.Clear();
}

void FbxNotificationList::Close() {
    if (!active_) return;
    ClearOccurrences();
    ClearEntries();
    DestroyCharString(output_);
    // Initialize makes a new text only when this is null.
    output_ = nullptr;
    ReleaseLogFile();
    active_ = false;
}

void FbxNotificationList::SetMessageEmitter(FbxMessageEmitter* emitter) {
    messageEmitter_ = emitter;
}

void FbxNotificationList::OutputFolder(FbxCharString& folder) { folder = FbxPathUtil::TempFolder(); }

bool FbxNotificationList::Initialize() {
    // Calling Initialize on an active list keeps the lines printed so far and the log emitter
    // already set up; only occurrences and entries start over.
    if (output_ == nullptr) {
        output_ = FbxNew<FbxCharString>();
        if (output_ == nullptr) return false;
    }
    if (!logFileName_.IsBlank() && logEmitter_ == nullptr) SetUpLogFile();
    // Occurrences point at entries: they go first.
    ClearOccurrences();
    ClearEntries();
    DefineStandardEntries();
    // On a first Initialize both hooks run before active_ is set: DefineEntry works in them, but
    // EntryOf returns null and Print does nothing. Standard ids are defined by then, so defining
    // one of them again returns the id and keeps the standard texts.
    BeginSetUp();
    EndSetUp();
    active_ = true;
    return true;
}

void FbxNotificationList::SetUpLogFile() {
    logEmitter_ = FbxNew<FbxFileLogEmitter>();
    if (logEmitter_ == nullptr) return;
    FbxCharString folder;
    OutputFolder(folder);
    const FbxCharString path = FbxPathUtil::Clean((folder + "\\" + logFileName_).Text());
    FbxPathUtil::CreateFolderTree(FbxPathUtil::FolderPart(path.Text()).Text());
    logEmitter_->OpenFile(path.Text(), false);
    // Besides SetMessageEmitter, nothing else sets this pointer, so a list without a log file name
    // prints to its output text alone until it is handed an emitter.
    messageEmitter_ = manager_ != nullptr ? manager_->MessageEmitter() : nullptr;
    if (messageEmitter_ == nullptr) return;
    // Added before the header is emitted, so that the log emitter receives the header too.
    messageEmitter_->AddListener(logEmitter_);
    messageEmitter_->EmitAndRelease(FbxLogMsg::MakeInfo(header_.Text(), nullptr));
}

void FbxNotificationList::DefineStandardEntries() {
    for (const StandardEntry& standard : kStandardEntries) {
        DefineEntry(standard.id, standard.description, standard.detailDescription, standard.kind);
    }
}

int FbxNotificationList::DefineEntry(int id, const char* description,
                                     const char* detailDescription, int kind) {
    // Negative ids are refused because -1 is the failure result.
    if (id < 0) return -1;
    if (table_.Find(id) != nullptr) return id;
    auto* entry = FbxNew<FbxNotificationEntry>();
    if (entry == nullptr) return -1;
    entry->kind_ = kind;
    if (!entry->description_.AssignText(description) ||
        !entry->detailDescription_.AssignText(detailDescription) || !entries_.Append(entry)) {
        FbxDelete(entry);
        return -1;
    }
    if (!table_.Insert(id, entry)) {
        // The entry is already the last element of entries_, so it is taken out before it is
        // deleted; otherwise ClearEntries would free it a second time.
        entries_.RemoveLast();
        FbxDelete(entry);
        return -1;
    }
    return id;
}

int FbxNotificationList::RecordOccurrence(int id, const char* detail) {
    if (id < 0) return -1;
    FbxNotificationEntry* entry = table_.Find(id);
    if (entry == nullptr) return -1;
    // Print skips pending entries, so this is what lets the entry appear.
    entry->pending_ = false;

    int detailIndex = -1;
    if (detail != nullptr && detail[0] != '\0') {
        // Equal details share one index: with "A" and "B" stored, recording "B" again yields 1 and
        // a new "C" is appended as 2. A null or blank detail skips the search and leaves -1.
        for (int i = 0; i < entry->details_.Count(); ++i) {
            if (entry->details_[i]->EqualsText(detail)) {
                detailIndex = i;
                break;
            }
        }
        if (detailIndex < 0) {
            auto* text = FbxNew<FbxCharString>();
            if (text == nullptr || !text->AssignText(detail) || !entry->details_.Append(text)) {
                DestroyCharString(text);
                return -1;
            }
            detailIndex = entry->details_.Count() - 1;
        }
    }
    if (!occurrences_.Append(FbxNotificationOccurrence{entry, detailIndex})) return -1;
    return occurrences_.Count() - 1;
}

int FbxNotificationList::RecordOccurrence(int id, const FbxObject* object) {
    // A null object still counts as an occurrence, only without a detail.
    return RecordOccurrence(id, object != nullptr ? object->NameText() : nullptr);
}

void FbxNotificationList::ClearOccurrences() { occurrences_.Release(); }

FbxNotificationEntry* FbxNotificationList::EntryOf(int id) {
    return active_ ? table_.Find(id) : nullptr;
}

FbxNotificationEntry* FbxNotificationList::EntryAt(int index) const noexcept {
    return index >= 0 && index < entries_.Count() ? entries_[index] : nullptr;
}

const FbxNotificationOccurrence* FbxNotificationList::OccurrenceAt(int index) const noexcept {
    return index >= 0 && index < occurrences_.Count() ? &occurrences_[index] : nullptr;
}

void FbxNotificationList::Print(const FbxNotificationEntry* entry, int detailIndex) {
    if (!active_ || output_ == nullptr || entry == nullptr || entry->pending_) return;
    FbxCharString line = FbxCharString("[") + FbxNotificationEntry::KindName(entry->kind_) + "] " +
                         entry->description_ + " - " + entry->detailDescription_;
    // For kind kWarning with texts "A" and "B" and details "x" and "y", index -1 gives "[WARNING]
    // A - B x y" and index 1 gives "[WARNING] A - B y". An index outside the details adds nothing
    // to the line.
    if (detailIndex == -1) {
        for (const FbxCharString* detail : entry->details_) line = line + " " + *detail;
    } else if (const char* detail = entry->DetailAt(detailIndex)) {
        line = line + " " + detail;
    }
    output_->Append(line);
    if (messageEmitter_ == nullptr) return;
    FbxLogMsg* record;
    if (entry->kind_ == FbxNotificationEntry::kWarning) {
        record = FbxLogMsg::MakeWarning(line.Text(), nullptr);
    } else if (entry->kind_ == FbxNotificationEntry::kInfo) {
        record = FbxLogMsg::MakeInfo(line.Text(), nullptr);
    } else {
        record = FbxLogMsg::MakeError(line.Text(), nullptr);
    }
    // The emitter takes over the record, so it is not released here.
    messageEmitter_->EmitAndRelease(record);
}

void FbxNotificationList::PrintRange(int mode, int start) {
    if (!active_ || start < -1) return;
    if (mode == kEntries) {
        if (start == -1) {
            for (const FbxNotificationEntry* entry : entries_) Print(entry, -1);
        } else {
            Print(EntryAt(start), -1);
        }
    } else if (mode == kOccurrences) {
        // A single start becomes a range of one: 2 gives 2 up to 3. A start at or past the count
        // prints nothing, because the loop also tests the count.
        const int first = start == -1 ? 0 : start;
        const int end = start == -1 ? occurrences_.Count() : start + 1;
        for (int i = first; i < end && i < occurrences_.Count(); ++i) {
            const FbxNotificationOccurrence& occurrence = occurrences_[i];
            // An occurrence without a detail passes the test, as -1 is below any count, and Print
            // then reads -1 as all details of the entry.
            if (HasDetail(occurrence)) Print(occurrence.entry, occurrence.detailIndex);
        }
    }
}

bool FbxNotificationList::OutputOne(bool, const FbxNotificationEntry*, int) { return true; }

bool FbxNotificationList::OutputOccurrences(
    bool flag, const FbxDynArray<FbxNotificationOccurrence>& occurrences) {
    if (!flag) return true;
    bool all = true;
    for (const FbxNotificationOccurrence& occurrence : occurrences) {
        // The hook stands left of && so that it runs for each occurrence even after an earlier one
        // has reported false.
        all = OutputOne(true, occurrence.entry, occurrence.detailIndex) && all;
    }
    return all;
}

bool FbxNotificationList::OutputEntries(bool flag,
                                        const FbxDynArray<FbxNotificationEntry*>& entries) {
    if (!flag) return true;
    bool all = true;
    for (const FbxNotificationEntry* entry : entries) all = OutputOne(true, entry, -1) && all;
    return all;
}

bool FbxNotificationList::Output(int mode, int index, bool quiet) {
    if (!active_ || index < -1 || (mode != kEntries && mode != kOccurrences)) return false;
    bool result;
    if (mode == kOccurrences) {
        if (index == -1) {
            result = OutputOccurrences(true, occurrences_);
        } else {
            const FbxNotificationOccurrence* occurrence = OccurrenceAt(index);
            result = occurrence != nullptr && HasDetail(*occurrence) &&
                     OutputOne(true, occurrence->entry, occurrence->detailIndex);
        }
    } else {
        result = index == -1 ? OutputEntries(true, entries_) : OutputOne(true, EntryAt(index), -1);
    }
    // Printing does not depend on what the hooks returned.
    if (!quiet) PrintRange(mode, index);
    return result;
}

bool FbxNotificationList::OutputEntry(int id, int mode, bool quiet) {
    if (!active_ || (mode != kEntries && mode != kOccurrences)) return false;
    FbxNotificationEntry* entry = table_.Find(id);
    bool result = false;
    if (mode == kEntries) {
        result = OutputOne(true, entry, -1);
    } else {
        for (const FbxNotificationOccurrence& occurrence : occurrences_) {
            if (occurrence.entry == entry && HasDetail(occurrence)) {
                result = OutputOne(true, entry, occurrence.detailIndex);
            }
        }
    }
    // In both modes the entry is printed once with all its details, not once per matching
    // occurrence. Print ignores the null of an unknown id.
    if (!quiet) Print(entry, -1);
    return result;
}

bool FbxNotificationList::NotifyOnce(const char* description, const char* detailDescription,
                                     int kind, bool quiet) {
    if (!active_) return false;
    // Lives on the stack and never enters entries_ or table_, so an OutputOne override must not
    // keep the pointer. pending_ is cleared because Print would skip the entry otherwise.
    FbxNotificationEntry entry;
    entry.pending_ = false;
    entry.kind_ = kind;
    entry.description_.AssignText(description);
    entry.detailDescription_.AssignText(detailDescription);
    const bool result = OutputOne(true, &entry, -1);
    if (!quiet) Print(&entry, -1);
    return result;
}

bool FbxNotificationList::OutputArray(FbxNotificationEntryArray& entries, bool quiet) {
    if (entries.Count() == 0) return false;
    bool any = false;
    for (FbxNotificationEntry* entry = entries.First(); entry != nullptr; entry = entries.Next()) {
        // The hook comes first here as well, so a true result does not keep later entries from
        // being output.
        any = OutputOne(true, entry, -1) || any;
        if (!quiet) Print(entry, -1);
    }
    // A null entry ends the loop with the cursor still on it; only running past the end puts it at
    // rest by itself.
    entries.Rest();
    return any;
}

}  // namespace rezida
