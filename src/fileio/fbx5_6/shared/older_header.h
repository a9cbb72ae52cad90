// What the FBX 5 and FBX 6 readers read around a document alike: the
// summary a writer appends to a file, the model options of a section's top
// block, the password check and the order of the header pass itself.
#pragma once

#include "fileio/codec/file_codec.h"
#include "fileio/fields/take_files.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/containers/result.h"

namespace rezida {

class FbxIOSettings;

// The content counts of a summary and the options that keep them.
struct FbxContentCountOption {
    const char* typeName;
    const char* option;
};
inline constexpr FbxContentCountOption kFbxContentCountOptions[] = {
    {"Model", "Import|AdvOptGrp|FileFormat|Fbx|Model_Count"},
    {"Device", "Import|AdvOptGrp|FileFormat|Fbx|Device_Count"},
    {"Character", "Import|AdvOptGrp|FileFormat|Fbx|Character_Count"},
    {"Actor", "Import|AdvOptGrp|FileFormat|Fbx|Actor_Count"},
    {"Constraint", "Import|AdvOptGrp|FileFormat|Fbx|Constraint_Count"},
    {"Media", "Import|AdvOptGrp|FileFormat|Fbx|Media_Count"},
};

// Inside a summary's block: template and password flags and content counts
// into the options; answers the summary's version.
int FbxReadOlderSummaryOptions(FbxFileCodec& codec, FbxIOSettings* settings);

// The "Summary" of the last section that holds one, searched from the end:
// template and password flags, content counts, the scene information
// (`readSceneInfo()` inside the summary's block when its version is above
// 100) and take list. No section stays open. False when no section holds a
// summary.
template <typename ReadSceneInfo>
bool FbxReadOlderSummary(FbxFileCodec& codec, FbxIOSettings* settings,
                         FbxDynArray<FbxTakeRecord*>& takes, int* sectionIndex,
                         ReadSceneInfo&& readSceneInfo) {
    for (int index = codec.LastSectionIndex(); index >= 0; --index) {
        if (!codec.OpenSection(index)) continue;
        if (!codec.BeginField("Summary")) {
            codec.CloseSection();
            continue;
        }
        *sectionIndex = index;
        if (codec.EnterBlock()) {
            if (FbxReadOlderSummaryOptions(codec, settings) > 100) readSceneInfo();
            FbxReadTakeList(codec, settings, false, takes);
            codec.EndBlock();
        }
        codec.EndField();
        codec.CloseSection();
        return true;
    }
    return false;
}

// From the top block of the open section, fields rewound before and after:
// Password_Enable (the file is still locked), Model_Count and Template (a
// model named "~fbxexport~").
void FbxReadOlderModelOptions(FbxFileCodec& codec, FbxIOSettings* settings);

// True when the file is not locked or the "Password" option unlocks it.
bool FbxCheckOlderPassword(FbxFileCodec& codec, const FbxIOSettings* settings);

// The header pass on `codec` (null: status code 1 "File not opened" and
// false), which the reader's codec slot `current` names for the pass: with a
// section open, the options of its top block (`readOptions()`) when
// `parseFile`; else the summary (`readSummary()`, true when found); else,
// when `parseFile`, the options of section 0, opened for them.
// `applyLayout()` runs on a file whose summary was read and on section 0
// before its options.
template <typename ReadSummary, typename ApplyLayout, typename ReadOptions>
bool FbxRunOlderHeaderPass(FbxFileCodec* codec, FbxFileCodec*& current, FbxResult* status,
                           bool parseFile, ReadSummary&& readSummary, ApplyLayout&& applyLayout,
                           ReadOptions&& readOptions) {
    if (codec == nullptr) {
        if (status != nullptr) {
            status->SetCodeFormatted(FbxResult::kUnknownError, "%s", "File not opened");
        }
        return false;
    }
    FbxFileCodec* const own = current;
    current = codec;
    bool result = false;
    if (codec->CurrentSectionIndex() != -1) {
        if (parseFile) readOptions();
        result = parseFile;
    } else if (readSummary()) {
        applyLayout();
        result = true;
    } else if (parseFile && codec->OpenFirstSection()) {
        applyLayout();
        readOptions();
        codec->CloseSection();
        // The header pass reads the file and never writes into it, so no
        // summary is appended: the options it found are the answer.
        result = true;
    }
    current = own;
    return result;
}

}  // namespace rezida
