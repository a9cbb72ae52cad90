#include "support/counting_hooks.h"

#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "foundation/memory_hooks.h"

namespace rezida::testing {
namespace {

struct State {
    std::mutex mutex;
    std::unordered_set<void*> live;  // std allocator: never re-enters the hooks
    std::uint64_t allocations = 0;
    std::uint64_t bytes = 0;
    std::int64_t failCountdown = -1;
    bool failureDelivered = false;
};

State& state() {
    static State* s = new State;  // outlives every static destructor
    return *s;
}

// Called with the mutex held; true when this allocation must fail.
bool takeAllocation(State& s, std::uint64_t size) {
    ++s.allocations;
    s.bytes += size;
    if (s.failCountdown < 0) return false;
    if (s.failCountdown-- == 0) {
        s.failureDelivered = true;
        return true;
    }
    return false;
}

void* countingAllocate(std::size_t size) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (takeAllocation(s, size)) return nullptr;
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) s.live.insert(block);
    return block;
}

void* countingAllocateZeroed(std::size_t count, std::size_t size) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (size != 0 && count > static_cast<std::size_t>(-1) / size) return nullptr;
    if (takeAllocation(s, static_cast<std::uint64_t>(count) * size)) return nullptr;
    void* block = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
    if (block != nullptr) s.live.insert(block);
    return block;
}

void* countingReallocate(void* block, std::size_t size) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (takeAllocation(s, size)) return nullptr;
    void* moved = std::realloc(block, size == 0 ? 1 : size);
    if (moved == nullptr) return nullptr;  // the old block stays valid and tracked
    if (block != nullptr) s.live.erase(block);
    s.live.insert(moved);
    return moved;
}

void countingRelease(void* block) {
    if (block == nullptr) return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A block made before the hooks were installed is simply not counted.
    s.live.erase(block);
    std::free(block);
}

}  // namespace

void CountingHooks::Install() {
    FbxMemoryHooks::InstallAllocate(&countingAllocate);
    FbxMemoryHooks::InstallAllocateZeroed(&countingAllocateZeroed);
    FbxMemoryHooks::InstallReallocate(&countingReallocate);
    FbxMemoryHooks::InstallRelease(&countingRelease);
}

std::size_t CountingHooks::LiveBlocks() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.live.size();
}

std::uint64_t CountingHooks::Allocations() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.allocations;
}

std::uint64_t CountingHooks::BytesRequested() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.bytes;
}

void CountingHooks::FailAllocationAfter(std::int64_t n) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.failCountdown = n;
    s.failureDelivered = false;
}

bool CountingHooks::FailureDelivered() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.failureDelivered;
}

void CountingHooks::ForgetLiveBlocks() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.live.clear();
}

}  // namespace rezida::testing
