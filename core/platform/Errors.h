#pragma once
#include <stdexcept>
#include <string>

namespace velm {

// Base of every error a command can end with. The message is what the
// message box shows; the program goes on after it.
class VelmError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text that is not a number (or not an integer) where one was expected.
class EConvertError : public VelmError {
public:
    using VelmError::VelmError;
};

// An index or integer value outside its allowed range.
class ERangeError : public VelmError {
public:
    ERangeError() : VelmError("Range check error") {}
    using VelmError::VelmError;
};

// A file could not be opened, read, written or closed, or holds invalid data.
class EInOutError : public VelmError {
public:
    using VelmError::VelmError;
};

// Floating-point faults of optical arithmetic.
class EZeroDivide : public VelmError {
public:
    EZeroDivide() : VelmError("Floating point division by zero") {}
    using VelmError::VelmError;
};

class EInvalidOp : public VelmError {
public:
    EInvalidOp() : VelmError("Invalid floating point operation") {}
    using VelmError::VelmError;
};

class EOverflow : public VelmError {
public:
    EOverflow() : VelmError("Floating point overflow") {}
    using VelmError::VelmError;
};

// Integer overflow in the integer picture arithmetic of the drawings.
class EIntOverflow : public VelmError {
public:
    EIntOverflow() : VelmError("Arithmetic overflow") {}
    using VelmError::VelmError;
};

}  // namespace velm
