// ASCII files whose file names are shaped against the look-up of names
// beside the model: a texture and a video whose names pass through a great
// many one-letter folders. The tests write them small, the benchmark of the
// hostile cases at full size (450,000 folders make a 1.8 MB texture file).
#pragma once

#include <string>

#include "hostile_texts.h"

namespace rezida::testing::hostile {

// "a/a/.../a/" `folders` times, then the name.
inline std::string ManyFolders(int folders, const char* name) {
    std::string path;
    path.reserve(static_cast<std::size_t>(folders) * 2 + 16);
    for (int i = 0; i < folders; ++i) path += "a/";
    return path + name;
}

// A file texture whose absolute and relative names both pass through
// `folders` folders; neither names an existing file.
inline std::string TextureOfManyFolders(int folders) {
    const std::string name = ManyFolders(folders, "t.png");
    return std::string(kFbx7Header) + Definitions("Texture", 1) +
           "Objects:  {\n\tTexture: 100, \"Texture::T\", \"\" {\n\t\tType: \"TextureVideoClip\"\n"
           "\t\tVersion: 202\n\t\tFileName: \"/" +
           name + "\"\n\t\tRelativeFilename: \"" + name + "\"\n\t}\n}\n";
}

// A video whose "Path" and relative name both pass through `folders`
// folders; neither names an existing file.
inline std::string VideoOfManyFolders(int folders) {
    const std::string name = ManyFolders(folders, "v.avi");
    return std::string(kFbx7Header) + Definitions("Video", 1) +
           "Objects:  {\n\tVideo: 100, \"Video::V\", \"Clip\" {\n\t\tType: \"Clip\"\n"
           "\t\tProperties70:  {\n\t\t\tP: \"Path\", \"KString\", \"XRefUrl\", \"\", \"/" +
           name + "\"\n\t\t}\n\t\tRelativeFilename: \"" + name + "\"\n\t}\n}\n";
}

}  // namespace rezida::testing::hostile
