// A walk over documents held by documents. Connections read from files can
// make documents hold each other and nest them as deep as a file likes, so
// the walk keeps its own stack and enters each document once.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

// Depth first from `root`: every source of a document is handed to
// `onSource(holder, source)` in connection order, a source that is a
// document not entered yet only after its own walk; `onDone(document)` runs
// once all sources of a document were handed over.
template <typename OnSource, typename OnDone>
void FbxWalkNestedDocuments(FbxObject* root, OnSource&& onSource, OnDone&& onDone) {
    if (root == nullptr) return;
    struct Frame {
        FbxObject* document;
        int next;
        bool entered;  // the source at `next` was walked already
    };
    FbxOrderedMap<FbxObject*, void> seen;
    FbxDynArray<Frame> stack;
    if (!seen.FindOrInsert(root).inserted || !stack.Append(Frame{root, 0, false})) return;
    while (stack.Count() > 0) {
        Frame& top = stack[stack.Count() - 1];
        const FbxPropertyRef property = top.document->RootProperty();
        if (top.next >= property.CountSourceObjects()) {
            FbxObject* done = top.document;
            stack.RemoveLast();
            onDone(done);
            continue;
        }
        FbxObject* source = property.SourceObjectAt(top.next);
        if (!top.entered && source != nullptr && source->AsDocument() != nullptr &&
            seen.FindOrInsert(source).inserted) {
            top.entered = true;
            // Without room for a frame the document is passed as a plain source.
            (void)stack.Append(Frame{source, 0, false});
            continue;
        }
        onSource(top.document, source);
        ++top.next;
        top.entered = false;
    }
}

}  // namespace rezida
