// Where files that files refer to are looked for and placed: the named
// project folders of an object manager and, for a document, the folders its
// document information names (where it was read from, where its embedded
// media went). The project list itself lives in the object layer (the
// manager's path resolver, which libraries and shading implementations use
// too); the store reads and changes it and adds the document folders.
#pragma once

#include "foundation/strings/char_string.h"

namespace rezida {

class FbxDocument;
class FbxFileCodec;
class FbxObjectManager;
class FbxPathResolver;
class FbxPropertyRef;

class FbxEmbeddedFileStore {
public:
    // Well-known project names; only the first and the last are consulted
    // (the codec's media folder), the others are for callers.
    static constexpr const char* kTemporaryFileProject = "TemporaryFileProject";
    static constexpr const char* kConfigurationProject = "ConfigurationProject";
    static constexpr const char* kLocalizationProject = "LocalizationProject";
    static constexpr const char* kEmbeddedFileProject = "EmbeddedFileProject";

    // The store of the projects of one manager; the manager outlives it.
    explicit FbxEmbeddedFileStore(FbxPathResolver& projects) : projects_(projects) {}
    explicit FbxEmbeddedFileStore(FbxObjectManager& manager);
    virtual ~FbxEmbeddedFileStore() = default;
    FbxEmbeddedFileStore(const FbxEmbeddedFileStore&) = delete;
    FbxEmbeddedFileStore& operator=(const FbxEmbeddedFileStore&) = delete;

    // ---- Projects. ----

    // The project of exactly that name is reused in place, else one is
    // appended; the path is stored cleaned. False for a null or empty name,
    // a path that cleans to nothing, or when memory runs out.
    bool AddProject(const char* name, const char* description, const char* path);
    bool AddProject(const char* name, const char* path) { return AddProject(name, "", path); }
    // False when there is no such project; the others keep their order.
    bool RemoveProject(const char* name);
    bool RemoveAllProjects();
    int ProjectCount() const;
    // Null outside 0..count-1.
    const char* ProjectName(int index) const;
    const char* ProjectPathAt(int index) const;
    // Null when there is no such project.
    const char* ProjectPath(const char* name) const;
    // A project named after the document with its embedded-media folder, or
    // else the ".fbm" folder beside the file it was read from. False for a
    // null document or when it names neither.
    bool AddDocumentProject(const FbxDocument* document);

    // ---- A document's own folders (empty without information or URL). ----

    static FbxCharString EmbeddedFolder(const FbxDocument* document);
    // The folder of "DocumentUrl", or with `fbm` its ".fbm" folder.
    static FbxCharString DocumentFolder(const FbxDocument* document, bool fbm);
    // The same for "SrcDocumentUrl", the file the document was read from.
    static FbxCharString SourceDocumentFolder(const FbxDocument* document, bool fbm);

    // ---- URL lists: several file names in one value, separated by '|'. ----

    static int UrlCount(const char* text);
    static int UrlCount(const FbxPropertyRef& property);
    // Token `index` cleaned; empty when out of range.
    static FbxCharString UrlAt(const FbxPropertyRef& property, int index);
    static bool IsUrlRelative(const FbxPropertyRef& property, int index);

    // ---- Resolution. ----

    // A relative name is joined to each project folder in turn, then (when
    // it has folders) its file part alone is; an absolute one must exist.
    // `path` receives the cleaned name found, or the cleaned name.
    bool FindInProjects(const char* name, FbxCharString& path) const;
    // A relative name against the document's folders, then the projects; an
    // absolute one that does not exist is looked for, relative to each of the
    // document's folders, in the projects (a file that moved with the folder
    // structure around its document).
    bool Resolve(const char* name, const FbxDocument* document, FbxCharString& path) const;
    bool ResolvePropertyUrl(const FbxPropertyRef& property, int index, FbxCharString& path) const;
    // The first file whose name starts with the prefix's file part (letter
    // case ignored) and has the extension (with or without its dot; an empty
    // text: no extension; null: any), in the document's folders and then the
    // projects.
    bool FindFileByPrefix(const char* prefix, const char* extension, const FbxDocument* document,
                          FbxCharString& path) const;

    // A file or a folder of that name exists.
    static bool Exists(const char* path);
    // The path relative to the folder, both cleaned first.
    static FbxCharString RelocatedName(const char* folder, const char* path);

private:
    bool ScanFolder(const char* base, const char* prefix, const char* extension,
                    FbxCharString& path) const;

    FbxPathResolver& projects_;
};

// For the length of one document read, a codec uses a store of its own on
// the manager's projects (none without a manager) and gets its earlier store
// back at the end, whatever the read answered.
class FbxEmbeddedFileStoreScope {
public:
    // A null codec is left alone.
    FbxEmbeddedFileStoreScope(FbxFileCodec* codec, FbxObjectManager* manager);
    ~FbxEmbeddedFileStoreScope();
    FbxEmbeddedFileStoreScope(const FbxEmbeddedFileStoreScope&) = delete;
    FbxEmbeddedFileStoreScope& operator=(const FbxEmbeddedFileStoreScope&) = delete;

private:
    FbxFileCodec* codec_;
    FbxEmbeddedFileStore* previous_ = nullptr;
    FbxEmbeddedFileStore* store_ = nullptr;
};

}  // namespace rezida
