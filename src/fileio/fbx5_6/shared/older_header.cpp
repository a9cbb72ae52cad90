/*
 * Carries what an FBX 5 or 6 header tells into the import options: the lock state, the template
 * flag and the content counts. One function takes them from the summary block the codec stands in,
 * another works them out from the open section's own fields. The password check goes the other
 * way, reading an option to unlock the codec. Settings may be null: the fields are still read, but
 * nothing is stored.
 */
#include "fileio/fbx5_6/shared/older_header.h"

#include "fileio/codec/file_codec.h"
#include "fileio/import/io_settings.h"
#include "foundation/strings/char_string.h"

namespace rezida {

namespace {

constexpr const char kTemplateOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Template";
constexpr const char kPasswordEnableOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Password_Enable";

void SetBool(FbxIOSettings* settings, const char* path, bool value) {
    if (settings != nullptr) (void)settings->SetBoolOption(path, value);
}

void SetInt(FbxIOSettings* settings, const char* path, int value) {
    if (settings != nullptr) (void)settings->SetIntOption(path, value);
}

}  // namespace

int FbxReadOlderSummaryOptions(FbxFileCodec& codec, FbxIOSettings* settings) {
    const int version = codec.ReadIntField("Version", 100);
    SetBool(settings, kTemplateOption, codec.ReadIntFlagField("Template", false));
    SetBool(settings, kPasswordEnableOption, codec.ReadIntFlagField("PasswordProtection", false));
    if (codec.BeginField("ContentCount")) {
        if (codec.EnterBlock()) {
            // A type the block doesn't list is stored as 0; without the block the count options
            // keep their values.
            for (const auto& entry : kFbxContentCountOptions) {
                SetInt(settings, entry.option, codec.ReadIntField(entry.typeName, 0));
            }
            codec.EndBlock();
        }
        codec.EndField();
    }
    return version;
}

void FbxReadOlderModelOptions(FbxFileCodec& codec, FbxIOSettings* settings) {
    codec.RewindFields();
    SetBool(settings, kPasswordEnableOption, codec.IsPasswordLocked());
    // Entry 0 must stay the "Model" row, or this count lands in another option.
    SetInt(settings, kFbxContentCountOptions[0].option, codec.FieldInstanceCount("Model"));
    while (codec.BeginField("Model")) {
        const FbxCharString name(codec.ReadNextString());
        codec.EndField();
        // "Model::~fbxexport~" has its last colon at 6, so the slice from 7 is compared.
        const int colon = name.FindLastChar(':');
        if (name.SliceFrom(colon + 1).EqualsText("~fbxexport~")) {
            SetBool(settings, kTemplateOption, true);
            break;
        }
    }
    codec.RewindFields();
}

bool FbxCheckOlderPassword(FbxFileCodec& codec, const FbxIOSettings* settings) {
    if (!codec.IsPasswordLocked()) return true;
    const FbxCharString password =
        settings != nullptr ? settings->GetStringOption("Import|AdvOptGrp|FileFormat|Fbx|Password", "")
                            : FbxCharString();
    return codec.UnlockWithPassword(password.Text());
}

}  // namespace rezida
