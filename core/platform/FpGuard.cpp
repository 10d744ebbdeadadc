#include "platform/FpGuard.h"

#include <cfenv>

#include "platform/Errors.h"

namespace velm {
namespace {
// The faults that end a command; underflow and inexact results pass.
constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
}  // namespace

FpGuard::FpGuard() : saved_(std::fetestexcept(kFaults)), savedState_() {
    std::fegetexceptflag(&savedState_, kFaults);
    std::feclearexcept(kFaults);
}

FpGuard::~FpGuard() {
    // Set the earlier flags again, leaving any raised since in place; this only
    // writes status bits and never traps.
    if (saved_ != 0) std::fesetexceptflag(&savedState_, saved_);
}

void FpGuard::Check() {
    const int raised = std::fetestexcept(kFaults);
    if (raised == 0) return;
    std::feclearexcept(kFaults);
    if (raised & FE_INVALID) throw EInvalidOp();
    if (raised & FE_DIVBYZERO) throw EZeroDivide();
    throw EOverflow();
}

FpFlagScope::FpFlagScope() : saved_() { std::fegetexceptflag(&saved_, FE_ALL_EXCEPT); }

FpFlagScope::~FpFlagScope() { std::fesetexceptflag(&saved_, FE_ALL_EXCEPT); }

}  // namespace velm
