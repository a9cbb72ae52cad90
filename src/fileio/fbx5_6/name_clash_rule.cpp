/*
 * Turns the names that older writers altered to keep them apart back into the intended ones.
 * ResolveAfterRead walks the scene's objects class by class and passes each name through
 * DecodeName, which first strips the uniqueness suffix and then applies the case suffix. The two
 * helpers work on plain text and keep no state, so they can be used on their own. Objects must
 * already be connected to the scene's root property, since that is where they are looked up.
 */
#include "fileio/fbx5_6/name_clash_rule.h"

#include <cctype>
#include <cstdint>

#include "foundation/name_record.h"
#include "object/class_table.h"
#include "object/object.h"
#include "object/property_ref.h"
#include "scene/documents/scene.h"

namespace rezida {

namespace {

// Both tags are searched for anywhere in the name, not just at its end.
constexpr const char kUniqueTag[] = "_ncl1_";
constexpr const char kCaseTag[] = "_ncl2_";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal number of the text (an optional '-' first) as an
// unsigned 32-bit mask: writers put bit 31 as a negative number. Text that
// is no number reads as 0.
std::uint32_t ParseMask(const FbxCharString& text) {
    // "-2147483648" gives 0x80000000, bit 31 alone, and "-1" gives all 32 bits. Unsigned
    // arithmetic wraps, so longer numbers keep their low 32 bits.
    const char* cursor = text.Text();
    const bool negative = *cursor == '-';
    if (negative) ++cursor;
    std::uint32_t value = 0;
    for (; IsDigit(*cursor); ++cursor) {
        value = value * 10u + static_cast<std::uint32_t>(*cursor - '0');
    }
    return negative ? 0u - value : value;
}

}  // namespace

bool FbxNameClashRule::StripUniqueSuffix(FbxCharString& text) {
    // "Lamp_ncl1_3" becomes "Lamp". Brackets are tried only if the tag is absent, and only the
    // last pair: "Lamp(a)(2)" becomes "Lamp(a)".
    int cut = text.FindText(kUniqueTag);
    if (cut < 0) {
        const int close = text.FindLastChar(')');
        if (close <= 1) return false;
        cut = text.FindLastChar('(');
        if (cut < 0) return false;
        // Only digits between the brackets make a suffix; "Lamp()" has none.
        if (cut > close) return false;
        for (int i = cut + 1; i < close; ++i) {
            if (!IsDigit(text.CharAt(i))) return false;
        }
    }
    FbxCharString kept = text.Head(cut);
    // Keeps the case suffix for DecodeCaseSuffix: "Lamp(2)_ncl2_ul1" becomes "Lamp_ncl2_ul1".
    const int caseSuffix = text.FindText(kCaseTag, cut + 1);
    if (caseSuffix > cut) kept += text.SliceFrom(caseSuffix);
    text = kept;
    return true;
}

bool FbxNameClashRule::DecodeCaseSuffix(FbxCharString& text) {
    const int start = text.FindText(kCaseTag);
    if (start < 0) return false;
    const FbxCharString suffix = text.SliceFrom(start);
    const int ul = suffix.FindText("ul");
    const int lu = suffix.FindText("lu");
    std::uint32_t lower = 0;
    // The "ul" mask counts only if it stands before "lu", and ends where "lu" begins.
    // "LAMP_ncl2_ul14" has bits 1 to 3 set and gives "Lamp".
    if (ul >= 0 && !(lu >= 0 && lu < ul)) {
        const int end = lu >= 0 ? lu : suffix.Length();
        lower = ParseMask(suffix.Slice(ul + 2, end - ul - 2));
    }
    const std::uint32_t upper = lu >= 0 ? ParseMask(suffix.SliceFrom(lu + 2)) : 0u;
    FbxCharString name = text.Head(start);
    char* letters = name.Buffer();
    // Bits at or beyond the end of the name have nothing to change.
    for (int i = 0; letters != nullptr && i < 32 && i < start; ++i) {
        if ((lower >> i) & 1u) {
            letters[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(letters[i])));
        }
    }
    // Runs after the lower-case pass, so a position set in both masks ends up in upper case.
    for (int i = 0; letters != nullptr && i < 32 && i < start; ++i) {
        if ((upper >> i) & 1u) {
            letters[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(letters[i])));
        }
    }
    text = name;
    return true;
}

bool FbxNameClashRule::DecodeName(FbxNameRecord& record) {
    FbxCharString text = record.CurrentName();
    // Two separate statements, because joining the calls with || would skip the case suffix
    // whenever a uniqueness suffix was removed.
    const bool stripped = StripUniqueSuffix(text);
    const bool decoded = DecodeCaseSuffix(text);
    if (stripped || decoded) record.SetCurrentName(text.Text());
    return stripped || decoded;
}

bool FbxNameClashRule::ResolveAfterRead(FbxScene* scene) {
    if (scene == nullptr) return false;
    static constexpr FbxClassSlot kSlots[] = {
        FbxClassSlot::Node,          FbxClassSlot::NodeAttribute,   FbxClassSlot::Pose,
        FbxClassSlot::GlobalSettings, FbxClassSlot::SurfaceMaterial, FbxClassSlot::Texture,
        FbxClassSlot::Video,         FbxClassSlot::Deformer,        FbxClassSlot::SubDeformer,
        FbxClassSlot::Constraint,
    };
    bool changed = false;
    const FbxPropertyRef root = scene->RootProperty();
    for (const FbxClassSlot slot : kSlots) {
        FbxClassInfo* classId = FbxClassTable::Id(slot);
        if (classId == nullptr) continue;
        for (int i = 0; i < root.CountSourceObjectsOfClass(classId); ++i) {
            FbxObject* object = root.SourceObjectOfClassAt(classId, i);
            if (object == nullptr) continue;
            FbxNameRecord record(object->NameText());
            if (DecodeName(record)) changed = true;
            // Written back for each object, even if DecodeName found nothing; changed reports
            // decoded names only.
            object->SetNameSpace(record.NameSpace());
            object->Rename(record.CurrentName().Text());
        }
    }
    return changed;
}

}  // namespace rezida
