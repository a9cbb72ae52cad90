// The process-wide table of frame-rate modes: eighteen records indexed by
// mode number, the current mode, the custom rate of mode 14 and the display
// protocol that time texts follow.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rezida {

// One frame-rate mode. Records 0 and 7 are empty slots (mode 0, rate 0, no
// names); mode 0 in the table's operations stands for the current mode.
class FbxTimeModeRecord {
public:
    constexpr FbxTimeModeRecord() = default;
    constexpr FbxTimeModeRecord(double rate, const char* shortName, int mode, int legacyCode,
                                const char* longName, int listFlags)
        : rate_(rate),
          shortName_(shortName),
          mode_(mode),
          legacyCode_(legacyCode),
          longName_(longName),
          listFlags_(listFlags) {}

    // Frames per second.
    double Rate() const { return rate_; }
    // Null for the empty records; the custom record's is its rate as text.
    const char* ShortName() const { return shortName_; }
    int Mode() const { return mode_; }
    // The mode code older files write.
    int LegacyCode() const { return legacyCode_; }
    const char* LongName() const { return longName_; }
    // Bit 0: offered in the timecode display's list; bit 1: in the frame-count
    // display's list.
    int ListFlags() const { return listFlags_; }

    // The rate as numerator / denominator. The NTSC rates give their fixed
    // eight-decimal fractions; a whole rate gives rate / 1 and any other rate
    // rate·10^8 / 10^8, with fewer decimals when the numerator would not fit
    // in 32 bits.
    void RateAsFraction(std::uint32_t& numerator, std::uint32_t& denominator) const;

private:
    friend class FbxTimeModeTable;

    double rate_ = 0.0;
    const char* shortName_ = nullptr;
    int mode_ = 0;
    int legacyCode_ = 0;
    const char* longName_ = nullptr;
    int listFlags_ = 0;
};

// All operations are static: there is one table per process, filled when the
// library is loaded. The settings are not guarded; they are changed and read
// on the caller's thread only.
class FbxTimeModeTable {
public:
    static constexpr int kModeCount = 18;
    static constexpr int kDefaultMode = 6;  // 30 frames per second
    static constexpr int kCustomMode = 14;
    static constexpr int kDropFrameMode = 8;
    static constexpr std::int64_t kTicksPerSecond = 46186158000;

    // Display protocols of time texts; kProtocolDefault passed to a text
    // operation means "the process-wide setting".
    static constexpr int kProtocolTimecode = 0;
    static constexpr int kProtocolFrameCount = 1;
    static constexpr int kProtocolDefault = 2;

    // Refills the eighteen records as at load: the custom rate back to 12.5
    // and its text empty. The current mode and the display protocol are
    // settings of their own and stay.
    static void Build();

    // The record of a mode number 0..17; null outside.
    static const FbxTimeModeRecord* Record(int mode);

    // Points the current mode at record 6 when nothing has set it yet; the
    // first object manager of the process calls it.
    static void ResolveCurrent();
    static const FbxTimeModeRecord& CurrentRecord();
    static int CurrentMode();
    // Makes a mode current (mode 14 also takes the custom rate, which may be
    // refused). Skips mode 0 and, except for mode 14, a mode already set
    // through here.
    static void SetCurrent(int mode, double customRate);
    // The same, compared with the current record and without skipping mode 0.
    static void SetCurrentIfChanged(int mode, double customRate);

    static int GetDisplayProtocol();
    static void SetDisplayProtocol(int protocol);

    // The rate of a mode; 0.0 for mode 0 and unknown modes.
    static double RateOf(int mode);
    // The same with mode 0 read as the current mode.
    static double RateOfOrCurrent(int mode);
    static const char* ShortName(int mode);
    static const char* LongName(int mode);
    static int LegacyCode(int mode);
    // The mode of the first record with that legacy code, else 6.
    static int ModeFromLegacyCode(int code);
    // The first mode 1..17 whose rate lies within the tolerance, else 0.
    static int ModeForRate(double rate, double tolerance);
    // The mode whose short or long name is the text; any other text gives
    // the custom mode 14, and becomes the custom rate when it reads as one.
    static int ModeFromName(const char* text);
    // Writes the long names of the records offered in a list (0: timecode
    // display, 1: frame-count display) joined by "~". Writes at most
    // `capacity` bytes with the terminating zero; a list that does not fit
    // leaves the empty text and gives false.
    static bool NameList(char* buffer, std::size_t capacity, int list);

    // True when one frame at the rate is a whole number of ticks.
    static bool IsWholeTickRate(double rate);
    // The first rate from `rate` upward (stepping to whole numbers) below
    // 6000 for which IsWholeTickRate holds.
    static bool FindWholeTickRate(double rate, double& found);
    // Stores a custom rate into the custom record (mode 14) and its "%g"
    // text as the record's short name; refuses other modes and rates below
    // 1 or without a whole number of ticks per frame.
    static bool SetCustomRate(int mode, double rate);

    // Ticks of one frame: mode 0 means the current mode; the empty and
    // unknown modes give 0. Truncated where a frame is not a whole number
    // of ticks.
    static std::int64_t FrameTicks(int mode);
    static bool IsDropFrame(int mode);
    // Separator of frames in timecode texts: ';' in drop-frame timecode.
    static char Separator(int mode);
    // Mode 0 replaced by the index of the current record; other values as
    // they are.
    static int ResolveMode(int mode);
};

}  // namespace rezida
