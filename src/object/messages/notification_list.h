// Notices gathered for the user while a file is read or written: each
// problem is described once as an entry and recorded as an occurrence each
// time it happens, optionally with a detail text such as an object's name.
// Printed entries go to an output text and, as log records, to the object
// manager's message emitter (which may feed a log file).
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/pair_table.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxFileLogEmitter;
class FbxMessageEmitter;
class FbxObject;
class FbxObjectManager;

// One described problem. Only entries with at least one occurrence (no
// longer pending) are printed.
class FbxNotificationEntry {
public:
    // Kind bits.
    enum : int { kError = 1, kWarning = 2, kInfo = 4 };

    FbxNotificationEntry() = default;
    ~FbxNotificationEntry() { details_.DeleteOwnedStrings(); }

    // A new entry not yet raised and without details; null when memory runs
    // out. The caller frees it with FbxDelete.
    static FbxNotificationEntry* Make(int kind, const char* description,
                                      const char* detailDescription);
    // Marks the entry raised, as its first occurrence does.
    void MarkRaised() noexcept { pending_ = false; }
    // Appends a detail text (kept even when equal to another); false when
    // memory runs out.
    bool AppendDetail(const char* detail);
    FbxNotificationEntry(const FbxNotificationEntry&) = delete;
    FbxNotificationEntry& operator=(const FbxNotificationEntry&) = delete;

    bool IsPending() const noexcept { return pending_; }
    int Kind() const noexcept { return kind_; }
    const char* Description() const noexcept { return description_.Text(); }
    const char* DetailDescription() const noexcept { return detailDescription_.Text(); }
    int DetailCount() const noexcept { return details_.Count(); }
    // Null unless 0 <= index < DetailCount().
    const char* DetailAt(int index) const noexcept {
        return index >= 0 && index < details_.Count() ? details_[index]->Text() : nullptr;
    }

    // The seven-character name of a kind: "ERROR  ", "WARNING" or "INFO   ",
    // testing the bits 1, 2 and 4 in that order; anything else is an error.
    static const char* KindName(int kind) noexcept;

private:
    friend class FbxNotificationList;

    bool pending_ = true;
    int kind_ = kError;
    FbxCharString description_;
    FbxCharString detailDescription_;
    // Each detail text is kept once.
    FbxDynArray<FbxCharString*> details_;
};

// One time a problem happened: its entry and the index of its detail (-1
// when it names none).
struct FbxNotificationOccurrence {
    FbxNotificationEntry* entry;
    int detailIndex;
};

// Entries with a cursor, for FbxNotificationList::OutputArray. The array
// does not own the entries.
class FbxNotificationEntryArray {
public:
    bool Append(FbxNotificationEntry* entry) { return entries_.Append(entry); }
    int Count() const noexcept { return entries_.Count(); }
    // The entry at the index without moving the cursor; null outside.
    FbxNotificationEntry* EntryAt(int index) const noexcept {
        return index >= 0 && index < entries_.Count() ? entries_[index] : nullptr;
    }
    // -1 at rest.
    int Cursor() const noexcept { return cursor_; }
    void Rest() noexcept { cursor_ = -1; }
    // Move the cursor and return the entry there; null (cursor at rest) past
    // either end.
    FbxNotificationEntry* First();
    FbxNotificationEntry* Previous();
    FbxNotificationEntry* Next();

private:
    FbxNotificationEntry* At(int index);

    FbxDynArray<FbxNotificationEntry*> entries_;
    int cursor_ = -1;
};

class FbxNotificationList {
public:
    // Output modes.
    enum : int { kEntries = 0, kOccurrences = 1 };
    // Identifiers of the standard entries.
    enum : int {
        kBindPoseInvalid = 0,
        kBindPoseInvalidArgument = 1,
        kBindPoseIncompleteParents = 2,
        kBindPoseIncompleteLinks = 3,
        kBindPoseIncompleteLinkParents = 4,
        kBindPoseMismatchedMatrices = 5,
        kEmbedMedia = 6,
        kFileNotifications = 7,
    };

    // Inactive until Initialize. The message emitter is the manager's, taken
    // when a log file is set up.
    FbxNotificationList(FbxObjectManager* manager, const char* logFileName, const char* header);
    virtual ~FbxNotificationList();
    FbxNotificationList(const FbxNotificationList&) = delete;
    FbxNotificationList& operator=(const FbxNotificationList&) = delete;

    // Makes the output text; with a log file name, opens that file for
    // appending in the output folder (creating the folder), adds its emitter
    // to the manager's message emitter and emits the header as an info
    // record; then defines the standard entries and makes the list active.
    // False when the output text cannot be had (the list stays inactive).
    bool Initialize();
    // Called by the manager before it destroys the list.
    virtual void Finish() {}
    // Frees the occurrences, the entries and the output text and takes the
    // log file's emitter off the manager's message emitter; the list is
    // inactive until the next Initialize, which opens it anew. Nothing for
    // an inactive list.
    void Close();
    // Frees every entry with its details; the occurrences that name them
    // must go first.
    void ClearEntries();

    bool IsActive() const noexcept { return active_; }
    // The printed lines, one after the other; null before Initialize.
    const FbxCharString* OutputText() const noexcept { return output_; }
    FbxFileLogEmitter* LogEmitter() const noexcept { return logEmitter_; }
    FbxMessageEmitter* MessageEmitter() const noexcept { return messageEmitter_; }
    // The manager hands over its new emitter when it replaces it.
    void SetMessageEmitter(FbxMessageEmitter* emitter);

    // Creates the entry unless one has the id (which keeps its texts).
    // Returns id; -1 for a negative id or when memory runs out.
    int DefineEntry(int id, const char* description, const char* detailDescription, int kind);
    // Records an occurrence of the entry id; returns its position among the
    // occurrences, or -1 for an unknown id or when memory runs out. A blank
    // detail names none; a detail the entry keeps already names that one.
    int RecordOccurrence(int id, const char* detail = nullptr);
    int RecordOccurrence(int id, const FbxObject* object);
    void ClearOccurrences();

    // Appends the entry's line to the output text and emits it as a log
    // record of its kind: "[KIND   ] description - detail description",
    // followed by " " and each detail (detailIndex -1) or the one detail at
    // detailIndex. Only active lists print, and only entries not pending.
    void Print(const FbxNotificationEntry* entry, int detailIndex);
    // Mode kEntries prints the entry at start (every entry for -1) with all
    // its details; mode kOccurrences the occurrence at start (every one for
    // -1) with its entry and detail.
    void PrintRange(int mode, int start);

    // Hands entries or occurrences to the output hooks (see OutputOne) and,
    // unless quiet, prints them. False when inactive or for a bad mode or
    // index, else the hooks' result.
    bool Output(int mode, int index, bool quiet);
    bool OutputEntry(int id, int mode, bool quiet);
    // Outputs and prints a one-time entry that is not kept.
    bool NotifyOnce(const char* description, const char* detailDescription, int kind,
                    bool quiet);
    // Outputs every entry of the array from its first up to the end or a
    // null entry, leaving the cursor at rest; the OR of the hooks' results.
    bool OutputArray(FbxNotificationEntryArray& entries, bool quiet);

    // -1 when inactive.
    int EntryCount() const noexcept { return active_ ? entries_.Count() : -1; }
    int OccurrenceCount() const noexcept { return active_ ? occurrences_.Count() : -1; }
    // Null when inactive or unknown.
    FbxNotificationEntry* EntryOf(int id);
    // Null outside the range.
    FbxNotificationEntry* EntryAt(int index) const noexcept;
    const FbxNotificationOccurrence* OccurrenceAt(int index) const noexcept;

protected:
    // The folder of the log file: the library's temporary folder.
    virtual void OutputFolder(FbxCharString& folder);
    // Set-up hooks, at the start and at the end of Initialize.
    virtual void BeginSetUp() {}
    virtual void EndSetUp() {}
    // Where a derived list sends its notices; the base list keeps nothing
    // more than its printed text. Occurrences and entries come with flag
    // true; with flag false the hooks do nothing and report true.
    virtual bool OutputOne(bool flag, const FbxNotificationEntry* entry, int detailIndex);
    virtual bool OutputOccurrences(bool flag,
                                   const FbxDynArray<FbxNotificationOccurrence>& occurrences);
    virtual bool OutputEntries(bool flag, const FbxDynArray<FbxNotificationEntry*>& entries);

private:
    void DefineStandardEntries();
    void SetUpLogFile();
    void ReleaseLogFile();
    // Occurrences are printed with their detail only when it exists.
    bool HasDetail(const FbxNotificationOccurrence& occurrence) const noexcept {
        return occurrence.detailIndex < occurrence.entry->DetailCount();
    }

    FbxCharString logFileName_;
    FbxCharString* output_ = nullptr;
    FbxFileLogEmitter* logEmitter_ = nullptr;
    FbxMessageEmitter* messageEmitter_ = nullptr;
    bool active_ = false;
    FbxCharString header_;
    FbxPairTable<std::int32_t, FbxNotificationEntry*> table_;
    FbxDynArray<FbxNotificationEntry*> entries_;
    FbxDynArray<FbxNotificationOccurrence> occurrences_;
    FbxObjectManager* manager_;
};

}  // namespace rezida
