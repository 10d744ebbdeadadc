#include "Args.h"

#include "platform/Errors.h"
#include "platform/Parse.h"

namespace velm::cli {

Args::Args(const std::vector<std::string>& argv, const std::set<std::string>& valueOptions,
           const std::set<std::string>& flags) {
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a.size() > 1 && a[0] == '-' && a != "-") {
            // A negative number is a value, not an option ("--pupil -2").
            Real dummy;
            if (TryStrToFloat(a, dummy)) {
                all_.push_back({"", a});
                continue;
            }
            if (valueOptions.count(a)) {
                if (i + 1 >= argv.size()) throw UsageError("option " + a + " needs a value");
                all_.push_back({a, argv[++i]});
            } else if (flags.count(a)) {
                all_.push_back({a, ""});
            } else {
                throw UsageError("unknown option " + a);
            }
        } else {
            all_.push_back({"", a});
        }
    }
}

bool Args::Has(const std::string& name) const {
    for (const Argument& a : all_)
        if (a.name == name) return true;
    return false;
}

std::string Args::Value(const std::string& name) const {
    const Argument* found = nullptr;
    for (const Argument& a : all_) {
        if (a.name != name) continue;
        if (found) throw UsageError("option " + name + " given twice");
        found = &a;
    }
    if (!found) throw UsageError("option " + name + " is missing");
    return found->value;
}

std::vector<std::string> Args::Positional() const {
    std::vector<std::string> out;
    for (const Argument& a : all_)
        if (a.name.empty()) out.push_back(a.value);
    return out;
}

std::string Args::OneFile(const std::string& command) const {
    const auto files = Positional();
    if (files.empty()) throw UsageError(command + ": no lens data file given");
    if (files.size() > 1) throw UsageError(command + ": unexpected argument " + files[1]);
    return files[0];
}

Real ParseNumber(const std::string& text, const std::string& what) {
    Real v;
    if (!TryStrToFloat(text, v)) throw UsageError(what + ": '" + text + "' is not a number");
    return v;
}

std::vector<Real> ParseNumbers(const std::string& text, const std::string& what) {
    std::vector<Real> out;
    for (const std::string& part : SplitCommas(text)) out.push_back(ParseNumber(part, what));
    return out;
}

std::vector<Real> ParseNumberList(const std::string& text, size_t count, const std::string& what) {
    std::vector<Real> out = ParseNumbers(text, what);
    if (out.size() != count)
        throw UsageError(what + ": expected " + std::to_string(count) + " numbers separated by commas, got '" + text + "'");
    return out;
}

}  // namespace velm::cli
