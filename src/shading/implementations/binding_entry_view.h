// Short-lived views of one side of one binding entry through one kind name.
// A view made with the create flag first gives the side its kind; a view
// reads and writes the side's text only while the side is of its kind (the
// semantic view writes whatever the kind). Views are made around an entry and
// never stored.
#pragma once

#include "foundation/strings/char_string.h"
#include "shading/implementations/binding_table.h"

namespace rezida {

// The view of kind "FbxUnknownEntry", base of the others.
class FbxBindingEntryView {
public:
    // With create and an entry, writes "FbxUnknownEntry" into the side's kind.
    FbxBindingEntryView(FbxBindingEntry* entry, bool sourceSide, bool create);
    virtual ~FbxBindingEntryView() = default;
    FbxBindingEntryView(const FbxBindingEntryView&) = delete;
    FbxBindingEntryView& operator=(const FbxBindingEntryView&) = delete;

    // Whether the side's kind is the view's; false without an entry.
    bool IsKindOf() const;
    // Writes the view's kind into the side; false without an entry.
    bool ApplyKind();
    virtual const char* KindName() const { return FbxBindingEntryKind::kUnknown; }

protected:
    struct WithoutKind {};
    // The base part of a derived view, which takes its own kind afterwards.
    FbxBindingEntryView(FbxBindingEntry* entry, bool sourceSide, WithoutKind) noexcept
        : entry_(entry), sourceSide_(sourceSide) {}
    // The derived views' last construction step (KindName is theirs by then).
    void TakeKind(bool create);

    FbxBindingEntry* entry_;
    bool sourceSide_;
};

// The views of the source kinds whose text is read as it stands.
enum class FbxTextEntryKind { kProperty, kBindings, kOperator, kConstant };

template <FbxTextEntryKind Kind>
class FbxTextEntryView final : public FbxBindingEntryView {
public:
    FbxTextEntryView(FbxBindingEntry* entry, bool sourceSide, bool create)
        : FbxBindingEntryView(entry, sourceSide, WithoutKind{}) {
        TakeKind(create);
    }
    const char* KindName() const override;

    // The side's text while the side is of this kind, else the empty text.
    FbxCharString Text() const {
        return IsKindOf() ? FbxCharString(entry_->SideText(sourceSide_)) : FbxCharString();
    }
    // Writes only while the side is of this kind.
    void SetText(const char* text) {
        if (IsKindOf()) entry_->SetSideText(sourceSide_, text);
    }
};

template <>
inline const char* FbxTextEntryView<FbxTextEntryKind::kProperty>::KindName() const {
    return FbxBindingEntryKind::kProperty;
}
template <>
inline const char* FbxTextEntryView<FbxTextEntryKind::kBindings>::KindName() const {
    return FbxBindingEntryKind::kBindings;
}
template <>
inline const char* FbxTextEntryView<FbxTextEntryKind::kOperator>::KindName() const {
    return FbxBindingEntryKind::kOperator;
}
template <>
inline const char* FbxTextEntryView<FbxTextEntryKind::kConstant>::KindName() const {
    return FbxBindingEntryKind::kConstant;
}

using FbxPropertyEntryView = FbxTextEntryView<FbxTextEntryKind::kProperty>;
using FbxBindingsEntryView = FbxTextEntryView<FbxTextEntryKind::kBindings>;
using FbxOperatorEntryView = FbxTextEntryView<FbxTextEntryKind::kOperator>;
using FbxConstantEntryView = FbxTextEntryView<FbxTextEntryKind::kConstant>;

// A shader parameter or operand name, which may end in an index
// ("TEXCOORD1": name "TEXCOORD", index 1).
class FbxSemanticEntryView final : public FbxBindingEntryView {
public:
    FbxSemanticEntryView(FbxBindingEntry* entry, bool sourceSide, bool create)
        : FbxBindingEntryView(entry, sourceSide, WithoutKind{}) {
        TakeKind(create);
    }
    const char* KindName() const override { return FbxBindingEntryKind::kSemantic; }

    // Writes the side's text whatever its kind; nothing without an entry.
    void SetText(const char* text);
    // The whole text, or (whole false) the text up to its last character
    // that is not a digit. A text whose only non-digit is its first
    // character, or that has none, is a name as a whole.
    FbxCharString SemanticName(bool whole) const;
    // The number left once the name is taken out of the text; 0 when there
    // is none. Numbers beyond the int range saturate.
    int SemanticIndex() const;
};

}  // namespace rezida
