// What a file's header extension tells its reader: the default render
// resolution, the format version, the creation time stamp, the creator and
// two flags; and the helpers around version numbers.
#pragma once

#include <cstdint>

#include "foundation/strings/char_string.h"
#include "foundation/time/time_value.h"

namespace rezida {

class FbxFileCodec;

// Seven fields of a local time, all 0 until set (SetToLocalTime reads the
// clock).
using FbxLocalTimeStamp = FbxTimeStamp;

class FbxCameraResolutionRecord {
public:
    FbxCameraResolutionRecord() { Reset(); }
    void Reset();

    bool present = false;
    FbxCharString camera_name;
    FbxCharString resolution_mode;
    double width = 0.0;
    double height = 0.0;
};

class FbxFileHeaderRecord {
public:
    FbxFileHeaderRecord() { Reset(); }
    virtual ~FbxFileHeaderRecord() = default;
    virtual void Reset();
    // Called at the end of a successful header extension read.
    virtual bool AfterRead(FbxFileCodec& codec);

    FbxCameraResolutionRecord render_resolution;
    int fbx_version = 0;
    bool time_stamp_present = false;
    FbxLocalTimeStamp creation_time_stamp;
    FbxCharString creator;
    bool plugin_flag = false;
    bool ple_flag = false;
};

// major x 1000 + minor x 100 + revision.
void SplitFileVersion(int version, int* major, int* minor, int* revision);

// The version numbers that writers select by name; 0 for an unknown name,
// -1 for the empty one.
int FbxFileVersionFromName(const char* name);

// "DAD URA/FBX Plugins version 2015.1", with " build=20140408" when asked.
FbxCharString FbxCreatorText(bool with_build);

}  // namespace rezida
