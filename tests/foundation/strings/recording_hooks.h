// Records the byte counts asked of the allocating memory hooks while alive,
// forwarding every call to the handlers installed before (the counting hooks
// of the test main), so tests can check exact block sizes.
#pragma once

#include <cstddef>
#include <vector>

#include "foundation/memory/memory_hooks.h"

namespace rezida::testing {

class RecordingHooks {
public:
    RecordingHooks()
        : allocate_(FbxMemoryHooks::InstalledAllocate()),
          zeroed_(FbxMemoryHooks::InstalledAllocateZeroed()),
          reallocate_(FbxMemoryHooks::InstalledReallocate()) {
        Saved() = {allocate_, zeroed_, reallocate_};
        Sizes().clear();
        FbxMemoryHooks::InstallAllocate(&RecordAllocate);
        FbxMemoryHooks::InstallAllocateZeroed(&RecordAllocateZeroed);
        FbxMemoryHooks::InstallReallocate(&RecordReallocate);
    }
    ~RecordingHooks() {
        FbxMemoryHooks::InstallAllocate(allocate_);
        FbxMemoryHooks::InstallAllocateZeroed(zeroed_);
        FbxMemoryHooks::InstallReallocate(reallocate_);
    }
    RecordingHooks(const RecordingHooks&) = delete;
    RecordingHooks& operator=(const RecordingHooks&) = delete;

    // Byte counts in the order asked (count × size for the zeroed form).
    static std::vector<std::size_t>& Sizes() {
        static std::vector<std::size_t> sizes;
        return sizes;
    }

private:
    struct Handlers {
        FbxMemoryHooks::AllocateFn allocate;
        FbxMemoryHooks::AllocateZeroedFn zeroed;
        FbxMemoryHooks::ReallocateFn reallocate;
    };
    static Handlers& Saved() {
        static Handlers handlers{};
        return handlers;
    }
    static void* RecordAllocate(std::size_t size) {
        Sizes().push_back(size);
        return Saved().allocate(size);
    }
    static void* RecordAllocateZeroed(std::size_t count, std::size_t size) {
        Sizes().push_back(count * size);
        return Saved().zeroed(count, size);
    }
    static void* RecordReallocate(void* block, std::size_t size) {
        Sizes().push_back(size);
        return Saved().reallocate(block, size);
    }

    FbxMemoryHooks::AllocateFn allocate_;
    FbxMemoryHooks::AllocateZeroedFn zeroed_;
    FbxMemoryHooks::ReallocateFn reallocate_;
};

}  // namespace rezida::testing
