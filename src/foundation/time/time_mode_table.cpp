#include "foundation/time/time_mode_table.h"

#include <cmath>
#include <cstring>

#include "platform/number_format.h"

namespace rezida {
namespace {

constexpr int kModeCount = FbxTimeModeTable::kModeCount;
constexpr std::size_t kCustomTextSize = 20;

// The custom record's short name points here: the custom rate as "%g" text.
constinit char gCustomText[kCustomTextSize] = {};

struct ModeRecords {
    FbxTimeModeRecord records[kModeCount];
};

constexpr ModeRecords BuiltRecords() {
    return ModeRecords{{
        FbxTimeModeRecord(),
        FbxTimeModeRecord(120.0, "120", 1, 8, "120 fps", 3),
        FbxTimeModeRecord(100.0, "100", 2, 7, "100 fps", 3),
        FbxTimeModeRecord(60.0, "60", 3, 6, "60 fps", 3),
        FbxTimeModeRecord(50.0, "50", 4, 5, "50 fps", 3),
        FbxTimeModeRecord(48.0, "48", 5, 0, "48 fps", 3),
        FbxTimeModeRecord(30.0, "30", 6, 3, "30 fps", 3),
        FbxTimeModeRecord(),
        FbxTimeModeRecord(30000.0 / 1001.0, "29.97 drop", 8, 4, "NTSC Drop", 3),
        FbxTimeModeRecord(30000.0 / 1001.0, "29.97 full", 9, 9, "NTSC Full", 3),
        FbxTimeModeRecord(25.0, "25", 10, 2, "PAL", 3),
        FbxTimeModeRecord(24.0, "24", 11, 1, "24 fps", 3),
        // 1000 frames per second is a valid mode but offered in neither list.
        FbxTimeModeRecord(1000.0, "1000", 12, 11, "1000 fps", 0),
        FbxTimeModeRecord(24000.0 / 1001.0, "23.976", 13, 0, "23.976 fps", 3),
        FbxTimeModeRecord(12.5, gCustomText, 14, 0, "Custom", 3),
        FbxTimeModeRecord(96.0, "96", 15, 0, "96 fps", 3),
        FbxTimeModeRecord(72.0, "72", 16, 0, "72 fps", 3),
        FbxTimeModeRecord(60000.0 / 1001.0, "59.94", 17, 0, "59.94 fps", 3),
    }};
}

// Built by constant initialisation, so the table is complete before any
// other static initialiser of the program can reach it.
constinit ModeRecords gTable = BuiltRecords();

// Frame ticks of the fixed modes, truncated where a frame is not a whole
// number of ticks (the NTSC rates, 96 and 72); the custom mode is computed
// from its rate.
constexpr std::int64_t kFixedFrameTicks[kModeCount] = {
    0,          384884650,  461861580,  769769300,  923723160,  962211625,
    1539538600, 0,          1541078138, 1541078138, 1847446320, 1924423250,
    46186158,   1926347673, 0,          481105812,  641474416,  770539069,
};

// Index of the current record; -1 until something resolves it.
int gCurrentIndex = -1;
// The mode last made current through SetCurrent, so that repeating it is
// skipped.
int gShadowMode = FbxTimeModeTable::kDefaultMode;
int gDisplayProtocol = FbxTimeModeTable::kProtocolFrameCount;

bool IsTableIndex(int mode) { return mode >= 0 && mode < kModeCount; }

}  // namespace

void FbxTimeModeRecord::RateAsFraction(std::uint32_t& numerator, std::uint32_t& denominator) const {
    switch (mode_) {
        case 8:
        case 9:
            numerator = 2997002997u;
            denominator = 100000000u;
            return;
        case 13:
            numerator = 2397602397u;
            denominator = 100000000u;
            return;
        case 17:
            numerator = 2997002997u;
            denominator = 50000000u;
            return;
        default:
            break;
    }
    constexpr double kLargest = 4294967295.0;
    if (!(rate_ >= 0.0) || rate_ > kLargest) {
        // No 32-bit fraction holds it: the nearest representable bound.
        numerator = rate_ > kLargest ? 4294967295u : 0u;
        denominator = 1u;
        return;
    }
    if (rate_ == std::trunc(rate_)) {
        numerator = static_cast<std::uint32_t>(rate_);
        denominator = 1u;
        return;
    }
    // Eight decimals while the numerator fits in 32 bits, fewer above
    // 42.94967296 frames per second.
    std::uint32_t scale = 100000000u;
    while (scale > 1u && std::trunc(rate_ * scale) > kLargest) scale /= 10u;
    numerator = static_cast<std::uint32_t>(std::trunc(rate_ * scale));
    denominator = scale;
}

void FbxTimeModeTable::Build() {
    gTable = BuiltRecords();
    std::memset(gCustomText, 0, sizeof gCustomText);
}

const FbxTimeModeRecord* FbxTimeModeTable::Record(int mode) {
    return IsTableIndex(mode) ? &gTable.records[mode] : nullptr;
}

void FbxTimeModeTable::ResolveCurrent() {
    if (gCurrentIndex < 0) gCurrentIndex = kDefaultMode;
}

const FbxTimeModeRecord& FbxTimeModeTable::CurrentRecord() {
    ResolveCurrent();
    return gTable.records[gCurrentIndex];
}

int FbxTimeModeTable::CurrentMode() { return CurrentRecord().Mode(); }

int FbxTimeModeTable::ResolveMode(int mode) {
    if (mode != 0) return mode;
    ResolveCurrent();
    return gCurrentIndex;
}

void FbxTimeModeTable::SetCurrent(int mode, double customRate) {
    if (mode == 0) return;
    if (mode != kCustomMode && mode == gShadowMode) return;
    if (!IsTableIndex(mode)) return;
    gShadowMode = mode;
    gCurrentIndex = mode;
    if (mode == kCustomMode) (void)SetCustomRate(kCustomMode, customRate);
}

void FbxTimeModeTable::SetCurrentIfChanged(int mode, double customRate) {
    if (!IsTableIndex(mode)) return;
    if (mode != kCustomMode && mode == CurrentMode()) return;
    gShadowMode = mode;
    gCurrentIndex = mode;
    if (mode == kCustomMode) (void)SetCustomRate(kCustomMode, customRate);
}

int FbxTimeModeTable::GetDisplayProtocol() { return gDisplayProtocol; }

void FbxTimeModeTable::SetDisplayProtocol(int protocol) { gDisplayProtocol = protocol; }

double FbxTimeModeTable::RateOf(int mode) {
    const FbxTimeModeRecord* record = Record(mode);
    return record != nullptr ? record->Rate() : 0.0;
}

double FbxTimeModeTable::RateOfOrCurrent(int mode) { return RateOf(ResolveMode(mode)); }

const char* FbxTimeModeTable::ShortName(int mode) {
    const FbxTimeModeRecord* record = Record(mode);
    return record != nullptr ? record->ShortName() : nullptr;
}

const char* FbxTimeModeTable::LongName(int mode) {
    const FbxTimeModeRecord* record = Record(mode);
    return record != nullptr ? record->LongName() : nullptr;
}

int FbxTimeModeTable::LegacyCode(int mode) {
    const FbxTimeModeRecord* record = Record(mode);
    return record != nullptr ? record->LegacyCode() : 0;
}

int FbxTimeModeTable::ModeFromLegacyCode(int code) {
    for (const FbxTimeModeRecord& record : gTable.records) {
        if (record.LegacyCode() == code) return record.Mode();
    }
    return kDefaultMode;
}

int FbxTimeModeTable::ModeForRate(double rate, double tolerance) {
    for (int mode = 1; mode < kModeCount; ++mode) {
        const double candidate = gTable.records[mode].Rate();
        if (candidate - tolerance <= rate && rate <= candidate + tolerance) return mode;
    }
    return 0;
}

int FbxTimeModeTable::ModeFromName(const char* text) {
    if (text == nullptr) return kCustomMode;
    for (const FbxTimeModeRecord& record : gTable.records) {
        if (record.Mode() == 0) continue;
        if (record.ShortName() != nullptr && std::strcmp(text, record.ShortName()) == 0)
            return record.Mode();
        if (record.LongName() != nullptr && std::strcmp(text, record.LongName()) == 0)
            return record.Mode();
    }
    // Any other name means a custom rate, whether or not the number is usable.
    (void)SetCustomRate(kCustomMode, platform::ParseDouble(text, nullptr));
    return kCustomMode;
}

bool FbxTimeModeTable::NameList(char* buffer, std::size_t capacity, int list) {
    if (buffer == nullptr || capacity == 0) return false;
    buffer[0] = '\0';
    if (list != 0 && list != 1) return true;
    const int bit = list == 0 ? 1 : 2;
    std::size_t length = 0;
    for (int mode = 0; mode < kModeCount; ++mode) {
        const FbxTimeModeRecord& record = gTable.records[mode];
        if ((record.ListFlags() & bit) == 0 || record.LongName() == nullptr) continue;
        const std::size_t nameLength = std::strlen(record.LongName());
        const bool separator = mode != kModeCount - 1;
        const std::size_t needed = nameLength + (separator ? 1 : 0);
        if (needed >= capacity - length) {
            buffer[0] = '\0';
            return false;
        }
        std::memcpy(buffer + length, record.LongName(), nameLength);
        length += nameLength;
        if (separator) buffer[length++] = '~';
        buffer[length] = '\0';
    }
    return true;
}

bool FbxTimeModeTable::IsWholeTickRate(double rate) {
    // An infinite rate would pass the fraction test with a frame of no ticks.
    if (!(rate >= 1.0) || !std::isfinite(rate)) return false;
    const double frame = (1000.0 / rate) * 46186158.0;
    double whole = 0.0;
    return std::modf(frame, &whole) == 0.0;
}

bool FbxTimeModeTable::FindWholeTickRate(double rate, double& found) {
    // No rate below 1 qualifies and every step from there lands on a whole
    // number, so the walk from below 1 would reach 1.0 first anyway; starting
    // there keeps huge negative rates (where rate + 1 == rate) from looping.
    if (rate < 1.0) rate = 1.0;
    while (std::trunc(rate) < 6000.0) {
        if (IsWholeTickRate(rate)) {
            found = rate;
            return true;
        }
        rate = std::trunc(rate + 1.0);
    }
    return false;
}

bool FbxTimeModeTable::SetCustomRate(int mode, double rate) {
    if (mode != kCustomMode || !(rate >= 1.0) || !IsWholeTickRate(rate)) return false;
    gTable.records[kCustomMode].rate_ = rate;
    // Any accepted rate prints in far fewer than 20 bytes; a cut text would
    // still be terminated.
    (void)platform::FormatGeneral(rate, gCustomText, sizeof gCustomText);
    return true;
}

std::int64_t FbxTimeModeTable::FrameTicks(int mode) {
    const int index = ResolveMode(mode);
    if (!IsTableIndex(index)) return 0;
    if (index == kCustomMode) {
        // The rate was accepted only with a whole number of ticks per frame,
        // so the quotient is exact.
        return static_cast<std::int64_t>(static_cast<double>(kTicksPerSecond) /
                                         gTable.records[kCustomMode].Rate());
    }
    return kFixedFrameTicks[index];
}

bool FbxTimeModeTable::IsDropFrame(int mode) { return ResolveMode(mode) == kDropFrameMode; }

char FbxTimeModeTable::Separator(int mode) { return IsDropFrame(mode) ? ';' : ':'; }

}  // namespace rezida
