// The translations of one language, read from an XLIFF 1.2 file: entries
// keyed by the unit's identifier, or by its source text when it has none.
#pragma once

#include "foundation/containers/ordered_map.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxLocalizedTable {
public:
    // An empty table of the language; null when memory runs out.
    static FbxLocalizedTable* Create(const char* language);
    static void Destroy(FbxLocalizedTable* table);
    // A table of the language read from the file at path; null when the file
    // is missing, cannot be parsed or memory runs out.
    static FbxLocalizedTable* Load(const char* language, const char* path);

    FbxLocalizedTable(const FbxLocalizedTable&) = delete;
    FbxLocalizedTable& operator=(const FbxLocalizedTable&) = delete;

    const char* Language() const noexcept { return language_.Text(); }

    // Adds the translation units of the file whose source language is "en"
    // and whose target language is this table's (or not given). False when
    // the path does not exist or the file cannot be parsed. The parse reads
    // the file alone: no DTD, no external entity, no network.
    bool ReadXliff(const char* path);
    // Writes the entries in key order as an XLIFF 1.2 file; true when saved.
    bool WriteXliff(const char* path) const;

    // Keyed by id when it is not empty, else by source; an entry of the same
    // key is replaced. False for a null target or when memory runs out; true,
    // with nothing added, when id and source are both empty.
    bool AddEntry(const char* id, const char* source, const char* target);
    // The target of the entry keyed id; else defaultText when it is given,
    // else id itself.
    const char* Translate(const char* id, const char* defaultText) const;
    // True when id is not empty and an entry has that key.
    bool HasText(const char* id) const;

    int EntryCount() const noexcept { return entries_.Count(); }
    // The entry at index in key order; each output may be null. The texts
    // live as long as the table; an absent source is empty. False outside
    // 0..count-1.
    bool EntryAt(int index, const char** key, const char** source, const char** target) const;

private:
    // The three texts of an entry, each pointing into the pool.
    struct Entry {
        const char* key;
        const char* source;
        const char* target;
    };
    // Byte-wise order of pooled texts.
    struct PooledOrder {
        int operator()(const char* a, const char* b) const noexcept;
    };

    template <typename T, typename... Args>
    friend T* FbxNew(Args&&... args);
    template <typename T>
    friend void FbxDelete(T* object);
    FbxLocalizedTable() = default;
    ~FbxLocalizedTable() = default;
    // The pooled copy of a text (one copy shared by every entry using it);
    // null when memory runs out.
    const char* Pool(const char* text);

    FbxCharString language_;
    FbxOrderedMap<const char*, Entry, PooledOrder> entries_;
    FbxOrderedSet<FbxCharString, FbxTextOrder> pool_;
};

}  // namespace rezida
