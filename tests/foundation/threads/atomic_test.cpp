/*
 * Checks atomic operations on 64-bit words, first one at a time against a table of expected values
 * and then under contention. The table calls its operations through one signature and compares
 * both the returned value and the word left behind, so an operation that returns the old value
 * can't pass for one that returns the new. The second test runs one body on four threads at once
 * and looks at the final words, where a lost update would show as a wrong total or bit.
 */
#include "foundation/threads/atomic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "concurrent.h"

namespace rezida {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(FbxAtomic, EveryOperationGivesItsResultAndLeavesItsValue) {
    // Operations with another signature are wrapped in lambdas that ignore n or convert the
    // result.
    struct Case {
        const char* name;
        std::int64_t (*operation)(std::int64_t& word, std::int64_t n);
        std::int64_t before;
        std::int64_t n;
        std::int64_t result;
        std::int64_t after;
    };
    using A = FbxAtomic;
    // Arithmetic wraps at the ends of the range: FetchIncrement on kMax returns kMax and leaves
    // kMin. NAND inverts the AND, so 0b1100 and 0b1010 share 0b1000 and the word becomes ~8, which
    // is -9. The rows from Add to Nand expect 1 as the result whatever the new value: 6 and 3
    // under Xor leave 5 but return 1.
    const Case cases[] = {
        {"TestAndSet", [](std::int64_t& w, std::int64_t) { return A::TestAndSet(w); }, 0, 0, 0, 1},
        {"TestAndSet held", [](std::int64_t& w, std::int64_t) { return A::TestAndSet(w); }, 1, 0, 1,
         1},
        {"Exchange", &A::Exchange, 7, -3, 7, -3},
        {"FetchIncrement", [](std::int64_t& w, std::int64_t) { return A::FetchIncrement(w); }, kMax,
         0, kMax, kMin},
        {"FetchDecrement", [](std::int64_t& w, std::int64_t) { return A::FetchDecrement(w); }, kMin,
         0, kMin, kMax},
        {"FetchAdd", &A::FetchAdd, 40, 2, 40, 42},
        {"FetchSubtract", &A::FetchSubtract, 40, 2, 40, 38},
        {"FetchSubtract min", &A::FetchSubtract, 0, kMin, 0, kMin},
        {"FetchOr", &A::FetchOr, 0b1100, 0b1010, 0b1100, 0b1110},
        {"FetchAnd", &A::FetchAnd, 0b1100, 0b1010, 0b1100, 0b1000},
        {"FetchXor", &A::FetchXor, 0b1100, 0b1010, 0b1100, 0b0110},
        {"FetchNand", &A::FetchNand, 0b1100, 0b1010, 0b1100, ~std::int64_t{0b1000}},
        {"IncrementFetch", [](std::int64_t& w, std::int64_t) { return A::IncrementFetch(w); }, kMax,
         0, kMin, kMin},
        {"DecrementFetch", [](std::int64_t& w, std::int64_t) { return A::DecrementFetch(w); }, 5, 0,
         4, 4},
        {"AddFetch", &A::AddFetch, kMax, 1, kMin, kMin},
        {"SubtractFetch", &A::SubtractFetch, kMin, 1, kMax, kMax},
        {"OrFetch", &A::OrFetch, 0b1100, 0b1010, 0b1110, 0b1110},
        {"AndFetch", &A::AndFetch, 0b1100, 0b1010, 0b1000, 0b1000},
        {"XorFetch", &A::XorFetch, 0b1100, 0b1010, 0b0110, 0b0110},
        {"NandFetch", &A::NandFetch, 0b1100, 0b1010, ~std::int64_t{0b1000}, ~std::int64_t{0b1000}},
        {"Add", [](std::int64_t& w, std::int64_t n) -> std::int64_t { return A::Add(w, n); }, 1, 2,
         1, 3},
        {"Subtract",
         [](std::int64_t& w, std::int64_t n) -> std::int64_t { return A::Subtract(w, n); }, 1, 2, 1,
         -1},
        {"And", [](std::int64_t& w, std::int64_t n) -> std::int64_t { return A::And(w, n); }, 6, 3,
         1, 2},
        {"Or", [](std::int64_t& w, std::int64_t n) -> std::int64_t { return A::Or(w, n); }, 6, 3, 1,
         7},
        {"Xor", [](std::int64_t& w, std::int64_t n) -> std::int64_t { return A::Xor(w, n); }, 6, 3,
         1, 5},
        {"Nand", [](std::int64_t& w, std::int64_t n) -> std::int64_t { return A::Nand(w, n); }, 6,
         3, 1, ~std::int64_t{2}},
    };
    for (const Case& c : cases) {
        alignas(8) std::int64_t word = c.before;
        EXPECT_EQ(c.operation(word, c.n), c.result) << c.name;
        EXPECT_EQ(word, c.after) << c.name;
    }

    alignas(8) std::int64_t word = 3;
    FbxAtomic::Increment(word);
    FbxAtomic::Increment(word);
    FbxAtomic::Decrement(word);
    EXPECT_EQ(word, 4);
    // The word holds 4, not the expected 3, so nothing is stored; with 4 expected, 9 goes in.
    EXPECT_FALSE(FbxAtomic::CompareExchange(word, 3, 9));
    EXPECT_EQ(word, 4);
    EXPECT_TRUE(FbxAtomic::CompareExchange(word, 4, 9));
    EXPECT_EQ(word, 9);
}

TEST(FbxAtomic, CompareExchangeLoopsLoseNoUpdateUnderContention) {
    constexpr int kRounds = 20000;
    alignas(8) std::int64_t counter = 0;
    alignas(8) std::int64_t bits = 0;
    alignas(8) std::int64_t toggles = 0;
    alignas(8) std::int64_t nextBit = 0;
    auto body = [&] {
        // The old values 0 to 3 give the four threads the separate bits 1, 2, 4 and 8.
        const std::int64_t mine = std::int64_t{1} << FbxAtomic::FetchIncrement(nextBit);
        for (int i = 0; i < kRounds; ++i) {
            // One round adds 1 + 3 - 2 = 2, hence 2 * 4 * 20000 = 160000 at the end.
            FbxAtomic::Increment(counter);
            FbxAtomic::AddFetch(counter, 3);
            FbxAtomic::FetchSubtract(counter, 2);
            FbxAtomic::Or(bits, mine);
            // Clears only this thread's bit; a stale write here would wipe or revive the bit of
            // another thread.
            FbxAtomic::FetchAnd(bits, ~mine);
            FbxAtomic::XorFetch(toggles, mine);
        }
        FbxAtomic::OrFetch(bits, mine);
    };
    testing::RunConcurrently(body);
    EXPECT_EQ(counter, 2 * 4 * kRounds);
    EXPECT_EQ(bits, 0b1111);
    EXPECT_EQ(toggles, 0);  // every thread flipped its bit an even number of times
}

}  // namespace
}  // namespace rezida
