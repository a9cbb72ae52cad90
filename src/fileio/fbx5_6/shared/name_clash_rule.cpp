/*
 * Makes object names distinct before a scene is written and turns such names back after a read.
 * Both directions walk the scene through VisitRuleMembers, load an object's name into a
 * FbxNameRecord, let DecodeName or the virtual EncodeName rework the record, and copy the result
 * back to the object. Decoding keeps no state. Encoding depends on usedNames_, which grows until
 * Clear empties it, so the names given depend on the visiting order. The static case-suffix and
 * escape functions work on a text alone, without the table.
 */
#include "fileio/fbx5_6/shared/name_clash_rule.h"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cwctype>
#include <string>

#include "foundation/containers/name_record.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/text_codec.h"
#include "object/classes/class_info.h"
#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "platform/number_format.h"
#include "scene/documents/scene.h"

namespace rezida {

namespace {

// Reading and writing share both tags; a changed tag would leave the suffixes in files already
// written undecoded.
constexpr const char kUniqueTag[] = "_ncl1_";
constexpr const char kCaseTag[] = "_ncl2_";

// The classes whose members the rule visits, in the order it visits them.
constexpr FbxClassSlot kRuleSlots[] = {
    FbxClassSlot::Node,          FbxClassSlot::NodeAttribute,   FbxClassSlot::Pose,
    FbxClassSlot::GlobalSettings, FbxClassSlot::SurfaceMaterial, FbxClassSlot::Texture,
    FbxClassSlot::Video,         FbxClassSlot::Deformer,        FbxClassSlot::SubDeformer,
    FbxClassSlot::Constraint,
};

// Every member of the scene of the rule's classes, class by class (the
// count is taken again after each, as a visit may add or remove members);
// true when any visit says it changed a name.
template <typename Visit>
bool VisitRuleMembers(FbxScene& scene, Visit&& visit) {
    bool changed = false;
    const FbxPropertyRef root = scene.RootProperty();
    for (const FbxClassSlot slot : kRuleSlots) {
        FbxClassInfo* classId = FbxClassTable::Id(slot);
        // No live object of the class: the scene holds none.
        if (!FbxClassInfo::HasLiveObjects(classId)) continue;
        for (int i = 0; i < root.CountSourceObjectsOfClass(classId); ++i) {
            FbxObject* object = root.SourceObjectOfClassAt(classId, i);
            // The visit does not depend on `changed`, so it still runs for the objects after the
            // first renamed one.
            if (object != nullptr && visit(*object)) changed = true;
        }
    }
    return changed;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal number of the text (an optional '-' first) as an
// unsigned 32-bit mask: writers put bit 31 as a negative number. Text that
// is no number reads as 0.
std::uint32_t ParseMask(const FbxCharString& text) {
    const char* cursor = text.Text();
    const bool negative = *cursor == '-';
    if (negative) ++cursor;
    std::uint32_t value = 0;
    for (; IsDigit(*cursor); ++cursor) {
        value = value * 10u + static_cast<std::uint32_t>(*cursor - '0');
    }
    // Negation is modulo 2^32: "-2147483648" gives bit 31 alone, and "-1" gives all 32 positions.
    return negative ? 0u - value : value;
}

}  // namespace

// The tag takes precedence over brackets and its first occurrence is the cut, so a name suffixed
// twice, such as "Lamp_ncl1_3_ncl1_1", goes back to "Lamp" in one call.
bool FbxNameClashRule::StripUniqueSuffix(FbxCharString& text) {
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
    // The search starts behind the cut, since a case suffix before it is already in the kept head.
    // In "Lamp_ncl1_2_ncl2_ul1" the cut is 4 and the case suffix is found at 11, which leaves
    // "Lamp_ncl2_ul1".
    const int caseSuffix = text.FindText(kCaseTag, cut + 1);
    if (caseSuffix > cut) kept += text.SliceFrom(caseSuffix);
    text = kept;
    return true;
}

// The masks count positions from the start of the name, bit 0 being its first byte.
// "LAmp_ncl2_ul3lu12" has lower mask 3 (positions 0 and 1) and upper mask 12 (positions 2 and 3),
// and becomes "laMP".
bool FbxNameClashRule::DecodeCaseSuffix(FbxCharString& text) {
    const int start = text.FindText(kCaseTag);
    if (start < 0) return false;
    const FbxCharString suffix = text.SliceFrom(start);
    const int ul = suffix.FindText("ul");
    const int lu = suffix.FindText("lu");
    std::uint32_t lower = 0;
    // "ul" counts only in front of "lu", the order EncodeCaseSuffix writes; otherwise the lower
    // mask stays 0. For "_ncl2_ul3lu12", ul is 6 and lu is 9, so the slice is the single character
    // "3".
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
            // The cast is needed because tolower is undefined for negative values other than EOF,
            // which bytes above 127 become where char is signed.
            letters[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(letters[i])));
        }
    }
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
    const bool stripped = StripUniqueSuffix(text);
    // Stripping comes first and spares a case suffix behind the number, so it is still there to
    // decode: "Lamp_ncl1_2_ncl2_ul1" becomes "Lamp_ncl2_ul1" and then "lamp".
    const bool decoded = DecodeCaseSuffix(text);
    if (stripped || decoded) record.SetCurrentName(text.Text());
    return stripped || decoded;
}

bool FbxNameClashRule::ResolveAfterRead(FbxScene* scene) {
    if (scene == nullptr) return false;
    return VisitRuleMembers(*scene, [this](FbxObject& object) {
        FbxNameRecord record(object.NameText());
        const bool changed = DecodeName(record);
        // DecodeName leaves the record's name space alone, so the object receives the one the
        // record got from its constructor. Both setters run even when the name did not change.
        object.SetNameSpace(record.NameSpace());
        object.Rename(record.CurrentName().Text());
        return changed;
    });
}

// ---------------------------------------------------------------------------
// Writing side

namespace {

constexpr const char kByteEscape[] = "FBXASC";
constexpr const char kUnitEscape[] = "FBXCHR";
// Must equal the length of both escape tags, as UnescapeName uses it to skip either one.
constexpr int kEscapeTagLength = 6;

// Names the writers of FBX 6 files give a suffix of their own: "SCENE" is
// the name the layout keeps for the scene's root.
std::atomic<int> sceneNameCounter{1};

// Plain range checks keep the result independent of the C locale, unlike isalpha.
bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiLetterOrDigit(unsigned char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9'); }
bool IsAllowed(char c, const char* allowed) {
    return c != '\0' && allowed != nullptr && FbxCharString::ContainsChar(c, allowed);
}

// The value of `count` digits of the text at `at` in the base, -1 when the
// text holds fewer or another character.
long ReadDigits(const FbxCharString& text, int at, int count, int base) {
    // The digit count is fixed, so digits that follow a code stay part of the name: "FBXASC0321"
    // is the code 032 and then the character "1".
    if (at + count > text.Length()) return -1;
    long value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text.CharAt(at + i);
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) return -1;
        value = value * base + digit;
    }
    return value;
}

// The UTF-8 bytes of one UTF-16 unit.
FbxCharString UnitText(char16_t unit) {
    const char16_t units[2] = {unit, 0};
    char* bytes = nullptr;
    FbxCharString text;
    if (FbxTextCodec::WideToUtf8(units, bytes)) text.AssignText(bytes);
    FbxMemoryHooks::Release(bytes);
    return text;
}

// UTF-16 units with the allocation hooks.
using WideText = std::basic_string<char16_t, std::char_traits<char16_t>,
                                   FbxHookAllocator<char16_t>>;

// A null text reads as empty, so a null list of allowed characters allows nothing.
WideText ToWide(const char* text) {
    char16_t* units = nullptr;
    WideText wide;
    if (FbxTextCodec::Utf8ToWide(text != nullptr ? text : "", units) && units != nullptr) {
        wide.assign(units);
    }
    FbxMemoryHooks::Release(units);
    return wide;
}

}  // namespace

// Virtual calls in a destructor do not reach derived overrides; the qualified call makes plain
// that this class's Clear runs.
FbxNameClashRule::~FbxNameClashRule() { FbxNameClashRule::Clear(); }

void FbxNameClashRule::Clear() {
    // The table holds plain pointers, so the entries must be deleted before it drops them.
    for (const auto& item : usedNames_) FbxDelete(item.value);
    usedNames_.Clear();
}

bool FbxNameClashRule::IsUsed(const char* name, UsedName** entry) {
    int index = -1;
    UsedName* found = usedNames_.Find(name, &index);
    if (entry != nullptr) *entry = found;
    return index >= 0;
}

void FbxNameClashRule::Register(const FbxCharString& name) {
    auto* entry = FbxNew<UsedName>();
    if (entry == nullptr) return;
    entry->name = name;
    // The table takes over the entry only when the insertion succeeds; a refused one is deleted
    // here.
    if (!usedNames_.Insert(name.Text(), entry)) FbxDelete(entry);
}

bool FbxNameClashRule::AppendUniqueSuffix(FbxCharString& text, int number) {
    text.AppendText(kUniqueTag);
    text.AppendInt(number);
    return true;
}

bool FbxNameClashRule::EncodeName(FbxNameRecord& record, bool /*keepSceneName*/) {
    // With exact case, "Lamp" and "lamp" are two different names and neither gets a number because
    // of the other.
    usedNames_.SetCaseSensitive(true);
    FbxCharString name = record.CurrentName();
    const FbxCharString given = name;
    UsedName* entry = nullptr;
    if (IsUsed(name.Text(), &entry) && entry != nullptr) {
        // A name an earlier object already holds with this very suffix is
        // passed over, so that the encoded names stay apart.
        do {
            // The count lives in the entry of the unsuffixed name, and each try starts from that
            // name, so tags do not pile up. A second "Lamp" becomes "Lamp_ncl1_1" and a third
            // "Lamp_ncl1_2"; if an earlier object already holds "Lamp_ncl1_1", the second one
            // moves on to "Lamp_ncl1_2".
            ++entry->count;
            name = entry->name;
            (void)AppendUniqueSuffix(name, entry->count);
        } while (IsUsed(name.Text()));
        record.SetCurrentName(name.Text());
    }
    const int symbol = name.FindLastChar(nameSpaceSymbol_);
    // The last symbol decides, so "a:b:Lamp" gives the name space "a:b". Without a symbol the
    // record keeps the name space it had.
    if (symbol >= 0) record.SetNameSpace(name.Head(symbol).Text());
    // The final name is registered, suffix included, so a later object that really carries that
    // name is seen as a repeat.
    Register(name);
    return !name.Equals(given);
}

bool FbxNameClashRuleV6::EncodeName(FbxNameRecord& record, bool keepSceneName) {
    // The comparison takes the whole name. The counter is atomic because rules on several threads
    // may share it, and it is not reset, so the number depends on what the process encoded before.
    if (!keepSceneName && record.CurrentName().UpperCopy().EqualsText("SCENE")) {
        FbxCharString name = record.CurrentName();
        (void)AppendUniqueSuffix(name, sceneNameCounter.fetch_add(1));
        record.SetCurrentName(name.Text());
        (void)FbxNameClashRule::EncodeName(record, keepSceneName);
        // The base call compares against the name that already has its suffix and may report no
        // change, so its result is ignored.
        return true;
    }
    return FbxNameClashRule::EncodeName(record, keepSceneName);
}

bool FbxNameClashRuleV6::KeepsNameOnWrite(const FbxScene& /*scene*/,
                                          const FbxObject& object) const {
    FbxClassInfo* shape = FbxClassTable::Id(FbxClassSlot::Shape);
    return shape != nullptr && object.IsOfClass(shape);
}

bool FbxNameClashRule::PrepareForWrite(FbxScene* scene) {
    if (scene == nullptr) return false;
    // The table is not cleared here: names from an earlier call count as taken until the caller
    // uses Clear.
    return VisitRuleMembers(*scene, [this, scene](FbxObject& object) {
        // A kept object is skipped before EncodeName, so its name is not registered and does not
        // cause another object to be numbered.
        if (KeepsNameOnWrite(*scene, object)) return false;
        FbxNameRecord record(object.NameText());
        const bool changed = EncodeName(record, false);
        object.Rename(record.CurrentName().Text());
        object.SetNameSpace(record.NameSpace());
        return changed;
    });
}

// For the name "laMP" and the other text "LAmp", positions 0 and 1 need lower case (1 + 2 = 3) and
// positions 2 and 3 upper case (4 + 8 = 12), which gives "LAmp_ncl2_ul3lu12". Equal texts get the
// bare tag, which decodes to the same name.
bool FbxNameClashRule::EncodeCaseSuffix(FbxCharString& name, const char* other) {
    const FbxCharString target(other != nullptr ? other : "");
    if (target.Length() != name.Length()) return false;
    // Bits of what decoding does to the other text: "ul" lower-cases, "lu"
    // upper-cases.
    std::uint32_t lower = 0;
    std::uint32_t upper = 0;
    for (int i = 0; i < name.Length(); ++i) {
        const auto mine = static_cast<unsigned char>(name.CharAt(i));
        const auto theirs = static_cast<unsigned char>(target.CharAt(i));
        if (mine == theirs) continue;
        // A mask holds 32 positions; a difference past them cannot be told.
        if (i >= 32) return false;
        // Both conditions are tested on the other text, because decoding starts from its letters
        // and must arrive at the name's.
        if (std::tolower(theirs) == mine && std::isupper(theirs)) {
            lower |= 1u << i;
        } else if (std::toupper(theirs) == mine && std::islower(theirs)) {
            upper |= 1u << i;
        } else {
            return false;
        }
    }
    FbxCharString encoded = target;
    encoded.AppendText(kCaseTag);
    // Written as "%d" writes a 32-bit mask; bit 31 comes out negative.
    if (lower != 0) {
        // "ul" must be written before "lu", since DecodeCaseSuffix ignores it in the other order.
        encoded.AppendText("ul");
        encoded.AppendInt(static_cast<std::int32_t>(lower));
    }
    if (upper != 0) {
        encoded.AppendText("lu");
        encoded.AppendInt(static_cast<std::int32_t>(upper));
    }
    name = encoded;
    return true;
}

// Works byte by byte, so a UTF-8 character of several bytes yields several codes: "é" becomes
// "FBXASC195FBXASC169". A space turns "My Lamp" into "MyFBXASC032Lamp".
bool FbxNameClashRule::EscapeName(FbxCharString& text, bool firstMustBeLetter,
                                  const char* allowed) {
    FbxCharString escaped;
    bool any = false;
    for (int i = 0; i < text.Length(); ++i) {
        const char c = text.CharAt(i);
        const auto byte = static_cast<unsigned char>(c);
        // Under the flag a leading digit is escaped too, so "2nd" becomes "FBXASC050nd".
        const bool kept = i == 0 && firstMustBeLetter
                              ? IsAsciiLetter(byte) || IsAllowed(c, allowed)
                              : IsAllowed(c, allowed) || IsAsciiLetterOrDigit(byte);
        if (kept) {
            escaped.AppendChar(c);
            continue;
        }
        char code[16];
        // Always three digits, as UnescapeName reads exactly that many; tag, digits and terminator
        // take 10 of the 16 bytes.
        platform::FormatText(code, sizeof code, "%s%.3u", kByteEscape,
                             static_cast<unsigned>(byte));
        escaped.AppendText(code);
        any = true;
    }
    if (any) text = escaped;
    return any;
}

bool FbxNameClashRule::EscapeNameWide(FbxCharString& text, bool firstMustBeLetter,
                                      const char* allowed, int mode) {
    if (mode == 1) return EscapeName(text, firstMustBeLetter, allowed);
    const WideText units = ToWide(text.Text());
    const WideText allowedUnits = ToWide(allowed);
    WideText escaped;
    bool any = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        const bool isAllowed = FindWideUnit(allowedUnits.c_str(), unit) >= 0;
        // The test against 128 must precede the narrowing cast: U+0141 would otherwise shrink to
        // 0x41 and pass as "A".
        const bool kept = i == 0 && firstMustBeLetter
                              ? std::iswalpha(static_cast<wint_t>(unit)) != 0 || isAllowed
                              : isAllowed || (unit < 128 && IsAsciiLetterOrDigit(
                                                                static_cast<unsigned char>(unit)));
        if (kept) {
            escaped.push_back(unit);
            continue;
        }
        char code[16];
        // Five digits are the width UnescapeName expects; "é" (U+00E9) becomes "FBXCHR000E9".
        platform::FormatText(code, sizeof code, "%s%.5X", kUnitEscape,
                             static_cast<unsigned>(unit));
        for (const char* c = code; *c != '\0'; ++c) escaped.push_back(static_cast<char16_t>(*c));
        any = true;
    }
    if (!any) return false;
    char* bytes = nullptr;
    if (FbxTextCodec::WideToUtf8(escaped.c_str(), bytes) && bytes != nullptr) {
        text.AssignText(bytes);
    }
    FbxMemoryHooks::Release(bytes);
    return true;
}

bool FbxNameClashRule::UnescapeName(FbxCharString& text) {
    // The kind is settled once, before the loop, so a text holding both kinds keeps its "FBXCHR"
    // codes.
    const bool bytes = text.FindText(kByteEscape) >= 0;
    if (!bytes && text.FindText(kUnitEscape) < 0) return false;
    const char* tag = bytes ? kByteEscape : kUnitEscape;
    const int digits = bytes ? 3 : 5;
    // Each decoded code shortens the text and each code left as it stands
    // moves the search on, so the passes end.
    int from = 0;
    for (int at = text.FindText(tag, from); at >= 0; at = text.FindText(tag, from)) {
        const long value = ReadDigits(text, at + kEscapeTagLength, digits, bytes ? 10 : 16);
        // ReadDigits reports malformed digits as -1, which fails here together with 0, a value
        // that would end the text early. "FBXASC999" is out of range and stays.
        const bool valid = bytes ? value > 0 && value < 256 : value > 0 && value <= 0xFFFF;
        if (!valid) {
            from = at + 1;
            continue;
        }
        FbxCharString decoded = text.Head(at);
        if (bytes) {
            decoded.AppendChar(static_cast<char>(value));
        } else {
            decoded.Append(UnitText(static_cast<char16_t>(value)));
        }
        // The rest starts behind tag and digits: in "MyFBXASC032Lamp" the code is at 2, so the
        // text from 11, "Lamp", follows the decoded space. The search then restarts at 0, so
        // "FBXFBXASC065SC066" first becomes "FBXASC066" and then "B".
        decoded.AppendText(text.TextAt(at + kEscapeTagLength + digits));
        text = decoded;
        // A decoded code may complete another before it.
        from = 0;
    }
    return true;
}

int FbxNameClashRule::FindWideUnit(const char16_t* text, char16_t unit) {
    if (text == nullptr) return -1;
    // The terminator ends the loop before any comparison, so a unit of 0 is reported as -1.
    for (int i = 0; text[i] != 0; ++i) {
        if (text[i] == unit) return i;
    }
    return -1;
}

}  // namespace rezida
