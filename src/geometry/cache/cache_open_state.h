// What an FbxCache holds while a file is open: the component of each
// format, the open mode, the write-block flag and the PC2 value buffer.
#pragma once

#include <cstdint>

#include "foundation/containers/result.h"
#include "geometry/cache/cache_components.h"
#include "geometry/cache/pc2_file.h"

namespace rezida {

class FbxCacheOpenState {
public:
    FbxCacheOpenState() = default;
    ~FbxCacheOpenState() { Release(); }
    FbxCacheOpenState(const FbxCacheOpenState&) = delete;
    FbxCacheOpenState& operator=(const FbxCacheOpenState&) = delete;

    // Destroys every handle as it is (a cache opened for writing is not
    // finished) and frees the PC2 value buffer.
    void Release();
    void DropMc();
    void DropPc2();
    void DropAlembic();

    int openMode = 0;
    float* pc2Values = nullptr;
    std::int64_t pc2Capacity = 0;
    bool writeBlock = false;
    McCacheFile* mc = nullptr;
    Pc2File* pc2 = nullptr;
    AlembicCacheReader* alembic = nullptr;
};

// The status rules every cache operation shares: a null status receives
// nothing; messages carry code 1.
namespace cache_status {

inline constexpr const char* kInvalidFormat = "Invalid/unspecified cache format";
inline constexpr const char* kNotOpened = "Cache file not opened";
inline constexpr const char* kInvalidOpenFlag = "Invalid open flag";

inline void Message(FbxResult* status, const char* text) {
    if (status != nullptr) status->SetCodeFormatted(1, "%s", text);
}

inline void Code(FbxResult* status, int code) {
    if (status != nullptr) status->SetCodeDefault(code);
}

inline void Reset(FbxResult* status) {
    if (status != nullptr) status->Reset();
}

// The PC2 file of a PC2 cache open in `mode`, or null with the status
// filled.
inline Pc2File* Pc2OpenFor(bool isPc2, const FbxCacheOpenState* state, int mode,
                           FbxResult* status) {
    if (!isPc2) {
        Message(status, kInvalidFormat);
        return nullptr;
    }
    if (state == nullptr || state->pc2 == nullptr) {
        Message(status, kNotOpened);
        return nullptr;
    }
    if (state->openMode != mode) {
        Message(status, kInvalidOpenFlag);
        return nullptr;
    }
    return state->pc2;
}

}  // namespace cache_status

}  // namespace rezida
