// The option group of the FBX reader, "Import|AdvOptGrp|FileFormat|Fbx": the
// per-file switches, object counts, take name and password that the FBX
// readers read and write back while they read a file.
#pragma once

namespace rezida {

class FbxIOSettings;
struct FbxReaderEntry;

// The options callback of the FBX reader's registry entry (the entry is not
// used). Creates the group once: an existing group keeps its values.
void FillFbxReaderOptions(FbxIOSettings& settings, const FbxReaderEntry& entry);

}  // namespace rezida
