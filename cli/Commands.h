#pragma once
#include <string>
#include <vector>

#include "Json.h"
#include "model/OptSystem.h"
#include "trace/Paraxial.h"

namespace velm::cli {

// A command: its name, one line of help, its usage, and its entry point, which
// returns the text for stdout (printed only when the whole command succeeded).
struct Command {
    const char* name;
    const char* summary;
    const char* usage;
    std::string (*run)(const std::vector<std::string>& args);
};

std::string RunInfo(const std::vector<std::string>& args);
std::string RunConvert(const std::vector<std::string>& args);
std::string RunParaxial(const std::vector<std::string>& args);
std::string RunSeidel(const std::vector<std::string>& args);
std::string RunTrace(const std::vector<std::string>& args);
std::string RunOptimize(const std::vector<std::string>& args);
std::string RunCorrect(const std::vector<std::string>& args);

// A computation ended with a message of the program (a failed trace, ...).
class CommandFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Messages that computations show go to a log; a command that fails reports the last one.
void InstallMessageLog();
std::string LastMessage();

// Reads a lens data file into CurrentSystem (the whole file or nothing).
TOptSystem& LoadSystem(const std::string& path);

// The paraxial window's full trace: ComputeParaxial with MergeSystem as scratch, the
// display ray, ImageDistance := BackFocus[0]. CommandFailed with the trace's message.
void FullParaxialTrace(TOptSystem& sys, TParAxialRay& displayRay);
// Its non-coaxial button: NonCoaxialParaxial, then ImageDistance := BackFocus[0].
void NonCoaxialParaxialTrace(TOptSystem& sys);

// F-number as the paraxial summary computes it (0 for a finite object).
Real SummaryFNumber(const TOptSystem& sys);

// Letter of a line index ("d", "C", ...) and the inverse (-1 if unknown).
std::string LineLetter(int line);
int LineFromLetter(const std::string& letter);

// Number text of the readable tables: general format, 12 digits; "-" for a missing value.
std::string Num(Real v);
// Left-aligned columns of a readable table.
std::string Columns(const std::vector<std::string>& cells, size_t width = 22);

}  // namespace velm::cli
