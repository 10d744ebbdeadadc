#include "DesignCycles.h"

#include "Commands.h"
#include "design/SpotOptimisation.h"
#include "platform/Format.h"

namespace velm::cli {

CycleMeter::CycleMeter(Real spotAngle) : spots_(std::make_unique<TSpotData>()) {
    spots_->SpotAngle = spotAngle;
    spots_->GridSide = TSpotOptimisation::GridSide;
}

CycleFigures CycleMeter::Measure(TOptSystem& sys, int cycle) {
    TParAxialRay displayRay;
    FullParaxialTrace(sys, displayRay);
    spots_->GridSide = TSpotOptimisation::GridSide;
    if (!ComputeSpots(sys, MergeSystem(), *spots_))
        throw CommandFailed("the spot diagram needs an object at infinity");
    CycleFigures f;
    f.cycle = cycle;
    f.rmsRadius = SpotRmsRadius(*spots_, sys.LastLine);
    f.focalLength = sys.FocalLength[0];
    return f;
}

void IndeterminateCycle(int cycle) {
    throw CommandFailed("cycle " + std::to_string(cycle) + ": " + LastMessage() +
                        " (the equations have no unique solution: a surface of curvature 0 has nothing to vary;"
                        " nothing was written)");
}

SolveMethod ParseMethod(const Args& args) {
    if (!args.Has("--method")) return SolveMethod::NormalEquations;
    const std::string m = args.Value("--method");
    if (m == "normal") return SolveMethod::NormalEquations;
    if (m == "qr") return SolveMethod::QR;
    throw UsageError("--method: expected dls, normal or qr, got '" + m + "'");
}

int ParseCycles(const Args& args, int fallback) {
    if (!args.Has("--cycles")) return fallback;
    const Real v = ParseNumber(args.Value("--cycles"), "--cycles");
    if (v != static_cast<int>(v) || v < 1 || v > 100) throw UsageError("--cycles: expected a whole number from 1 to 100");
    return static_cast<int>(v);
}

std::string CycleReport(const std::string& command, const std::string& output, SolveMethod method, Real angle,
                        const std::vector<CycleFigures>& cycles, bool json) {
    const char* methodName = method == SolveMethod::NormalEquations ? "normal" : "qr";
    if (json) {
        JsonWriter j;
        j.BeginObject();
        j.StringField("command", command).StringField("output", output).StringField("method", methodName);
        j.Field("angle", angle);
        j.Key("cycles").BeginArray();
        for (const CycleFigures& f : cycles) {
            j.BeginObject().IntField("cycle", f.cycle);
            j.Field("rmsSpotRadius", f.rmsRadius).Field("focalLength", f.focalLength);
            j.EndObject();
        }
        j.EndArray();
        j.EndObject();
        return j.Text();
    }
    std::string out = command + " (" + methodName + ", angle " + Num(angle) + "), wrote " + output + "\n";
    out += Columns({"cycle", "rmsSpotRadius", "focalLength"}, 20);
    for (const CycleFigures& f : cycles)
        out += Columns({std::to_string(f.cycle), Num(f.rmsRadius), Num(f.focalLength)}, 20);
    return out;
}

}  // namespace velm::cli
