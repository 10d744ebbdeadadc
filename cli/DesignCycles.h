#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Args.h"
#include "Commands.h"
#include "analysis/SpotDiagram.h"
#include "design/LeastSquaresCorrection.h"
#include "model/OptSystem.h"
#include "platform/Errors.h"

namespace velm::cli {

// What the optimize and correct commands print after every cycle.
struct CycleFigures {
    int cycle = 0;         // 0: the system as read
    Real rmsRadius = 0;    // RMS spot radius, fields 1..3, every line, about the chief ray of line d
    Real focalLength = 0;  // FocalLength[0]
};

// Measures the system as the reports show it: a full paraxial trace (the image plane goes
// to the paraxial focus, as after every applied step in the windows), then the 9 x 9
// spot grid at the field angle.
class CycleMeter {
public:
    explicit CycleMeter(Real spotAngle);
    CycleFigures Measure(TOptSystem& sys, int cycle);
    TSpotData& Spots() { return *spots_; }

private:
    std::unique_ptr<TSpotData> spots_;
};

// A cycle whose solve was indeterminate ends the command; nothing is written.
[[noreturn]] void IndeterminateCycle(int cycle);

// Runs one cycle; a computation fault in it (a step that sent the system where rays or
// curves overflow) ends the command with the cycle's number, and nothing is written.
template <class F>
void RunCycle(int cycle, F&& step) {
    try {
        step();
    } catch (const VelmError& e) {
        throw CommandFailed("cycle " + std::to_string(cycle) + ": " + e.what() + " (nothing was written)");
    }
}

// "--method normal|qr".
SolveMethod ParseMethod(const Args& args);
// "--cycles N", 1..100.
int ParseCycles(const Args& args, int fallback);

// The readable table or the JSON object of a run.
std::string CycleReport(const std::string& command, const std::string& output, SolveMethod method, Real angle,
                        const std::vector<CycleFigures>& cycles, bool json);

}  // namespace velm::cli
