// A walk over the nodes below a node that keeps its own stack: a hierarchy
// read from a file can be deeper than the call stack.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "scene/nodes/node.h"

namespace rezida {

// Visits the nodes below `root` depth first, each before its children,
// children in order; `enter(node)` says whether to go on below the node.
// False when memory ran out and the walk stopped short.
template <typename Enter>
bool FbxWalkBelow(const FbxNode& root, Enter enter) {
    FbxDynArray<FbxNode*> pending;
    const auto pushChildren = [&pending](const FbxNode& node) {
        for (int i = node.DirectChildCount() - 1; i >= 0; --i) {
            if (!pending.Append(node.ChildAt(i))) return false;
        }
        return true;
    };
    if (!pushChildren(root)) return false;
    while (!pending.IsEmpty()) {
        FbxNode* node = pending.Last();
        pending.RemoveLast();
        if (node == nullptr || !enter(*node)) continue;
        if (!pushChildren(*node)) return false;
    }
    return true;
}

}  // namespace rezida
