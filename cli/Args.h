#pragma once
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Real.h"

namespace velm::cli {

// Bad command-line arguments: the message goes to stderr and the exit status is 1.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One argument as given: an option ("--line" with its value, or a flag) or a plain
// argument (name empty). The order is kept: convert reads a format flag as
// applying to the file name that follows it.
struct Argument {
    std::string name;
    std::string value;
};

// The arguments of one command, checked against the options it knows.
class Args {
public:
    // valueOptions take the next argument as their value; flags stand alone.
    Args(const std::vector<std::string>& argv, const std::set<std::string>& valueOptions,
         const std::set<std::string>& flags);

    bool Has(const std::string& name) const;
    // The value of an option given at most once; UsageError when it is missing.
    std::string Value(const std::string& name) const;
    std::vector<std::string> Positional() const;
    const std::vector<Argument>& All() const { return all_; }
    bool Json() const { return Has("--json"); }

    // The single plain argument (the lens file); UsageError otherwise.
    std::string OneFile(const std::string& command) const;

private:
    std::vector<Argument> all_;
};

// A number given on the command line; `what` names it in the error message.
Real ParseNumber(const std::string& text, const std::string& what);
// "a,b,c": numbers separated by commas, as many as given.
std::vector<Real> ParseNumbers(const std::string& text, const std::string& what);
// "a,b,c": exactly `count` numbers separated by commas.
std::vector<Real> ParseNumberList(const std::string& text, size_t count, const std::string& what);

}  // namespace velm::cli
