/*
 * Finds translation files in a folder by prefix and extension, and loads each language's table
 * when it is first asked for. The public queries run Scan first, which lists the folder once and
 * picks English as the current table if none is set. The map owns the tables, and the current
 * table is only a pointer to one of them. Methods call each other while holding the lock, so it
 * must allow the same thread to take it again.
 */
#include "object/messages/localization_manager.h"

#include <cstring>
#include <new>

#include "foundation/files/folder_scan.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/path_util.h"
#include "object/messages/localized_table.h"

namespace rezida {

FbxLocalizationManager* FbxLocalizationManager::Create() {
    auto* manager = FbxNew<FbxLocalizationManager>();
    if (manager == nullptr) return nullptr;
    if (!manager->extension_.AssignText("xlf")) {
        Destroy(manager);
        return nullptr;
    }
    return manager;
}

void FbxLocalizationManager::Destroy(FbxLocalizationManager* manager) { FbxDelete(manager); }

FbxLocalizationManager::FbxLocalizationManager() = default;

FbxLocalizationManager::~FbxLocalizationManager() { DestroyTables(); }

void FbxLocalizationManager::DestroyTables() noexcept {
    // A value is still null for a language that was listed but never loaded.
    for (auto& node : languages_) FbxLocalizedTable::Destroy(node.Value());
    languages_.Clear();
    scannedFiles_.Clear();
    current_ = nullptr;
}

void FbxLocalizationManager::Clear() {
    Guard guard(lock_);
    DestroyTables();
    scanned_ = false;
}

FbxCharString FbxLocalizationManager::Folder() const {
    Guard guard(lock_);
    return folder_;
}

FbxCharString FbxLocalizationManager::Prefix() const {
    Guard guard(lock_);
    return prefix_;
}

// A null or empty folder is ignored. A scan already made is not repeated for the new folder until
// Clear resets it.
void FbxLocalizationManager::SetFolder(const char* folder) {
    if (folder == nullptr || folder[0] == '\0') return;
    Guard guard(lock_);
    folder_.AssignText(folder);
}

void FbxLocalizationManager::SetPrefix(const char* prefix) {
    if (prefix == nullptr || prefix[0] == '\0') return;
    Guard guard(lock_);
    prefix_.AssignText(prefix);
}

FbxCharString FbxLocalizationManager::FilePath(const char* language) const {
    Guard guard(lock_);
    const FbxCharString name = prefix_ + "-" + language + "." + extension_;
    return FbxPathUtil::Resolve(folder_.Text(), name.Text(), true);
}

void FbxLocalizationManager::Scan() {
    Guard guard(lock_);
    if (scanned_) return;
    // A manager that already knows several languages keeps them; the folder
    // is listed only while at most one is known.
    if (!prefix_.IsBlank() && languages_.Count() <= 1) {
        const int prefixLength = prefix_.Length();
        FbxFolderScan scan;
        for (bool found = scan.Open(folder_.IsBlank() ? "./" : folder_.Text()); found;
             found = scan.Next()) {
            const char* name = scan.EntryName();
            const int nameLength = static_cast<int>(std::strlen(name));
            if (nameLength < prefixLength ||
                FbxCharString(name, prefixLength).CompareTextNoCase(prefix_.Text()) != 0 ||
                !extension_.EqualsText(scan.EntryExtension())) {
                continue;
            }
            // The language runs from one byte after the prefix (the hyphen of
            // a proper name, which is not checked) up to the extension's dot.
            const int start = prefixLength + 1;
            // With prefix "ui", the name "ui-de.xlf" gives start 3 and end 9 - 3 - 1 = 5, so the
            // language is "de". For "ui-.xlf" both are 3 and the file is skipped.
            const int end = nameLength - extension_.Length() - 1;
            if (end <= start) continue;
            const FbxCharString language(name + start, end - start);
            // The real file name is kept because the prefix was matched without regard to case, so
            // FilePath might build a different spelling. The first file found for a language wins.
            if (languages_.FindOrInsert(language, nullptr).inserted) {
                scannedFiles_.FindOrInsert(language, name);
            }
        }
    }
    // Must be set before Table is called, because Table calls Scan again and would otherwise
    // recurse without end.
    scanned_ = true;
    if (current_ == nullptr) current_ = Table("en");
}

FbxLocalizedTable* FbxLocalizationManager::Table(const char* language) {
    if (language == nullptr || language[0] == '\0') return nullptr;
    Scan();
    Guard guard(lock_);
    if (auto* node = languages_.Find(language)) {
        if (node->Value() == nullptr) {
            const auto* file = scannedFiles_.Find(language);
            const FbxCharString path =
                file != nullptr ? FbxPathUtil::Resolve(folder_.Text(), file->Value().Text(), true)
                                : FilePath(language);
            // A failed load leaves the value null, so the next request tries the file again.
            node->Value() = FbxLocalizedTable::Load(node->Key().Text(), path.Text());
        }
        return node->Value();
    }
    FbxLocalizedTable* table = FbxLocalizedTable::Load(language, FilePath(language).Text());
    if (table != nullptr && languages_.FindOrInsert(language, table).node == nullptr) {
        // Without a place in the map nothing would ever destroy it.
        FbxLocalizedTable::Destroy(table);
        return nullptr;
    }
    return table;
}

int FbxLocalizationManager::LanguageCount() {
    Scan();
    Guard guard(lock_);
    return languages_.Count();
}

const char* FbxLocalizationManager::LanguageAt(int index) {
    Scan();
    Guard guard(lock_);
    if (index < 0 || index >= languages_.Count()) return "";
    auto node = languages_.begin();
    for (int i = 0; i < index; ++i) ++node;
    return node->Key().Text();
}

FbxLocalizedTable* FbxLocalizationManager::CurrentTable() {
    Scan();
    Guard guard(lock_);
    return current_;
}

bool FbxLocalizationManager::SetCurrentLanguage(const char* language) {
    Scan();
    Guard guard(lock_);
    // The comparison ignores case, so "EN" keeps a current "en" table without a lookup. If another
    // language cannot be loaded, the current table stays as it was.
    if (current_ != nullptr && language != nullptr &&
        FbxCharString(current_->Language()).CompareTextNoCase(language) == 0) {
        return true;
    }
    FbxLocalizedTable* table = Table(language);
    if (table == nullptr) return false;
    current_ = table;
    return true;
}

}  // namespace rezida
