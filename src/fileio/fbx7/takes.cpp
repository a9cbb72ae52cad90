// "Takes": the descriptions of the file's takes. The animation itself lies in
// the stacks, layers and curves of "Objects"; a take only names a stack and
// gives it a description and time spans.
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fields/take_files.h"
#include "scene/documents/document.h"
#include "scene/documents/scene.h"
#include "scene/documents/take_record.h"

namespace rezida {

void FbxReaderV7State::ClearTakeList() { takes_.DeleteAll(); }

void FbxReaderV7State::ReadTakeList() {
    FbxReadTakeList(*codec_, settings_, true, takes_);
}

bool FbxReaderV7State::ReadTakes(FbxDocument* document) {
    if (document == nullptr || dynamic_cast<FbxScene*>(document) == nullptr) return true;
    if (!codec_->BeginField("Takes")) return true;
    if (codec_->EnterBlock()) {
        const FbxListedTakes listed(takes_);
        const FbxTakeBatch batch(*document);
        while (codec_->BeginField("Take")) {
            const FbxTakeRecord* take = listed.Find(FbxCharString(codec_->ReadNextString()));
            if (take != nullptr && take->selected) (void)document->SetTakeRecord(*take);
            codec_->EndField();
        }
        codec_->EndBlock();
    }
    codec_->EndField();
    return true;
}

}  // namespace rezida
