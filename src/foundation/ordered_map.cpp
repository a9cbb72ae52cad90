/*
 * Walks and balances a red-black tree through bare links, without ever looking at a key: the
 * caller finds the place for a node and passes its parent and side. Linking adds a red leaf and
 * repairs red pairs upwards; unlinking repairs a missing black upwards. Both keep the root black,
 * no red node with a red child, and equally many blacks on every path down. The root is passed by
 * reference because rotations and removals may change it.
 */
#include "foundation/ordered_map.h"

namespace rezida {
namespace {

// Null links stand for the black leaves of the textbook tree.
bool IsBlackOrNull(const FbxTreeLinks* node) { return node == nullptr || node->IsBlack(); }

}  // namespace

FbxTreeLinks* FbxTreeBalance::Leftmost(FbxTreeLinks* node) noexcept {
    if (node == nullptr) return nullptr;
    while (node->left_ != nullptr) node = node->left_;
    return node;
}

// With a right subtree the next node is its leftmost one; otherwise it is the nearest ancestor
// whose left side holds this node. Null after the last node.
FbxTreeLinks* FbxTreeBalance::Successor(const FbxTreeLinks* node) noexcept {
    if (node->right_ != nullptr) return Leftmost(node->right_);
    // Climb until the climb arrives from a left child.
    const FbxTreeLinks* child = node;
    FbxTreeLinks* parent = node->parent_;
    while (parent != nullptr && child == parent->right_) {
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
    } else if (parent->left_ == node) {
        parent->left_ = with;
    } else {
        parent->right_ = with;
    }
    // Only the link from above and the parent of `with` change; `node` keeps its own links, which
    // callers still read or overwrite.
    if (with != nullptr) with->parent_ = parent;
}

// Needs a right child. With node 1, right child 3 and 2 as the left child of 3, 3 rises, 1 becomes
// its left child and 2 the right child of 1: the order 1, 2, 3 holds.
void FbxTreeBalance::RotateLeft(FbxTreeLinks*& root, FbxTreeLinks* node) noexcept {
    FbxTreeLinks* pivot = node->right_;
    node->right_ = pivot->left_;
    if (pivot->left_ != nullptr) pivot->left_->parent_ = node;
    // Must come before node->parent_ is overwritten below, since Replace reads it to find where
    // the node hangs.
    Replace(root, node, pivot);
    pivot->left_ = node;
    node->parent_ = pivot;
}

void FbxTreeBalance::RotateRight(FbxTreeLinks*& root, FbxTreeLinks* node) noexcept {
    FbxTreeLinks* pivot = node->left_;
    node->left_ = pivot->right_;
    if (pivot->right_ != nullptr) pivot->right_->parent_ = node;
    Replace(root, node, pivot);
    pivot->right_ = node;
    node->parent_ = pivot;
}

// The given side of `parent` must be empty; a null parent means an empty tree. The node starts
// red, which adds no black to any path, so only a red parent can need repair.
void FbxTreeBalance::LinkAndRebalance(FbxTreeLinks*& root, FbxTreeLinks* parent, bool asLeft,
                                      FbxTreeLinks* node) noexcept {
    node->parent_ = parent;
    node->left_ = nullptr;
    node->right_ = nullptr;
    node->black_ = false;
    if (parent == nullptr) {
        root = node;
    } else if (asLeft) {
        parent->left_ = node;
    } else {
        parent->right_ = node;
    }
    RebalanceInsert(root, node);
}

void FbxTreeBalance::RebalanceInsert(FbxTreeLinks*& root, FbxTreeLinks* node) noexcept {
    // A red parent is never the root, so the grandparent exists.
    while (node->parent_ != nullptr && node->parent_->IsRed()) {
        FbxTreeLinks* parent = node->parent_;
        FbxTreeLinks* grandparent = parent->parent_;
        const bool parentIsLeft = parent == grandparent->left_;
        FbxTreeLinks* uncle = parentIsLeft ? grandparent->right_ : grandparent->left_;
        // Red uncle: moving the grandparent's black down to both its children keeps every path's
        // count, but the now red grandparent may clash with its own parent, so the loop goes on
        // from there.
        if (uncle != nullptr && uncle->IsRed()) {
            parent->black_ = true;
            uncle->black_ = true;
            grandparent->black_ = false;
            node = grandparent;
            continue;
        }
        if (parentIsLeft) {
            // An inner child is first rotated to the outside; node and parent swap roles, so the
            // one rotation below serves both shapes.
            if (node == parent->right_) {
                RotateLeft(root, parent);
                node = parent;
                parent = node->parent_;
            }
            parent->black_ = true;
            grandparent->black_ = false;
            RotateRight(root, grandparent);
        } else {
            if (node == parent->left_) {
                RotateRight(root, parent);
                node = parent;
                parent = node->parent_;
            }
            parent->black_ = true;
            grandparent->black_ = false;
            RotateLeft(root, grandparent);
        }
    }
    // Covers a first node and a red that climbed to the top; blackening the root adds one black to
    // every path alike.
    root->black_ = true;
}

void FbxTreeBalance::Unlink(FbxTreeLinks*& root, FbxTreeLinks* node) noexcept {
    if (node->left_ != nullptr && node->right_ != nullptr) {
        // The successor has no left child: unlink it first (which may rotate
        // around this node), then let it take this node's place and colour.
        // Nodes are moved, never their contents, so no outside pointer to a
        // node changes meaning.
        FbxTreeLinks* successor = Leftmost(node->right_);
        // One level of recursion is enough, as the successor has at most a right child. Colour and
        // links of the node are read only afterwards, because the repair may change them: with
        // children 1 and 3 under 2, unlinking 3 leaves the right link null.
        Unlink(root, successor);
        successor->black_ = node->black_;
        successor->left_ = node->left_;
        successor->right_ = node->right_;
        if (successor->left_ != nullptr) successor->left_->parent_ = successor;
        if (successor->right_ != nullptr) successor->right_->parent_ = successor;
        Replace(root, node, successor);
    } else {
        FbxTreeLinks* child = node->left_ != nullptr ? node->left_ : node->right_;
        FbxTreeLinks* parent = node->parent_;
        Replace(root, node, child);
        // Removing a red node takes no black from any path. The parent is passed separately
        // because a null child cannot name it.
        if (node->black_) RebalanceErase(root, child, parent);
    }
    node->parent_ = nullptr;
    node->left_ = nullptr;
    node->right_ = nullptr;
}

// `node` (possibly null) carries one black too few on its paths; `parent` is
// its parent (null when it is the root).
void FbxTreeBalance::RebalanceErase(FbxTreeLinks*& root, FbxTreeLinks* node,
                                    FbxTreeLinks* parent) noexcept {
    while (node != root && IsBlackOrNull(node)) {
        // The sibling exists: the removed black node left a black on this
        // side that the other side still has.
        if (node == parent->left_) {
            FbxTreeLinks* sibling = parent->right_;
            // A red sibling is rotated above the parent, so that the new sibling is black and the
            // cases below apply.
            if (sibling->IsRed()) {
                sibling->black_ = true;
                parent->black_ = false;
                RotateLeft(root, parent);
                sibling = parent->right_;
            }
            // Reddening the sibling makes both sides equally short, so the shortage moves up to
            // the parent; if that is red, the loop ends and the last line blackens it.
            if (IsBlackOrNull(sibling->left_) && IsBlackOrNull(sibling->right_)) {
                sibling->black_ = false;
                node = parent;
                parent = node->parent_;
                continue;
            }
            // Only the near child is red: rotating the sibling moves the red to the far side,
            // where the final rotation needs it.
            if (IsBlackOrNull(sibling->right_)) {
                sibling->left_->black_ = true;
                sibling->black_ = false;
                RotateRight(root, sibling);
                sibling = parent->right_;
            }
            // The sibling takes over the parent's place and colour, the parent adds the missing
            // black on the short side, and the far child makes up for the sibling's own black.
            sibling->black_ = parent->black_;
            parent->black_ = true;
            sibling->right_->black_ = true;
            RotateLeft(root, parent);
        } else {
            FbxTreeLinks* sibling = parent->left_;
            if (sibling->IsRed()) {
                sibling->black_ = true;
                parent->black_ = false;
                RotateRight(root, parent);
                sibling = parent->left_;
            }
            if (IsBlackOrNull(sibling->left_) && IsBlackOrNull(sibling->right_)) {
                sibling->black_ = false;
                node = parent;
                parent = node->parent_;
                continue;
            }
            if (IsBlackOrNull(sibling->left_)) {
                sibling->right_->black_ = true;
                sibling->black_ = false;
                RotateLeft(root, sibling);
                sibling = parent->left_;
            }
            sibling->black_ = parent->black_;
            parent->black_ = true;
            sibling->left_->black_ = true;
            RotateRight(root, parent);
        }
        // The shortage is gone; this ends the loop.
        node = root;
    }
    // Blackening a red node here supplies the missing black. Null only when the last node was
    // removed.
    if (node != nullptr) node->black_ = true;
}

}  // namespace rezida
