#pragma once
#include <cfenv>
#include <type_traits>

namespace velm {

// Floating-point fault guard. Optical arithmetic runs in long double with the
// hardware's silent NaN/infinity results; a command brackets its computation with
// this guard so that a division by zero, an invalid operation or an overflow ends
// the command with EZeroDivide, EInvalidOp or EOverflow instead of reaching a
// grid or a file. Underflow and inexact results pass silently.
class FpGuard {
public:
    FpGuard();   // clears the fault flags
    ~FpGuard();  // restores the flags that were raised before the guard
    // Throws the error of the first fault raised since construction (or the last Check).
    void Check();

private:
    int saved_;                 // fault flags raised before the guard
    std::fexcept_t savedState_;  // their saved state, restored without trapping
};

// Keeps the floating-point status flags as they were across code that is not part of
// the computation of a command: a dialog of the toolkit with its event loop (its own
// code raises the invalid flag while the command waits), or a picture that swallows
// its errors. Whatever the code inside raises is forgotten when the scope ends.
class FpFlagScope {
public:
    FpFlagScope();
    ~FpFlagScope();
    FpFlagScope(const FpFlagScope&) = delete;
    FpFlagScope& operator=(const FpFlagScope&) = delete;

private:
    std::fexcept_t saved_;
};

// Runs f for a picture that stays as far as it was drawn when the drawing fails: every
// error f throws and every floating-point fault it raises is swallowed, and the flags
// are left as they were. Returns false when f failed.
template <class F>
bool SwallowFaults(F&& f) {
    FpFlagScope keep;
    try {
        FpGuard guard;
        f();
        guard.Check();
        return true;
    } catch (...) {
        return false;
    }
}

// Runs f inside a guard and checks it afterwards.
template <class F>
auto Guarded(F&& f) {
    FpGuard guard;
    if constexpr (std::is_void_v<decltype(f())>) {
        f();
        guard.Check();
    } else {
        auto r = f();
        // The compiler may otherwise move a computation whose result lives only in
        // registers past the flag test.
        asm volatile("" : : "r"(&r) : "memory");
        guard.Check();
        return r;
    }
}

}  // namespace velm
