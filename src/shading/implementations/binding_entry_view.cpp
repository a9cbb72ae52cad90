/*
 * Views one side of a binding entry, chosen by sourceSide_, as a particular kind of entry. The
 * kind and text are kept in the entry, so views on the same side share them; with a null entry,
 * writes do nothing and reads give false or empty text.
 */
#include "shading/implementations/binding_entry_view.h"

#include <climits>
#include <cstring>

namespace rezida {

FbxBindingEntryView::FbxBindingEntryView(FbxBindingEntry* entry, bool sourceSide, bool create)
    : entry_(entry), sourceSide_(sourceSide) {
    if (create && entry_ != nullptr) {
        entry_->SetEntryKind(FbxBindingEntryKind::kUnknown, sourceSide_);
    }
}

bool FbxBindingEntryView::IsKindOf() const {
    if (entry_ == nullptr) return false;
    return std::strcmp(entry_->EntryKind(sourceSide_), KindName()) == 0;
}

bool FbxBindingEntryView::ApplyKind() {
    if (entry_ == nullptr) return false;
    entry_->SetEntryKind(KindName(), sourceSide_);
    return true;
}

void FbxBindingEntryView::TakeKind(bool create) {
    if (create && !IsKindOf()) (void)ApplyKind();
}

void FbxSemanticEntryView::SetText(const char* text) {
    if (entry_ != nullptr) entry_->SetSideText(sourceSide_, text);
}

FbxCharString FbxSemanticEntryView::SemanticName(bool whole) const {
    const FbxCharString text(entry_ != nullptr ? entry_->SideText(sourceSide_) : "");
    if (whole) return text;
    // The cut needs at least two characters before the trailing digits: "Color12" gives "Color",
    // but "a1" and "12" come back whole.
    int lastNonDigit = text.Length() - 1;
    while (lastNonDigit >= 0 && text.CharAt(lastNonDigit) >= '0' &&
           text.CharAt(lastNonDigit) <= '9') {
        --lastNonDigit;
    }
    return lastNonDigit >= 1 ? text.Head(lastNonDigit + 1) : text;
}

int FbxSemanticEntryView::SemanticIndex() const {
    FbxCharString rest = SemanticName(true);
    const FbxCharString name = SemanticName(false);
    // Taking the stem out leaves the digits, so "Color12" gives 12; a name returned whole leaves
    // nothing and gives 0.
    int position = 0;
    (void)rest.ReplaceFirstFrom(name.Text(), nullptr, position);
    // The leading decimal digits of what is left, as a decimal scan reads
    // them.
    long long value = 0;
    for (int i = 0; i < rest.Length(); ++i) {
        const char c = rest.CharAt(i);
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps value far below the long long limit, however long the
        // digit run.
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
}

}  // namespace rezida
