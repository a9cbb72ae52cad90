/*
 * Searches, grows and shrinks a binary tree whose keys it sees only as untyped pointers, comparing
 * and building them through the traits table. Insertions first settle on a parent and a side, then
 * go through Attach, which makes the node, has it linked and rebalanced, and updates the cached
 * ends and the count. Removed nodes go onto a free list that MakeNode draws on before it asks the
 * memory hooks, so memory returns to the hooks only in ReleaseFreeNodes. Running out of memory
 * shows as a null node.
 */
#include "conversion/triangulator/rb_tree.h"

#include "foundation/memory/memory_hooks.h"

namespace rezida {

FbxRbTreeNode* FbxRbTree::Successor(const FbxRbTreeNode* node) noexcept {
    return FbxTreeBalance::Successor(node);
}

FbxRbTreeNode* FbxRbTree::Predecessor(const FbxRbTreeNode* node) const noexcept {
    if (node == nullptr) return rightmost_;
    // With a left subtree, the predecessor is that subtree's largest node, found by going right to
    // the end.
    if (node->LeftLink() != nullptr) {
        FbxTreeLinks* link = node->LeftLink();
        while (link->RightLink() != nullptr) link = link->RightLink();
        return link;
    }
    // Climb until the climb arrives from a right child.
    const FbxTreeLinks* child = node;
    FbxTreeLinks* parent = node->ParentLink();
    while (parent != nullptr && child == parent->LeftLink()) {
        child = parent;
        parent = parent->ParentLink();
    }
    // Null here means the climb passed the root, so the node was the first one.
    return parent;
}

FbxRbTreeNode* FbxRbTree::Bound(const void* key, bool upper) const noexcept {
    FbxRbTreeNode* bound = nullptr;
    // Each step left records a candidate, and later ones are closer in order, so the last recorded
    // is the answer. With keys 1, 3, 3, 5 and key 3, the lower bound is the first 3 and the upper
    // bound is 5; for key 6 both are null.
    for (FbxTreeLinks* link = root_; link != nullptr;) {
        // The lower bound stops at keys not below `key`, the upper one only
        // at keys above it.
        const bool goLeft = upper ? Less(key, KeyOf(link)) : !Less(KeyOf(link), key);
        if (goLeft) {
            bound = link;
            link = link->LeftLink();
        } else {
            link = link->RightLink();
        }
    }
    return bound;
}

FbxRbTreeNode* FbxRbTree::Find(const void* key) const noexcept {
    FbxRbTreeNode* found = LowerBound(key);
    // The lower bound is already not below the key, so one more comparison the other way settles
    // equality.
    if (found == nullptr || Less(key, KeyOf(found))) return nullptr;
    return found;
}

int FbxRbTree::CountKey(const void* key) const noexcept {
    const auto [first, last] = EqualRange(key);
    int count = 0;
    for (FbxRbTreeNode* node = first; node != last; node = Successor(node)) ++count;
    return count;
}

std::pair<FbxRbTreeNode*, FbxRbTreeNode*> FbxRbTree::EqualRange(const void* key) const noexcept {
    // For an absent key both bounds are the same node, or both null, which makes the range empty.
    return {LowerBound(key), UpperBound(key)};
}

FbxRbTreeNode* FbxRbTree::MakeNode(const void* key, const void* value) {
    void* block;
    if (freeNodes_ != nullptr) {
        FreeNode* reused = freeNodes_;
        // The link must be read before the block is reused, since the new node's links overwrite
        // it.
        freeNodes_ = reused->next;
        reused->~FreeNode();
        block = reused;
    } else {
        block = FbxMemoryHooks::Allocate(static_cast<std::size_t>(traits_->nodeSize));
        if (block == nullptr) return nullptr;
    }
    auto* node = ::new (block) FbxTreeLinks();
    traits_->constructKey(const_cast<void*>(KeyOf(node)), key);
    // A null value, or a table without a value copier, falls through to the default; a set's table
    // has neither function, so nothing is written at its value offset.
    if (value != nullptr && traits_->constructValue != nullptr) {
        traits_->constructValue(ValueOf(node), value);
    } else if (traits_->constructDefaultValue != nullptr) {
        traits_->constructDefaultValue(ValueOf(node));
    }
    return node;
}

void FbxRbTree::DisposeNode(FbxRbTreeNode* node) noexcept {
    if (traits_->destroyKey != nullptr) traits_->destroyKey(const_cast<void*>(KeyOf(node)));
    if (traits_->destroyValue != nullptr) traits_->destroyValue(ValueOf(node));
    node->~FbxTreeLinks();
    // The list entry is built over the start of the dead node, so its links are gone from here on
    // and callers must have read them already.
    freeNodes_ = ::new (static_cast<void*>(node)) FreeNode{freeNodes_};
}

FbxRbTreeNode* FbxRbTree::Attach(FbxRbTreeNode* parent, bool asLeft, const void* key,
                                 const void* value) {
    // Refused before anything is allocated, as one more node would overflow the count.
    if (count_ == INT32_MAX) return nullptr;
    FbxRbTreeNode* node = MakeNode(key, value);
    if (node == nullptr) return nullptr;
    // The first node, a place left of the search, or a key below the
    // parent's goes left.
    const bool left = parent == nullptr || asLeft || Less(key, KeyOf(parent));
    FbxTreeBalance::LinkAndRebalance(root_, parent, left, node);
    // A new node becomes an end of the order only when it hangs on the outer side of the current
    // end.
    if (parent == nullptr) {
        leftmost_ = node;
        rightmost_ = node;
    } else if (left && parent == leftmost_) {
        leftmost_ = node;
    } else if (!left && parent == rightmost_) {
        rightmost_ = node;
    }
    ++count_;
    return node;
}

void* FbxRbTree::FindOrInsert(const void* key) {
    // A null value asks for a default-made one if the key is new; an existing node keeps its
    // value.
    const InsertResult result = InsertUnique(key, nullptr);
    return result.node == nullptr ? nullptr : ValueOf(result.node);
}

FbxRbTreeNode* FbxRbTree::InsertionPlace(const void* key, bool* goLeft) const noexcept {
    FbxRbTreeNode* parent = nullptr;
    *goLeft = true;
    for (FbxTreeLinks* link = root_; link != nullptr;) {
        parent = link;
        *goLeft = Less(key, KeyOf(link));
        link = *goLeft ? link->LeftLink() : link->RightLink();
    }
    return parent;
}

FbxRbTree::InsertResult FbxRbTree::InsertUnique(const void* key, const void* value) {
    bool goLeft = true;
    FbxRbTreeNode* const parent = InsertionPlace(key, &goLeft);
    // The key is new unless the node before the insertion place holds it.
    FbxRbTreeNode* before = parent;
    // Equal keys send the search right, so a match can only be the in-order neighbour before the
    // gap. Inserting 2 into a tree with root 2 and right child 3 ends left of 3, whose predecessor
    // is the existing 2, and that node is returned.
    if (goLeft) before = parent == leftmost_ ? nullptr : Predecessor(parent);
    if (before != nullptr && !Less(KeyOf(before), key)) return {before, false};
    FbxRbTreeNode* node = Attach(parent, goLeft, key, value);
    return {node, node != nullptr};
}

FbxRbTreeNode* FbxRbTree::InsertMulti(const void* key, const void* value) {
    bool goLeft = true;
    FbxRbTreeNode* const parent = InsertionPlace(key, &goLeft);
    return Attach(parent, goLeft, key, value);
}

FbxRbTreeNode* FbxRbTree::InsertWithHint(FbxRbTreeNode* hint, const void* key,
                                         const void* value) {
    if (hint == nullptr) {
        // Only a key strictly above the last one is appended directly; an equal one must go
        // through the unique search.
        if (count_ > 0 && Less(KeyOf(rightmost_), key)) {
            return Attach(rightmost_, false, key, value);
        }
        return InsertUnique(key, value).node;
    }
    if (Less(key, KeyOf(hint))) {
        if (hint == leftmost_) return Attach(hint, true, key, value);
        FbxRbTreeNode* before = Predecessor(hint);
        if (Less(KeyOf(before), key)) {
            // The key fits between two adjacent nodes. If the earlier one has a right subtree, the
            // hint is the leftmost node in it and so has a free left side; one of the two places
            // is thus open.
            if (before->RightLink() == nullptr) return Attach(before, false, key, value);
            return Attach(hint, true, key, value);
        }
        return InsertUnique(key, value).node;
    }
    if (Less(KeyOf(hint), key)) {
        if (hint == rightmost_) return Attach(hint, false, key, value);
        FbxRbTreeNode* after = Successor(hint);
        if (Less(key, KeyOf(after))) {
            // The mirror case: when the hint has a right subtree, its successor is the leftmost
            // node there and has no left child.
            if (hint->RightLink() == nullptr) return Attach(hint, false, key, value);
            return Attach(after, true, key, value);
        }
        return InsertUnique(key, value).node;
    }
    return hint;
}

FbxRbTreeNode* FbxRbTree::Erase(FbxRbTreeNode* node) noexcept {
    // Both neighbours are found while the node is still linked, because unlinking and disposal
    // destroy the path to them.
    FbxRbTreeNode* next = Successor(node);
    if (node == leftmost_) leftmost_ = next;
    if (node == rightmost_) rightmost_ = Predecessor(node);
    FbxTreeBalance::Unlink(root_, node);
    --count_;
    DisposeNode(node);
    return next;
}

FbxRbTreeNode* FbxRbTree::EraseRange(FbxRbTreeNode* first, FbxRbTreeNode* last) noexcept {
    // Emptying the whole tree skips the rebalancing that erasing node by node would cost.
    if (first == leftmost_ && last == nullptr) {
        Clear();
        return nullptr;
    }
    while (first != last) first = Erase(first);
    return last;
}

int FbxRbTree::EraseKey(const void* key) noexcept {
    // The range is fixed before the first removal, so the key is not read again even if it points
    // into a node being erased.
    const auto [first, last] = EqualRange(key);
    int erased = 0;
    for (FbxRbTreeNode* node = first; node != last; ++erased) node = Erase(node);
    return erased;
}

bool FbxRbTree::CopyFrom(const FbxRbTree& other) {
    Clear();
    if (&other == this) return true;
    // Walking in order keeps equal keys in sequence, and the rightmost node has a free right side,
    // so no search is needed. The first node finds a null rightmost and becomes the root.
    for (FbxRbTreeNode* node = other.First(); node != nullptr; node = Successor(node)) {
        // In order, each node goes right of the last one.
        if (Attach(rightmost_, false, other.KeyOf(node), other.ValueOf(node)) == nullptr) {
            Clear();
            return false;
        }
    }
    return true;
}

void FbxRbTree::ReleaseSubtree(FbxRbTreeNode* node) noexcept {
    // The depth of a red-black tree is at most twice the logarithm of its
    // count, so the recursion stays shallow.
    if (node == nullptr) return;
    // Children go first, since disposing of a node overwrites the links that lead to them.
    ReleaseSubtree(node->LeftLink());
    ReleaseSubtree(node->RightLink());
    DisposeNode(node);
}

void FbxRbTree::Clear() noexcept {
    if (count_ == 0) return;
    ReleaseSubtree(root_);
    root_ = nullptr;
    leftmost_ = nullptr;
    rightmost_ = nullptr;
    count_ = 0;
}

void FbxRbTree::ReleaseFreeNodes() noexcept {
    while (freeNodes_ != nullptr) {
        FreeNode* node = freeNodes_;
        // The next entry is read before the block is handed back.
        freeNodes_ = node->next;
        node->~FreeNode();
        FbxMemoryHooks::Release(node);
    }
}

int FbxRbTree::FreeNodeCount() const noexcept {
    int count = 0;
    for (const FreeNode* node = freeNodes_; node != nullptr; node = node->next) ++count;
    return count;
}

}  // namespace rezida
