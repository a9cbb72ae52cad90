// Finds the translation files of a folder (prefix, '-', language, ".xlf"),
// loads a language's table on first use and keeps one table current.
#pragma once

#include "foundation/containers/ordered_map.h"
#include "foundation/strings/char_string.h"
#include "foundation/threads/critical_lock.h"

namespace rezida {

class FbxLocalizedTable;

// Every operation may run on any thread: the lock guards the texts, the
// language map and the choice of the current table. Tables, once loaded, are
// only read and need no lock.
class FbxLocalizationManager {
public:
    // An empty manager: current folder, no prefix, extension "xlf", not yet
    // scanned. Null when memory runs out.
    static FbxLocalizationManager* Create();
    // Destroys every loaded table with the manager.
    static void Destroy(FbxLocalizationManager* manager);

    FbxLocalizationManager(const FbxLocalizationManager&) = delete;
    FbxLocalizationManager& operator=(const FbxLocalizationManager&) = delete;

    // Destroys the loaded tables and forgets the languages, the current table
    // and the scan, so that the next lookup scans again.
    void Clear();

    FbxCharString Folder() const;
    FbxCharString Prefix() const;
    // A null or empty text is ignored. Languages already found stay until
    // Clear.
    void SetFolder(const char* folder);
    void SetPrefix(const char* prefix);

    // prefix + "-" + language + "." + extension, resolved against the folder
    // and cleaned.
    FbxCharString FilePath(const char* language) const;

    // The table of a language (ignoring case for the languages found),
    // loaded on first use; null for a null or empty language or when its
    // file cannot be read.
    FbxLocalizedTable* Table(const char* language);
    // The languages found by the scan, in order ignoring case; LanguageAt is
    // empty outside 0..count-1.
    int LanguageCount();
    const char* LanguageAt(int index);
    // The table lookups use; after the first scan it is the "en" table when
    // that file exists. May be null.
    FbxLocalizedTable* CurrentTable();
    // Makes the language's table current unless the current table is of that
    // language already (ignoring case); false, with the old table kept, when
    // the new one cannot be had.
    bool SetCurrentLanguage(const char* language);

private:
    struct NoCaseOrder {
        int operator()(const FbxCharString& a, const FbxCharString& b) const noexcept {
            return a.CompareTextNoCase(b.Text());
        }
        int operator()(const FbxCharString& a, const char* b) const noexcept {
            return a.CompareTextNoCase(b);
        }
    };
    // Holds the lock for a scope.
    class Guard {
    public:
        explicit Guard(FbxCriticalLock& lock) : lock_(lock) { lock_.Enter(); }
        ~Guard() { lock_.Leave(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        FbxCriticalLock& lock_;
    };

    template <typename T, typename... Args>
    friend T* FbxNew(Args&&... args);
    template <typename T>
    friend void FbxDelete(T* object);
    FbxLocalizationManager();
    ~FbxLocalizationManager();
    // Lists the folder's language files once (see Clear).
    void Scan();
    void DestroyTables() noexcept;

    mutable FbxCriticalLock lock_;
    FbxCharString folder_;
    FbxCharString prefix_;
    FbxCharString extension_;
    bool scanned_ = false;
    FbxOrderedMap<FbxCharString, FbxLocalizedTable*, NoCaseOrder> languages_;
    // The file the scan found for each of its languages. Names are matched
    // ignoring case, as the system this library was made for matches them;
    // on a system whose names are case-sensitive only the name found opens
    // the file.
    FbxOrderedMap<FbxCharString, FbxCharString, NoCaseOrder> scannedFiles_;
    FbxLocalizedTable* current_ = nullptr;
};

}  // namespace rezida
