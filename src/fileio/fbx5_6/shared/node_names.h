// Nodes below a root found by name, the first in depth-first pre-order
// winning, as a recursive search by name finds them; built once with an
// explicit stack, since an older file can nest nodes deeper than the call
// stack, and then searched in logarithmic time however many names a file
// asks for.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"
#include "foundation/strings/char_string.h"
#include "scene/nodes/node.h"

namespace rezida {

class FbxNodeNames {
public:
    explicit FbxNodeNames(const FbxNode* root) {
        if (root == nullptr) return;
        FbxDynArray<FbxNode*> pending;
        const auto pushChildren = [&pending](const FbxNode& node) {
            for (int i = node.DirectChildCount() - 1; i >= 0; --i) {
                if (!pending.Append(node.ChildAt(i))) return false;
            }
            return true;
        };
        if (!pushChildren(*root)) return;
        while (!pending.IsEmpty()) {
            FbxNode* node = pending.Last();
            pending.RemoveLast();
            if (node == nullptr) continue;
            (void)nodes_.FindOrInsert(FbxCharString(node->NameText()), node);
            if (!pushChildren(*node)) return;
        }
    }

    // Null for a name no node below the root has.
    FbxNode* Find(const char* name) const {
        if (name == nullptr) return nullptr;
        const auto* entry = nodes_.Find(name);
        return entry != nullptr ? entry->Value() : nullptr;
    }

private:
    FbxTextMap<FbxNode*> nodes_;
};

}  // namespace rezida
