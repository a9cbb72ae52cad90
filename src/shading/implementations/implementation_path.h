// Where implementation files, and the shader files they list, are looked
// for. Their names come from files, so a name is only ever joined to a folder
// the caller trusts (the folder of the file the document was read from, or a
// folder of the manager's path resolver) and must stay inside it: absolute,
// share and device names and names with ".." parts are refused.
#pragma once

#include "foundation/strings/char_string.h"

namespace rezida {

class FbxObject;
class FbxPathResolver;

class FbxImplementationPath {
public:
    // The resolver folder that holds the implementation file being loaded,
    // for the files that the implementation file lists.
    static constexpr const char* kProjectName = "Implementation Path";

    // FbxPathUtil::IsConfinedName: relative, without ".." parts or device
    // names.
    static bool IsConfinedName(const char* name);

    // The folder of the file the object's document (or an enclosing one)
    // was imported from ("SrcDocumentUrl"); empty when none is known.
    static FbxCharString ModelFolder(const FbxObject& object);

    // The existing file that an implementation file name of the object
    // stands for: the name, then its bare file name, joined to the model
    // folder and then to each resolver folder in turn. False, with the path
    // emptied, for a refused name or when no such file exists.
    static bool FindImplementationFile(const FbxObject& object, const char* name,
                                       FbxCharString& path);

    // A file named in an implementation file's list: the existing file it
    // stands for in the resolver's folders (name, then bare file name), else
    // the name cleaned. Refused names are only cleaned.
    static FbxCharString ResolveListedFile(const FbxPathResolver& folders, const char* name);
};

}  // namespace rezida
