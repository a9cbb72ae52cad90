#include "foundation/memory/memory_hooks.h"

#include "foundation/memory/allocation_budget.h"
#include "platform/memory_advice.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace rezida {
namespace {

// Plain data, initialised before any code runs; a later install applies to
// every later call because each entry point reads its slot at call time.
struct HookTable {
    FbxMemoryHooks::AllocateFn allocate;
    FbxMemoryHooks::AllocateZeroedFn allocateZeroed;
    FbxMemoryHooks::ReallocateFn reallocate;
    FbxMemoryHooks::ReleaseFn release;
};

HookTable g_hooks = {&FbxMemoryHooks::CallMalloc, &FbxMemoryHooks::CallCalloc,
                     &FbxMemoryHooks::CallRealloc, &FbxMemoryHooks::CallFree};

}  // namespace

// Big blocks (a mesh's channels run to tens of MiB) are asked for huge pages:
// touching them first costs one fault per 4 KiB otherwise, which outweighs
// the work that fills them. The advice touches nothing, so calloc's fresh
// zero pages are still faulted in only once, by their first real use.
void* FbxMemoryHooks::CallMalloc(std::size_t size) {
    void* block = std::malloc(size);
    platform::AdviseWholeUse(block, size);
    return block;
}

void* FbxMemoryHooks::CallCalloc(std::size_t count, std::size_t size) {
    void* block = std::calloc(count, size);
    // calloc has refused a product that overflows; a granted one fits.
    if (block != nullptr) platform::AdviseWholeUse(block, count * size);
    return block;
}

void* FbxMemoryHooks::CallRealloc(void* block, std::size_t size) {
    void* moved = std::realloc(block, size);
    // Whether the block moved, grew or shrank, the whole of it is advised:
    // pages already in use keep their size, the advice only shapes the fresh
    // ones, and repeating it on a range already advised changes nothing.
    if (moved != nullptr) platform::AdviseWholeUse(moved, size);
    return moved;
}

void FbxMemoryHooks::CallFree(void* block) { std::free(block); }

// A refusal by the thread's allocation budget reads as memory run out.
void* FbxMemoryHooks::Allocate(std::size_t size) {
    if (!FbxAllocationBudget::Charge(size)) return nullptr;
    AllocateFn handler = g_hooks.allocate;
    return handler != nullptr ? handler(size) : CallMalloc(size);
}

void* FbxMemoryHooks::AllocateZeroed(std::size_t count, std::size_t size) {
    // A product that overflows is more than any budget allows.
    const std::uint64_t bytes = size != 0 && count > UINT64_MAX / size
                                    ? UINT64_MAX
                                    : static_cast<std::uint64_t>(count) * size;
    if (!FbxAllocationBudget::Charge(bytes)) return nullptr;
    AllocateZeroedFn handler = g_hooks.allocateZeroed;
    return handler != nullptr ? handler(count, size) : CallCalloc(count, size);
}

void* FbxMemoryHooks::Reallocate(void* block, std::size_t size) {
    // Refused, the block stays as it was, as when realloc fails.
    if (!FbxAllocationBudget::Charge(size)) return nullptr;
    ReallocateFn handler = g_hooks.reallocate;
    return handler != nullptr ? handler(block, size) : CallRealloc(block, size);
}

void FbxMemoryHooks::Release(void* block) {
    ReleaseFn handler = g_hooks.release;
    if (handler != nullptr) {
        handler(block);
    } else {
        std::free(block);
    }
}

char* FbxMemoryHooks::DuplicateText(const char* text) {
    if (text == nullptr) return nullptr;
    const std::size_t bytes = std::strlen(text) + 1;
    char* copy = static_cast<char*>(Allocate(bytes));
    if (copy != nullptr) std::memcpy(copy, text, bytes);
    return copy;
}

char16_t* FbxMemoryHooks::DuplicateWide(const char16_t* text) {
    if (text == nullptr) return nullptr;
    std::size_t units = 0;
    while (text[units] != u'\0') ++units;
    const std::size_t bytes = (units + 1) * sizeof(char16_t);
    char16_t* copy = static_cast<char16_t*>(Allocate(bytes));
    if (copy != nullptr) std::memcpy(copy, text, bytes);
    return copy;
}

void FbxMemoryHooks::InstallAllocate(AllocateFn handler) { g_hooks.allocate = handler; }
void FbxMemoryHooks::InstallAllocateZeroed(AllocateZeroedFn handler) { g_hooks.allocateZeroed = handler; }
void FbxMemoryHooks::InstallReallocate(ReallocateFn handler) { g_hooks.reallocate = handler; }
void FbxMemoryHooks::InstallRelease(ReleaseFn handler) { g_hooks.release = handler; }

FbxMemoryHooks::AllocateFn FbxMemoryHooks::InstalledAllocate() { return g_hooks.allocate; }
FbxMemoryHooks::AllocateZeroedFn FbxMemoryHooks::InstalledAllocateZeroed() { return g_hooks.allocateZeroed; }
FbxMemoryHooks::ReallocateFn FbxMemoryHooks::InstalledReallocate() { return g_hooks.reallocate; }
FbxMemoryHooks::ReleaseFn FbxMemoryHooks::InstalledRelease() { return g_hooks.release; }

FbxMemoryHooks::AllocateFn FbxMemoryHooks::DefaultAllocate() { return &CallMalloc; }
FbxMemoryHooks::AllocateZeroedFn FbxMemoryHooks::DefaultAllocateZeroed() { return &CallCalloc; }
FbxMemoryHooks::ReallocateFn FbxMemoryHooks::DefaultReallocate() { return &CallRealloc; }
FbxMemoryHooks::ReleaseFn FbxMemoryHooks::DefaultRelease() { return &CallFree; }

}  // namespace rezida
