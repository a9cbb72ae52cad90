// "Takes": the descriptions of the file's takes. The animation itself lies in
// the stacks, layers and curves of "Objects"; a take only names a stack and
// gives it a description and time spans.
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/file_codec.h"
#include "fileio/io_settings.h"
#include "foundation/memory_hooks.h"
#include "foundation/path_util.h"
#include "scene/documents/document.h"
#include "scene/documents/scene.h"
#include "scene/documents/take_record.h"

namespace rezida {

namespace {

constexpr const char kCurrentTakeOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name";

void ReadTakeFields(FbxFileCodec& codec, FbxTakeRecord& take) {
    take.description = codec.ReadStringField("Comments", "");
    const FbxTimeRange local = codec.ReadTimeRangeField("LocalTime");
    take.localStart = local.Start();
    take.localStop = local.Stop();
    const FbxTimeRange reference = codec.ReadTimeRangeField("ReferenceTime");
    take.referenceStart = reference.Start();
    take.referenceStop = reference.Stop();
}

// A take file is followed only when it lies in the folder of the file being
// read: a name from a file must not make the reader open any file it likes
// (absolute, share and device paths, or ".." out of the folder).
FbxCharString TakeFilePath(FbxFileCodec& codec, const char* name) {
    const FbxCharString& folder = codec.FileFolder();
    if (folder.IsBlank() || name == nullptr || name[0] == '\0') return FbxCharString();
    if (!FbxPathUtil::IsRelative(name) || FbxCharString(name).FindChar(':') >= 0) {
        return FbxCharString();
    }
    const FbxCharString base = FbxPathUtil::Clean(folder.Text());
    const FbxCharString path = FbxPathUtil::Clean(codec.AbsolutePathInFileFolder(name));
    if (base.IsBlank() || path.Length() <= base.Length() + 1) return FbxCharString();
    const bool inside = path.Head(base.Length()) == base &&
                        (base.CharAt(base.Length() - 1) == '/' || path.CharAt(base.Length()) == '/');
    return inside ? path : FbxCharString();
}

}  // namespace

void FbxReaderV7State::ClearTakeList() { takes_.DeleteAll(); }

void FbxReaderV7State::ReadOneTake(FbxTakeRecord& take) {
    bool fromFile = false;
    if (codec_->BeginField("FileName")) {
        const FbxCharString path = TakeFilePath(*codec_, codec_->ReadNextString());
        codec_->EndField();
        if (!path.IsBlank()) {
            FbxFileCodec takeFile(status_);
            takeFile.SetFbx7Mode(true);
            if (takeFile.OpenFileBufferedForRead(path.Text())) {
                ReadTakeFields(takeFile, take);
                (void)takeFile.Close();
                fromFile = true;
            }
        }
        // A take file that cannot be read leaves the take's own fields.
        if (!fromFile && !codec_->IsVersion2OrLater()) return;
    }
    if (!fromFile) ReadTakeFields(*codec_, take);
}

void FbxReaderV7State::ReadTakeList() {
    ClearTakeList();
    FbxCharString current;
    if (settings_ != nullptr) settings_->SetStringOption(kCurrentTakeOption, "");
    if (!codec_->BeginField("Takes")) return;
    bool matched = false;
    if (codec_->EnterBlock()) {
        current = codec_->ReadStringField("Current", "");
        if (settings_ != nullptr) settings_->SetStringOption(kCurrentTakeOption, current.Text());
        while (codec_->BeginField("Take")) {
            auto* take = FbxNew<FbxTakeRecord>();
            if (take != nullptr) {
                take->name = codec_->ReadNextString();
                if (codec_->EnterBlock()) {
                    ReadOneTake(*take);
                    codec_->EndBlock();
                }
                take->importName = take->name;
                matched = matched || take->name == current;
                if (!takes_.Append(take)) FbxDelete(take);
            }
            codec_->EndField();
        }
        codec_->EndBlock();
    }
    codec_->EndField();
    // A current take the section does not list falls back to the first one.
    if (!matched && settings_ != nullptr) {
        settings_->SetStringOption(kCurrentTakeOption,
                                   takes_.Count() > 0 ? takes_[0]->name.Text() : "");
    }
}

bool FbxReaderV7State::ReadTakes(FbxDocument* document) {
    if (document == nullptr || dynamic_cast<FbxScene*>(document) == nullptr) return true;
    if (!codec_->BeginField("Takes")) return true;
    if (codec_->EnterBlock()) {
        while (codec_->BeginField("Take")) {
            const FbxCharString name(codec_->ReadNextString());
            if (!name.IsBlank()) {
                for (const FbxTakeRecord* take : takes_) {
                    if (take->name != name) continue;
                    if (take->selected) (void)document->SetTakeRecord(*take);
                    break;
                }
            }
            codec_->EndField();
        }
        codec_->EndBlock();
    }
    codec_->EndField();
    return true;
}

}  // namespace rezida
