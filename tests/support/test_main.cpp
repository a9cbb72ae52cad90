// Shared main of every test program: installs the counting memory hooks and
// fails the run when any test ends with blocks still alive.
#include <cstdio>

#include <gtest/gtest.h>

#include "support/counting_hooks.h"

namespace {

class LeakCheck : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& info) override {
        using rezida::testing::CountingHooks;
        CountingHooks::FailAllocationAfter(-1);
        const std::size_t live = CountingHooks::LiveBlocks();
        if (live != 0) {
            std::fprintf(stderr, "[  LEAKED  ] %s.%s: %zu block(s) still allocated\n",
                         info.test_suite_name(), info.name(), live);
            leaked_ = true;
            CountingHooks::ForgetLiveBlocks();
        }
    }
    bool leaked() const { return leaked_; }

private:
    bool leaked_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    rezida::testing::CountingHooks::Install();
    ::testing::InitGoogleTest(&argc, argv);
    auto* check = new LeakCheck;  // owned by the listener list
    ::testing::UnitTest::GetInstance()->listeners().Append(check);
    const int result = RUN_ALL_TESTS();
    if (check->leaked()) {
        std::fprintf(stderr, "Some tests leaked memory blocks.\n");
        return 1;
    }
    return result;
}
