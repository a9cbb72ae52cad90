// What the FBX 5 reader reads around a document as the FBX 6 reader does:
// the summary a writer appends to a file, the model options of a section's
// top block and the password check.
#pragma once

#include "foundation/dyn_array.h"

namespace rezida {

class FbxFileCodec;
class FbxIOSettings;
class FbxTakeRecord;

// The "Summary" of the last section that holds one, searched from the end:
// template and password flags, content counts and take list. No section
// stays open. False when no section holds a summary.
bool FbxReadOlderSummary(FbxFileCodec& codec, FbxIOSettings* settings,
                         FbxDynArray<FbxTakeRecord*>& takes, int* sectionIndex);

// From the top block of the open section, fields rewound before and after:
// Password_Enable (the file is still locked), Model_Count and Template (a
// model named "~fbxexport~").
void FbxReadOlderModelOptions(FbxFileCodec& codec, FbxIOSettings* settings);

// True when the file is not locked or the "Password" option unlocks it.
bool FbxCheckOlderPassword(FbxFileCodec& codec, const FbxIOSettings* settings);

}  // namespace rezida
