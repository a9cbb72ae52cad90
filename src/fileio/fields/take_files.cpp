/*
 * Fills take records from the "Takes" section of an open file and keeps the current-take option in
 * step with them. FbxReadTakeList makes the records and hands each block to ReadOneTake, which
 * takes the fields from a separate file, its path checked by FbxTakeFilePath, or from the block
 * itself. FbxListedTakes answers lookups by name over a finished list; it holds a reference, so
 * the list must outlive it and stay unchanged.
 */
#include "fileio/fields/take_files.h"

#include "fileio/codec/file_codec.h"
#include "fileio/import/io_settings.h"
#include "foundation/containers/result.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/path_util.h"
#include "scene/documents/take_record.h"

namespace rezida {

namespace {

constexpr const char kCurrentTakeOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name";

void ReadOneTake(FbxFileCodec& codec, bool fbx7Mode, FbxTakeRecord& take) {
    bool fromFile = false;
    if (codec.BeginField("FileName")) {
        const FbxCharString path = FbxTakeFilePath(codec, codec.ReadNextString());
        codec.EndField();
        if (!path.IsBlank()) {
            // A take file that cannot be opened leaves the take's own
            // fields, so its failure is no error of the import.
            FbxResult takeStatus;
            FbxFileCodec takeFile(&takeStatus);
            takeFile.SetFbx7Mode(fbx7Mode);
            if (takeFile.OpenFileBufferedForRead(path.Text())) {
                FbxReadTakeFields(takeFile, take);
                (void)takeFile.Close();
                fromFile = true;
            }
        }
        // A take file that cannot be read leaves the take's own fields.
        if (!fromFile && !codec.IsVersion2OrLater()) return;
    }
    // Reached without a "FileName" field, or, in files of version 2 or later, when the named file
    // was refused or did not open. Older files with that field have returned above, even for a
    // blank name.
    if (!fromFile) FbxReadTakeFields(codec, take);
}

}  // namespace

void FbxReadTakeFields(FbxFileCodec& codec, FbxTakeRecord& take) {
    take.description = codec.ReadStringField("Comments", "");
    const FbxTimeRange local = codec.ReadTimeRangeField("LocalTime");
    take.localStart = local.Start();
    take.localStop = local.Stop();
    const FbxTimeRange reference = codec.ReadTimeRangeField("ReferenceTime");
    take.referenceStart = reference.Start();
    take.referenceStop = reference.Stop();
}

FbxCharString FbxTakeFilePath(FbxFileCodec& codec, const char* name) {
    const FbxCharString& folder = codec.FileFolder();
    if (folder.IsBlank() || name == nullptr || name[0] == '\0') return FbxCharString();
    // A colon is refused anywhere, because a Windows name such as "c:take.fbx" selects a drive
    // without starting with a separator.
    if (!FbxPathUtil::IsRelative(name) || FbxCharString(name).FindChar(':') >= 0) {
        return FbxCharString();
    }
    const FbxCharString path = FbxPathUtil::Clean(codec.AbsolutePathInFileFolder(name));
    // The cleaned path is what gets compared: in folder "/a/b", "t/../x.fbx" becomes "/a/b/x.fbx"
    // and passes, while "../x.fbx" becomes "/a/x.fbx" and gives a blank path.
    return FbxPathUtil::IsBelow(folder.Text(), path.Text()) ? path : FbxCharString();
}

void FbxReadTakeList(FbxFileCodec& codec, FbxIOSettings* settings,
                     bool fbx7Mode, FbxDynArray<FbxTakeRecord*>& takes) {
    takes.DeleteAll();
    FbxCharString current;
    // Cleared first, so that a file without "Takes" does not leave the option at a name from an
    // earlier read.
    if (settings != nullptr) settings->SetStringOption(kCurrentTakeOption, "");
    if (!codec.BeginField("Takes")) return;
    bool matched = false;
    if (codec.EnterBlock()) {
        current = codec.ReadStringField("Current", "");
        if (settings != nullptr) settings->SetStringOption(kCurrentTakeOption, current.Text());
        while (codec.BeginField("Take")) {
            auto* take = FbxNew<FbxTakeRecord>();
            if (take != nullptr) {
                take->name = codec.ReadNextString();
                if (codec.EnterBlock()) {
                    ReadOneTake(codec, fbx7Mode, *take);
                    codec.EndBlock();
                }
                take->importName = take->name;
                matched = matched || take->name == current;
                // The list owns a record once it is appended; one it could not take is destroyed
                // here.
                if (!takes.Append(take)) FbxDelete(take);
            }
            codec.EndField();
        }
        codec.EndBlock();
    }
    codec.EndField();
    // A current take the section does not list falls back to the first one.
    if (!matched && settings != nullptr) {
        // With "Current" as "Walk" and takes "Run" and "Jump", the option becomes "Run"; with no
        // takes it becomes empty.
        settings->SetStringOption(kCurrentTakeOption,
                                  takes.Count() > 0 ? takes[0]->name.Text() : "");
    }
}

FbxListedTakes::FbxListedTakes(const FbxDynArray<FbxTakeRecord*>& takes) : takes_(takes) {
    for (FbxTakeRecord* listed : takes_) {
        // An earlier take of the same name stays the one found.
        if (byName_.FindOrInsert(listed->name.Text(), listed).node == nullptr) {
            // A partly built index would miss listed takes, so it is dropped whole and Find walks
            // the list instead.
            indexed_ = false;
            byName_.Clear();
            return;
        }
    }
}

FbxTakeRecord* FbxListedTakes::Find(const FbxCharString& name) const {
    if (name.IsBlank()) return nullptr;
    if (indexed_) {
        const auto* found = byName_.Find(name.Text());
        return found != nullptr ? found->Value() : nullptr;
    }
    for (FbxTakeRecord* listed : takes_) {
        if (listed->name == name) return listed;
    }
    return nullptr;
}

}  // namespace rezida
