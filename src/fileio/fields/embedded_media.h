// Embedded content of FBX 6 and FBX 7 files and the relinking of the file
// names they carry: one reader for both layouts.
//
// Content is written only through the codec's extraction: under the base
// name of the file it stood for, inside the media folder of the file being
// read, into a new file that takes the target's place in one rename. Names
// from a file that is relinked are only tested for existence, never opened,
// and a share or device name is never probed.
#pragma once

#include "foundation/strings/char_string.h"

namespace rezida {

class FbxCache;
class FbxContainer;
class FbxFileCodec;
class FbxIOSettings;
class FbxObject;
class FbxVideo;

// "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", on by default.
bool FbxExtractsEmbeddedData(const FbxIOSettings* settings);
// The media folder of the file being read, made when missing, under the
// "Import|IncludeGrp|EmbedTexture|ExtractFolder" option when that is set;
// empty when there is none.
FbxCharString FbxEmbeddedMediaFolder(FbxFileCodec& codec, const FbxIOSettings* settings);

// Where a reader puts what a file embeds and whether it looks for missing
// files as it reads: FBX 6 and FBX 7 files use the extraction folder option
// and find a missing file beside the file being read; FBX 5 files write into
// the file's own media folder and relink missing files by media name after
// the objects.
enum class FbxMediaRule { kExtractFolderAndRelink, kFileMediaFolder };

// The content field the codec has begun, written to the media folder (the
// file's own without settings) under the base name of fileName; on success
// the two names become the written file's absolute path and its path
// relative to the file being read, on failure they stay. The field is ended
// either way.
bool FbxExtractContentField(FbxFileCodec& codec, const FbxIOSettings* settings,
                            FbxCharString& fileName, FbxCharString& relativeName);

// Whether testing for a file at path touches nothing but a local file: not a
// share ("//server/x", "\\?\x") and no part naming a Windows device.
bool FbxIsProbeablePath(const char* path);
// Whether something exists at the path, asked only of a probeable path.
bool FbxExistsLocally(const FbxCharString& path);
// The file name, or, when the settings extract embedded data and nothing is
// found at the file name, the file (not a folder) found under the relative
// name beside the file being read.
FbxCharString FbxFoundBesideFile(FbxFileCodec& codec, const FbxIOSettings* settings,
                                 const FbxCharString& fileName,
                                 const FbxCharString& relativeName);

// A stereo camera's precomputed file from the block's "PrecompFileContent"
// field, when the settings extract embedded data and the camera names both
// its files ("PrecompFileName", "RelativePrecompFileName"); the camera
// keeps the names it read.
void FbxExtractPrecompContent(FbxFileCodec& codec, const FbxIOSettings* settings,
                              const FbxObject& camera);

// "UseMipMap", and for a "Version" above 100 "OriginalFormat" and
// "OriginalFilename": the fields after a video's property block.
void FbxReadVideoFlags(FbxFileCodec& codec, FbxVideo& video);
// A video's names after its fields: a "Content" field the block holds is
// extracted (when the settings say so), the names stored on the video, and,
// under the FBX 6 rule, a missing file looked for beside the file being
// read. The final file name.
FbxCharString FbxPlaceVideoFile(FbxFileCodec& codec, const FbxIOSettings* settings,
                                FbxVideo& video, FbxCharString fileName,
                                FbxCharString relativeName,
                                FbxMediaRule rule = FbxMediaRule::kExtractFolderAndRelink);

// A container's template file and the templates it extends, from the
// "Content" fields of its block, into the templates folder; a template name
// makes a folder or a file only from plain base names. templatePath
// receives the path of the container's own template file once its folder
// stands. The result of the last extraction; true when the block holds no
// content.
bool FbxExtractContainerTemplates(FbxFileCodec& codec, FbxContainer& container,
                                  FbxCharString* templatePath);

// A cache records the model's folder; its names resolve inside that folder
// only, where a file under the relative name is looked for when the
// absolute name names none there.
void FbxRelinkCache(FbxFileCodec& codec, FbxCache& cache);

}  // namespace rezida
