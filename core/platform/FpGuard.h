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
