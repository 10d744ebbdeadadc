#pragma once
#include <stdexcept>

namespace duomir {

// Every failure of a calculation; its message is what the user sees.
class CalcError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text typed into a box is not a number.
class ConvertError : public CalcError {
public:
    using CalcError::CalcError;
};

class ZeroDivideError : public CalcError {
public:
    ZeroDivideError() : CalcError("Floating point division by zero") {}
};

// A result too large for the 64-bit fields the values are kept in.
class OverflowError : public CalcError {
public:
    OverflowError() : CalcError("Floating point overflow") {}
};

}  // namespace duomir
