#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/FpGuard.h"
#include "platform/Messages.h"

using namespace velm;

namespace {

volatile long double zero = 0.0L, one = 1.0L, minusOne = -1.0L, huge = 1e4000L, tiny = 1e-4000L;

TEST(FpGuard, FaultsBecomeErrors) {
    {
        FpGuard guard;
        volatile long double r = one / zero;
        (void)r;
        EXPECT_THROW(guard.Check(), EZeroDivide);
        EXPECT_NO_THROW(guard.Check()) << "Check clears the fault it reported";
    }
    {
        FpGuard guard;
        volatile long double r = std::sqrt(minusOne);
        (void)r;
        EXPECT_THROW(guard.Check(), EInvalidOp);
    }
    {
        FpGuard guard;
        volatile long double r = huge * huge;
        (void)r;
        EXPECT_THROW(guard.Check(), EOverflow);
    }
    {
        FpGuard guard;
        volatile long double r = zero / zero;  // invalid outranks the others
        r = one / zero;
        (void)r;
        EXPECT_THROW(guard.Check(), EInvalidOp);
    }
}

TEST(FpGuard, UnderflowAndInexactPass) {
    FpGuard guard;
    volatile long double r = tiny * tiny;
    r = one / 3.0L;
    (void)r;
    volatile double d = static_cast<double>(r * 1e-300L) * 1e-300;
    (void)d;
    EXPECT_NO_THROW(guard.Check());
}

TEST(FpGuard, RestoresEarlierFlags) {
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile long double r = one / zero;
    (void)r;
    {
        FpGuard guard;
        EXPECT_NO_THROW(guard.Check()) << "a fault from before the guard is not its own";
    }
    EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
    std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(FpGuard, GuardedRunsAndChecks) {
    EXPECT_EQ(Guarded([] { return static_cast<long double>(one + one); }), 2.0L);
    EXPECT_THROW(Guarded([] { volatile long double r = one / zero; (void)r; }), EZeroDivide);
    try {
        Guarded([] { return static_cast<long double>(huge * huge); });
        ADD_FAILURE();
    } catch (const VelmError& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
}

TEST(Messages, SinkCollectsAndDefaultPrints) {
    std::vector<std::string> seen;
    SetMessageSink([&](const std::string& text) { seen.push_back(text); });
    ShowMessage("不定です。");
    SetMessageSink(nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"不定です。"});

    testing::internal::CaptureStderr();
    ShowMessage("近軸追跡が出来ませんでした。");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "近軸追跡が出来ませんでした。\n");
}

}  // namespace
