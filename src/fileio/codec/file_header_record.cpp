/*
 * Clears the header records to their unset state, splits format version numbers, looks them up by
 * name and builds the creator text. Resetting the file record also resets its nested resolution
 * record, so one call readies both for reuse.
 */
#include "fileio/codec/file_header_record.h"

#include <cstring>

namespace rezida {

void FbxCameraResolutionRecord::Reset() {
    present = false;
    camera_name = "";
    resolution_mode = "";
    width = 0.0;
    height = 0.0;
}

// Called from the constructor too, where the virtual call reaches this version and not a derived
// override.
void FbxFileHeaderRecord::Reset() {
    render_resolution.Reset();
    fbx_version = 0;
    time_stamp_present = false;
    creation_time_stamp = FbxLocalTimeStamp{};
    creator = "";
    plugin_flag = false;
    ple_flag = false;
}

bool FbxFileHeaderRecord::AfterRead(FbxFileCodec&) { return true; }

void SplitFileVersion(int version, int* major, int* minor, int* revision) {
    // 200611 gives 200, 6 and 11; a null pointer skips that part.
    if (major != nullptr) *major = version / 1000;
    if (minor != nullptr) *minor = (version % 1000) / 100;
    if (revision != nullptr) *revision = version % 100;
}

int FbxFileVersionFromName(const char* name) {
    // Null counts as empty, so -1 stays distinct from the 0 of an unmatched name.
    if (name == nullptr || name[0] == '\0') return -1;
    struct Named {
        const char* name;
        int version;
    };
    static constexpr Named kNames[] = {
        {"FBX201400", 201400}, {"FBX201300", 201300},      {"FBX201200", 201200},
        {"FBX201100", 201100}, {"FBX201000", 201000},      {"FBX200900", 200900},
        {"FBX200611", 200611}, {"FBX200608", 200608},      {"FBX200602_MB75", 200602},
        {"FBX60_MB60", 6000},  {"FBX200508_MB70", 2005},
    };
    for (const Named& named : kNames) {
        // The whole name must match, case and suffix included.
        if (std::strcmp(named.name, name) == 0) return named.version;
    }
    return 0;
}

FbxCharString FbxCreatorText(bool with_build) {
    // Made in one piece, so the text is either whole or, when memory runs
    // out, empty: never cut short.
    char text[96];
    // The longest text is 49 characters, well within the buffer.
    FormatToBuffer(text, sizeof text, "%s version %s%s%s", "DAD URA/FBX Plugins", "2015.1",
                   with_build ? " build=" : "", with_build ? "20140408" : "");
    return FbxCharString(text);
}

}  // namespace rezida
