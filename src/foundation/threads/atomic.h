// FbxAtomic: the complete set of sequentially consistent operations on an
// aligned 64-bit word. A word used through these functions by more than one
// thread must be touched only through them.
#pragma once

#include <cstdint>

#include "platform/atomic.h"

namespace rezida {

class FbxAtomic {
public:
    static std::int64_t Load(std::int64_t& word) { return platform::AtomicLoad(&word); }
    static void Store(std::int64_t& word, std::int64_t value) {
        platform::AtomicStore(&word, value);
    }

    // Exchanges with 1; returns the old value.
    static std::int64_t TestAndSet(std::int64_t& word) {
        return platform::AtomicExchange(&word, 1);
    }
    static std::int64_t Exchange(std::int64_t& word, std::int64_t value) {
        return platform::AtomicExchange(&word, value);
    }
    // True when the word held expected and now holds desired.
    static bool CompareExchange(std::int64_t& word, std::int64_t expected, std::int64_t desired) {
        return platform::AtomicCompareExchange(&word, desired, expected) == expected;
    }

    // Fetch-then-operate: the old value.
    static std::int64_t FetchIncrement(std::int64_t& word) { return FetchAdd(word, 1); }
    static std::int64_t FetchDecrement(std::int64_t& word) { return FetchAdd(word, -1); }
    static std::int64_t FetchAdd(std::int64_t& word, std::int64_t n) {
        return platform::AtomicExchangeAdd(&word, n);
    }
    static std::int64_t FetchSubtract(std::int64_t& word, std::int64_t n) {
        return platform::AtomicExchangeAdd(&word, negate(n));
    }
    static std::int64_t FetchOr(std::int64_t& word, std::int64_t n) {
        return update(word, [n](std::int64_t old) { return old | n; });
    }
    static std::int64_t FetchAnd(std::int64_t& word, std::int64_t n) {
        return update(word, [n](std::int64_t old) { return old & n; });
    }
    static std::int64_t FetchXor(std::int64_t& word, std::int64_t n) {
        return update(word, [n](std::int64_t old) { return old ^ n; });
    }
    static std::int64_t FetchNand(std::int64_t& word, std::int64_t n) {
        return update(word, [n](std::int64_t old) { return ~(old & n); });
    }

    // Operate-then-fetch: the new value.
    static std::int64_t IncrementFetch(std::int64_t& word) { return AddFetch(word, 1); }
    static std::int64_t DecrementFetch(std::int64_t& word) { return AddFetch(word, -1); }
    static std::int64_t AddFetch(std::int64_t& word, std::int64_t n) {
        return sum(FetchAdd(word, n), n);
    }
    static std::int64_t SubtractFetch(std::int64_t& word, std::int64_t n) {
        return sum(FetchSubtract(word, n), negate(n));
    }
    static std::int64_t OrFetch(std::int64_t& word, std::int64_t n) { return FetchOr(word, n) | n; }
    static std::int64_t AndFetch(std::int64_t& word, std::int64_t n) {
        return FetchAnd(word, n) & n;
    }
    static std::int64_t XorFetch(std::int64_t& word, std::int64_t n) {
        return FetchXor(word, n) ^ n;
    }
    static std::int64_t NandFetch(std::int64_t& word, std::int64_t n) {
        return ~(FetchNand(word, n) & n);
    }

    // Plain forms; the ones with a result always report true.
    static void Increment(std::int64_t& word) { platform::AtomicIncrement(&word); }
    static void Decrement(std::int64_t& word) { platform::AtomicDecrement(&word); }
    static bool Add(std::int64_t& word, std::int64_t n) {
        FetchAdd(word, n);
        return true;
    }
    static bool Subtract(std::int64_t& word, std::int64_t n) {
        FetchSubtract(word, n);
        return true;
    }
    static bool And(std::int64_t& word, std::int64_t n) {
        FetchAnd(word, n);
        return true;
    }
    static bool Or(std::int64_t& word, std::int64_t n) {
        FetchOr(word, n);
        return true;
    }
    static bool Xor(std::int64_t& word, std::int64_t n) {
        FetchXor(word, n);
        return true;
    }
    static bool Nand(std::int64_t& word, std::int64_t n) {
        FetchNand(word, n);
        return true;
    }

private:
    // Arithmetic wraps in two's complement, as the word itself does.
    static std::int64_t negate(std::int64_t n) {
        return static_cast<std::int64_t>(0u - static_cast<std::uint64_t>(n));
    }
    static std::int64_t sum(std::int64_t a, std::int64_t b) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) +
                                         static_cast<std::uint64_t>(b));
    }
    // Compare-exchange loop: applies op to the value the word holds until no
    // other thread changed it in between; returns the value op was applied to.
    template <typename Op>
    static std::int64_t update(std::int64_t& word, Op op) {
        std::int64_t old = Load(word);
        for (;;) {
            const std::int64_t seen = platform::AtomicCompareExchange(&word, op(old), old);
            if (seen == old) return old;
            old = seen;
        }
    }
};

}  // namespace rezida
