#pragma once
#include <cstdint>

namespace velm {

// Sets a system option for the length of a computation and restores it when the
// computation ends, also by an exception: the options belong to the user's system and
// must not stay switched by a failed command.
class OptionScope {
public:
    OptionScope(uint8_t& option, uint8_t value) : option_(option), saved_(option) { option_ = value; }
    ~OptionScope() { option_ = saved_; }
    OptionScope(const OptionScope&) = delete;
    OptionScope& operator=(const OptionScope&) = delete;

private:
    uint8_t& option_;
    uint8_t saved_;
};

}  // namespace velm
