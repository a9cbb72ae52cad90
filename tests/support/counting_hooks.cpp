#include "support/counting_hooks.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "foundation/memory/memory_hooks.h"

namespace rezida::testing {
namespace {

// The addresses of the live blocks and their sizes, in one open-addressed
// table of plain malloc'd storage (never the hooks). A node allocation for every block
// tracked would double the allocations a sanitizer records, each with its
// stack, and that was a good part of what every test cost under ASan.
// Addresses are kept as integers: 0 marks a free slot and 1 one whose block
// went, and neither is the address of a block.
class BlockSet {
public:
    void Insert(std::uintptr_t block, std::size_t size) {
        if ((filled_ + 1) * 4 > capacity_ * 3 && !Grow()) return;
        std::size_t i = Home(block);
        std::size_t reuse = capacity_;
        for (; slots_[i].block != kFree; i = Next(i)) {
            if (slots_[i].block == block) return;
            if (slots_[i].block == kGone && reuse == capacity_) reuse = i;
        }
        if (reuse != capacity_) {
            i = reuse;
        } else {
            ++filled_;
        }
        slots_[i] = {block, size};
        ++live_;
        liveBytes_ += size;
    }

    // The size the block was inserted with; 0 for a block not tracked.
    std::size_t Erase(std::uintptr_t block) {
        if (capacity_ == 0) return 0;
        for (std::size_t i = Home(block); slots_[i].block != kFree; i = Next(i)) {
            if (slots_[i].block == block) {
                slots_[i].block = kGone;
                --live_;
                liveBytes_ -= slots_[i].size;
                return slots_[i].size;
            }
        }
        return 0;
    }

    std::size_t Size() const { return live_; }
    std::uint64_t Bytes() const { return liveBytes_; }

    void Clear() {
        for (std::size_t i = 0; i < capacity_; ++i) slots_[i].block = kFree;
        filled_ = 0;
        live_ = 0;
        liveBytes_ = 0;
    }

private:
    static constexpr std::uintptr_t kFree = 0;
    static constexpr std::uintptr_t kGone = 1;

    std::size_t Home(std::uintptr_t block) const {
        const auto bits = static_cast<std::uint64_t>(block);
        return static_cast<std::size_t>((bits >> 4) * 0x9E3779B97F4A7C15ull) & (capacity_ - 1);
    }
    std::size_t Next(std::size_t i) const { return (i + 1) & (capacity_ - 1); }

    // Rehashes into a table twice as large, or as large when tombstones
    // fill most of it. False when the storage cannot be had: the block goes
    // untracked rather than the program down.
    bool Grow() {
        const std::size_t size =
            capacity_ == 0 ? 1024 : (live_ * 2 > capacity_ / 2 ? capacity_ * 2 : capacity_);
        auto* fresh = static_cast<Slot*>(std::calloc(size, sizeof(Slot)));
        if (fresh == nullptr) return false;
        Slot* old = slots_;
        const std::size_t oldCapacity = capacity_;
        slots_ = fresh;
        capacity_ = size;
        filled_ = 0;
        live_ = 0;
        liveBytes_ = 0;
        for (std::size_t i = 0; i < oldCapacity; ++i) {
            if (old[i].block != kFree && old[i].block != kGone) Insert(old[i].block, old[i].size);
        }
        std::free(old);
        return true;
    }

    struct Slot {
        std::uintptr_t block;
        std::size_t size;
    };

    Slot* slots_ = nullptr;
    std::size_t capacity_ = 0;  // a power of two
    std::size_t filled_ = 0;    // live blocks and tombstones
    std::size_t live_ = 0;
    std::uint64_t liveBytes_ = 0;
};

// The key of a block in the table.
std::uintptr_t Key(const void* block) { return reinterpret_cast<std::uintptr_t>(block); }

struct State {
    std::mutex mutex;
    BlockSet live;
    std::uint64_t allocations = 0;
    std::uint64_t bytes = 0;
    std::uint64_t peakBytes = 0;
    std::int64_t failCountdown = -1;
    bool failureDelivered = false;
};

State& state() {
    static State* s = new State;  // outlives every static destructor
    return *s;
}

// Called with the mutex held: a new live block, and the peak it may make.
void Track(State& s, void* block, std::size_t size) {
    s.live.Insert(Key(block), size);
    if (s.live.Bytes() > s.peakBytes) s.peakBytes = s.live.Bytes();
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
    if (block != nullptr) Track(s, block, size);
    return block;
}

void* countingAllocateZeroed(std::size_t count, std::size_t size) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (size != 0 && count > static_cast<std::size_t>(-1) / size) return nullptr;
    if (takeAllocation(s, static_cast<std::uint64_t>(count) * size)) return nullptr;
    void* block = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
    if (block != nullptr) Track(s, block, count * size);
    return block;
}

void* countingReallocate(void* block, std::size_t size) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (takeAllocation(s, size)) return nullptr;
    // The old address leaves the table before the call, while it is still
    // a block's, and comes back when the call fails.
    const std::uintptr_t before = Key(block);
    const std::size_t held = before != 0 ? s.live.Erase(before) : 0;
    void* moved = std::realloc(block, size == 0 ? 1 : size);
    if (moved == nullptr) {
        // The old block stays valid and tracked.
        if (before != 0) s.live.Insert(before, held);
        return nullptr;
    }
    Track(s, moved, size);
    return moved;
}

void countingRelease(void* block) {
    if (block == nullptr) return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A block made before the hooks were installed is simply not counted.
    s.live.Erase(Key(block));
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
    return s.live.Size();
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

std::uint64_t CountingHooks::LiveBytes() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.live.Bytes();
}

std::uint64_t CountingHooks::PeakBytes() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.peakBytes;
}

void CountingHooks::ResetPeakBytes() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.peakBytes = s.live.Bytes();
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
    s.live.Clear();
}

}  // namespace rezida::testing
