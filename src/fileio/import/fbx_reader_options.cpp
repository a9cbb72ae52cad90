/*
 * Supplies the import options of the FBX reader as a table built at compile time and adds them to
 * a settings object on request. The table starts with the group row, and the remaining rows sit
 * beneath it. The presence of that group serves as the sign that the options were added before.
 */
#include "fileio/import/fbx_reader_options.h"

#include <iterator>

#include "fileio/import/io_settings.h"

namespace rezida {

namespace {

using D = FbxOptionDefault;

constexpr const char* kParent = "Import|AdvOptGrp|FileFormat";
// This must stay kParent, a bar and the name in the first row of kRows, since the other rows and
// the check in FillFbxReaderOptions find the group by this path.
constexpr const char* kGroup = "Import|AdvOptGrp|FileFormat|Fbx";

// All hidden and not saved: they describe the file being read, not a
// preference worth keeping.
constexpr std::uint32_t kHiddenUnsaved = FbxIOSettings::kHidden | FbxIOSettings::kNotSaved;

// Fills in what the rows below the group have in common, so the table gives only name, type, label
// and default.
constexpr FbxOptionRow Row(const char* name, const char* type, const char* label,
                           FbxOptionDefault value) {
    return FbxHashedRow({kGroup, name, type, label, value, kHiddenUnsaved});
}

// The group row comes first because the others name it as their parent. It has no value and,
// unlike them, no flags.
constexpr FbxOptionRow kRows[] = {
    FbxHashedRow({kParent, "Fbx", "KString", "Fbx", D::None(), 0, true}),
    Row("Current_Take_Name", "KString", "Current Take Name", D::Text("")),
    Row("Model", "Bool", "Model", D::Bool(true)),
    Row("Texture", "Bool", "Texture", D::Bool(true)),
    Row("Material", "Bool", "Material", D::Bool(true)),
    Row("Link", "Bool", "Link", D::Bool(true)),
    Row("Shape", "Bool", "Shape", D::Bool(true)),
    Row("Gobo", "Bool", "Gobo", D::Bool(true)),
    Row("Animation", "Bool", "Animation", D::Bool(true)),
    Row("Character", "Bool", "Character", D::Bool(true)),
    Row("Global_Settings", "Bool", "Global Settings", D::Bool(true)),
    Row("Pivot", "Bool", "Pivot", D::Bool(true)),
    Row("Merge_Layer_and_Timewarp", "Bool", "Merge Layer and Timewarp", D::Bool(false)),
    Row("Template", "Bool", "Template", D::Bool(false)),
    Row("Constraint", "Bool", "Constraint", D::Bool(true)),
    Row("ExtractEmbeddedData", "Bool", "ExtractEmbeddedData", D::Bool(true)),
    // Vertex cache files a model names are opened only when asked.
    Row("OpenVertexCaches", "Bool", "Open Vertex Caches", D::Bool(false)),
    Row("Password_Enable", "Bool", "Password Enable", D::Bool(false)),
    Row("Password", "KString", "Password", D::Text("")),
    Row("Model_Count", "Integer", "Model Count", D::Int(0)),
    Row("Device_Count", "Integer", "Device Count", D::Int(0)),
    Row("Character_Count", "Integer", "Character Count", D::Int(0)),
    Row("Actor_Count", "Integer", "Actor Count", D::Int(0)),
    Row("Constraint_Count", "Integer", "Constraint Count", D::Int(0)),
    Row("Media_Count", "Integer", "Media Count", D::Int(0)),
};

}  // namespace

void FillFbxReaderOptions(FbxIOSettings& settings, const FbxReaderEntry& /*entry*/) {
    // A repeated call leaves the settings alone, so values changed since the first call are kept.
    if (settings.OptionAt(kGroup).IsUsable()) return;
    settings.AddConstantRows(kRows, static_cast<int>(std::size(kRows)));
}

}  // namespace rezida
