// An FBX 5 reader of a test's own on a written file, with settings of its
// own, taken as far as the test asks: the file opened, its header pass read
// too (which sets the codec's older-layout flag), or its whole document read
// into a scene of the helper's own. Section 0 can be opened to call the
// section readers on the records of the file.
#pragma once

#include <string>

#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/import/fbx_reader_options.h"
#include "fileio/import/format_registry.h"
#include "fileio/import/io_settings.h"
#include "foundation/containers/result.h"
#include "scene/documents/scene.h"

namespace rezida::testing {

class V5ReaderOnFile {
public:
    enum class Stage { kOpened, kOptionsRead, kDocumentRead };

    V5ReaderOnFile(FbxObjectManager* manager, const std::string& path,
                   Stage stage = Stage::kOptionsRead)
        : settings_(FbxIOSettings::Create(manager, "IOSRoot")),
          reader_(manager, nullptr, 0, &status_),
          scene_(stage == Stage::kDocumentRead ? FbxScene::Create(manager, "Scene") : nullptr) {
        if (settings_ != nullptr) FillFbxReaderOptions(*settings_, FbxReaderEntry{});
        reader_.AttachSettings(settings_);
        ready_ = reader_.FileOpen(path.c_str());
        if (ready_ && stage == Stage::kOptionsRead) ready_ = reader_.ReadOptions(true);
        if (ready_ && stage == Stage::kDocumentRead) ready_ = reader_.Read(scene_);
    }
    ~V5ReaderOnFile() {
        (void)reader_.FileClose();
        if (scene_ != nullptr) scene_->Dispose();
        if (settings_ != nullptr) settings_->Dispose();
    }
    V5ReaderOnFile(const V5ReaderOnFile&) = delete;
    V5ReaderOnFile& operator=(const V5ReaderOnFile&) = delete;

    // Whether the stage asked for was reached.
    bool Ready() const { return ready_; }
    FbxReaderV5& Reader() { return reader_; }
    FbxFileCodec& Codec() { return *reader_.Codec(); }
    FbxIOSettings& Settings() { return *settings_; }
    const FbxResult& Status() const { return status_; }
    // The scene a document read went into.
    FbxScene& Scene() { return *scene_; }

    // Section 0 opened and its fields rewound, as the document read has it.
    bool OpenSection() {
        if (Codec().CurrentSectionIndex() == -1 && !Codec().OpenFirstSection()) return false;
        Codec().RewindFields();
        return true;
    }
    // The codec inside the block of the first top-level record of that name.
    bool EnterRecord(const char* name) {
        return OpenSection() && Codec().BeginField(name) && Codec().EnterBlock();
    }

private:
    FbxResult status_;
    FbxIOSettings* settings_;
    FbxReaderV5 reader_;
    FbxScene* scene_;
    bool ready_ = false;
};

}  // namespace rezida::testing
