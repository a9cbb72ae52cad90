// The process-wide allocation handlers every heap block of the library goes
// through, and small RAII helpers for objects living in such blocks.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace rezida {

// Four replaceable handlers with the C library's contracts: reallocating a
// null block allocates, freeing null does nothing, and a block from any of the
// three allocating handlers may go to reallocate and to free. A slot left null
// falls back to the C library function.
class FbxMemoryHooks {
public:
    using AllocateFn = void* (*)(std::size_t size);
    using AllocateZeroedFn = void* (*)(std::size_t count, std::size_t size);
    using ReallocateFn = void* (*)(void* block, std::size_t size);
    using ReleaseFn = void (*)(void* block);

    static void* Allocate(std::size_t size);
    static void* AllocateZeroed(std::size_t count, std::size_t size);
    static void* Reallocate(void* block, std::size_t size);
    static void Release(void* block);

    // Copies of zero-terminated texts from the allocate handler; null for a
    // null text or a failed allocation.
    static char* DuplicateText(const char* text);
    static char16_t* DuplicateWide(const char16_t* text);

    // The host's configuration interface; nothing inside the library calls it.
    static void InstallAllocate(AllocateFn handler);
    static void InstallAllocateZeroed(AllocateZeroedFn handler);
    static void InstallReallocate(ReallocateFn handler);
    static void InstallRelease(ReleaseFn handler);

    static AllocateFn InstalledAllocate();
    static AllocateZeroedFn InstalledAllocateZeroed();
    static ReallocateFn InstalledReallocate();
    static ReleaseFn InstalledRelease();

    static AllocateFn DefaultAllocate();
    static AllocateZeroedFn DefaultAllocateZeroed();
    static ReallocateFn DefaultReallocate();
    static ReleaseFn DefaultRelease();

    // Forwarders to the C library with the handler signatures.
    static void* CallMalloc(std::size_t size);
    static void* CallCalloc(std::size_t count, std::size_t size);
    static void* CallRealloc(void* block, std::size_t size);
    static void CallFree(void* block);
};

// Constructs a T in a block from the hooks; null when the block cannot be had.
// A constructor that throws gives its block back before the exception leaves.
template <typename T, typename... Args>
T* FbxNew(Args&&... args) {
    void* block = FbxMemoryHooks::Allocate(sizeof(T));
    if (block == nullptr) return nullptr;
    if constexpr (std::is_nothrow_constructible_v<T, Args&&...>) {
        return ::new (block) T(std::forward<Args>(args)...);
    } else {
        try {
            return ::new (block) T(std::forward<Args>(args)...);
        } catch (...) {
            FbxMemoryHooks::Release(block);
            throw;
        }
    }
}

// Destroys an object made by FbxNew and returns its block to the hooks.
template <typename T>
void FbxDelete(T* object) {
    if (object == nullptr) return;
    object->~T();
    FbxMemoryHooks::Release(const_cast<std::remove_cv_t<T>*>(object));
}

// Deleter for owning smart pointers over FbxNew'd objects.
struct FbxDeleter {
    template <typename T>
    void operator()(T* object) const { FbxDelete(object); }
};

// Deleter for raw blocks handed out by the hooks (texts, buffers).
struct FbxBlockDeleter {
    void operator()(void* block) const { FbxMemoryHooks::Release(block); }
};

// Standard-library allocator over the hooks, so that std containers used
// inside the library allocate through the same handlers as everything else.
template <typename T>
struct FbxHookAllocator {
    using value_type = T;
    FbxHookAllocator() noexcept = default;
    template <typename U>
    FbxHookAllocator(const FbxHookAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        void* block = FbxMemoryHooks::Allocate(n * sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { FbxMemoryHooks::Release(block); }

    template <typename U>
    bool operator==(const FbxHookAllocator<U>&) const noexcept { return true; }
};

}  // namespace rezida
