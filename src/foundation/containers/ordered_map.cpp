#include "foundation/containers/ordered_map.h"

namespace rezida {
namespace {

constexpr int kLeft = 0;
constexpr int kRight = 1;

// Null links stand for the black leaves of the textbook tree.
bool IsBlackOrNull(const FbxTreeLinks* node) { return node == nullptr || node->IsBlack(); }

}  // namespace

FbxTreeLinks* FbxTreeBalance::Leftmost(FbxTreeLinks* node) noexcept {
    if (node == nullptr) return nullptr;
    while (node->child_[kLeft] != nullptr) node = node->child_[kLeft];
    return node;
}

FbxTreeLinks* FbxTreeBalance::Successor(const FbxTreeLinks* node) noexcept {
    if (node->child_[kRight] != nullptr) return Leftmost(node->child_[kRight]);
    // Climb until the climb arrives from a left child.
    const FbxTreeLinks* child = node;
    FbxTreeLinks* parent = node->parent_;
    while (parent != nullptr && child == parent->child_[kRight]) {
        child = parent;
        parent = parent->parent_;
    }
    return parent;
}

// Puts `with` (possibly null) where `node` hangs.
void FbxTreeBalance::Replace(FbxTreeLinks*& root, FbxTreeLinks* node, FbxTreeLinks* with) noexcept {
    FbxTreeLinks* parent = node->parent_;
    if (parent == nullptr) {
        root = with;
    } else {
        parent->child_[parent->child_[kLeft] == node ? kLeft : kRight] = with;
    }
    if (with != nullptr) with->parent_ = parent;
}

// Moves `node` down to `side` (kLeft: a left rotation); its child on the
// other side takes its place.
void FbxTreeBalance::Rotate(FbxTreeLinks*& root, FbxTreeLinks* node, int side) noexcept {
    FbxTreeLinks* pivot = node->child_[1 - side];
    node->child_[1 - side] = pivot->child_[side];
    if (pivot->child_[side] != nullptr) pivot->child_[side]->parent_ = node;
    Replace(root, node, pivot);
    pivot->child_[side] = node;
    node->parent_ = pivot;
}

void FbxTreeBalance::LinkAndRebalance(FbxTreeLinks*& root, FbxTreeLinks* parent, bool asLeft,
                                      FbxTreeLinks* node) noexcept {
    node->parent_ = parent;
    node->child_[kLeft] = nullptr;
    node->child_[kRight] = nullptr;
    node->black_ = false;
    if (parent == nullptr) {
        root = node;
    } else {
        parent->child_[asLeft ? kLeft : kRight] = node;
    }
    RebalanceInsert(root, node);
}

void FbxTreeBalance::RebalanceInsert(FbxTreeLinks*& root, FbxTreeLinks* node) noexcept {
    // A red parent is never the root, so the grandparent exists.
    while (node->parent_ != nullptr && node->parent_->IsRed()) {
        FbxTreeLinks* parent = node->parent_;
        FbxTreeLinks* grandparent = parent->parent_;
        const int side = parent == grandparent->child_[kLeft] ? kLeft : kRight;
        FbxTreeLinks* uncle = grandparent->child_[1 - side];
        if (uncle != nullptr && uncle->IsRed()) {
            parent->black_ = true;
            uncle->black_ = true;
            grandparent->black_ = false;
            node = grandparent;
            continue;
        }
        if (node == parent->child_[1 - side]) {
            // An inner child is first turned to the outside.
            Rotate(root, parent, side);
            node = parent;
            parent = node->parent_;
        }
        parent->black_ = true;
        grandparent->black_ = false;
        Rotate(root, grandparent, 1 - side);
    }
    root->black_ = true;
}

void FbxTreeBalance::Unlink(FbxTreeLinks*& root, FbxTreeLinks* node) noexcept {
    if (node->child_[kLeft] != nullptr && node->child_[kRight] != nullptr) {
        // The successor has no left child: unlink it first (which may rotate
        // around this node), then let it take this node's place and colour.
        // Nodes are moved, never their contents, so no outside pointer to a
        // node changes meaning.
        FbxTreeLinks* successor = Leftmost(node->child_[kRight]);
        Unlink(root, successor);
        successor->black_ = node->black_;
        for (int side : {kLeft, kRight}) {
            successor->child_[side] = node->child_[side];
            if (successor->child_[side] != nullptr) successor->child_[side]->parent_ = successor;
        }
        Replace(root, node, successor);
    } else {
        FbxTreeLinks* child =
            node->child_[kLeft] != nullptr ? node->child_[kLeft] : node->child_[kRight];
        FbxTreeLinks* parent = node->parent_;
        Replace(root, node, child);
        if (node->black_) RebalanceErase(root, child, parent);
    }
    node->parent_ = nullptr;
    node->child_[kLeft] = nullptr;
    node->child_[kRight] = nullptr;
}

// `node` (possibly null) carries one black too few on its paths; `parent` is
// its parent (null when it is the root).
void FbxTreeBalance::RebalanceErase(FbxTreeLinks*& root, FbxTreeLinks* node,
                                    FbxTreeLinks* parent) noexcept {
    while (node != root && IsBlackOrNull(node)) {
        // The sibling exists: the removed black node left a black on this
        // side that the other side still has. A null node is on the left
        // exactly when the left link is null, since the sibling is not.
        const int side = node == parent->child_[kLeft] ? kLeft : kRight;
        const int far = 1 - side;
        FbxTreeLinks* sibling = parent->child_[far];
        if (sibling->IsRed()) {
            sibling->black_ = true;
            parent->black_ = false;
            Rotate(root, parent, side);
            sibling = parent->child_[far];
        }
        if (IsBlackOrNull(sibling->child_[kLeft]) && IsBlackOrNull(sibling->child_[kRight])) {
            sibling->black_ = false;
            node = parent;
            parent = node->parent_;
            continue;
        }
        if (IsBlackOrNull(sibling->child_[far])) {
            sibling->child_[side]->black_ = true;
            sibling->black_ = false;
            Rotate(root, sibling, far);
            sibling = parent->child_[far];
        }
        sibling->black_ = parent->black_;
        parent->black_ = true;
        sibling->child_[far]->black_ = true;
        Rotate(root, parent, side);
        node = root;
    }
    if (node != nullptr) node->black_ = true;
}

}  // namespace rezida
