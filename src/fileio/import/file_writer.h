// The base of every writer: what a writer is to the registry that made it
// and to the codec that writes its file (the manager whose format registry
// lists it, and its id there).
#pragma once

namespace rezida {

class FbxFormatRegistry;
class FbxObjectManager;

class FbxFileWriter {
public:
    FbxFileWriter(FbxObjectManager* manager, int writer_id)
        : manager_(manager), writer_id_(writer_id) {}
    virtual ~FbxFileWriter() = default;
    FbxFileWriter(const FbxFileWriter&) = delete;
    FbxFileWriter& operator=(const FbxFileWriter&) = delete;

    FbxObjectManager* Manager() const { return manager_; }
    int WriterId() const { return writer_id_; }
    // The format registry of the writer's manager; null without one.
    const FbxFormatRegistry* FormatRegistry() const;

private:
    FbxObjectManager* manager_;
    int writer_id_;
};

}  // namespace rezida
