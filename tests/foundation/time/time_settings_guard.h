// The frame-rate table, the current mode and the display protocol are
// process-wide: a test that changes them holds this guard, which starts it
// from the table as built and puts everything back at the end.
#pragma once

#include "foundation/time/time_mode_table.h"

namespace rezida::testing {

class TimeSettingsGuard {
public:
    TimeSettingsGuard()
        : mode_(FbxTimeModeTable::CurrentMode()),
          protocol_(FbxTimeModeTable::GetDisplayProtocol()) {
        FbxTimeModeTable::Build();
    }
    ~TimeSettingsGuard() {
        FbxTimeModeTable::Build();
        FbxTimeModeTable::SetCurrentIfChanged(mode_, 0.0);
        FbxTimeModeTable::SetDisplayProtocol(protocol_);
    }
    TimeSettingsGuard(const TimeSettingsGuard&) = delete;
    TimeSettingsGuard& operator=(const TimeSettingsGuard&) = delete;

private:
    int mode_;
    int protocol_;
};

}  // namespace rezida::testing
