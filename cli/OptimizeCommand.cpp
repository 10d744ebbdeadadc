#include "Args.h"
#include "Commands.h"
#include "DesignCycles.h"
#include "design/SpotOptimisation.h"
#include "model/LensDataFile.h"

namespace velm::cli {

// The spot optimisation window's "最適化実行" with its defaults for everything not given.
std::string RunOptimize(const std::vector<std::string>& argv) {
    const Args args(argv, {"-o", "--cycles", "--method", "--angle", "--fix", "--damping", "--aberrations"},
                    {"--json"});
    const std::string output = args.Value("-o");
    TOptSystem& sys = LoadSystem(args.OneFile("optimize"));

    TSpotOptimisation opt;
    const SolveMethod method = ParseMethod(args);
    const int cycles = ParseCycles(args, 1);
    const Real angle = args.Has("--angle") ? ParseNumber(args.Value("--angle"), "--angle") : 0;
    if (angle < 0 || angle >= 90) throw UsageError("--angle: expected degrees from 0 to below 90");
    opt.FieldAngle = static_cast<double>(angle);
    if (args.Has("--damping")) opt.DampingFactor = static_cast<double>(ParseNumber(args.Value("--damping"), "--damping"));
    if (args.Has("--aberrations")) {
        const Real k = ParseNumber(args.Value("--aberrations"), "--aberrations");
        if (k != static_cast<int>(k) || k < 0 || k > TSpotOptimisation::AberrationCount)
            throw UsageError("--aberrations: expected a whole number from 0 to 9");
        opt.UsedAberrations = static_cast<int>(k);
    }
    if (args.Has("--fix")) {
        const std::string list = args.Value("--fix");
        size_t start = 0;
        while (true) {
            const size_t comma = list.find(',', start);
            const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            const Real s = ParseNumber(item, "--fix");
            if (s != static_cast<int>(s) || s < 1 || s > sys.GetSurfaceCount())
                throw UsageError("--fix: '" + item + "' is not a surface of the system (1.." +
                                 std::to_string(sys.GetSurfaceCount()) + ")");
            opt.FixedFlags[static_cast<int>(s)] = true;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }

    CycleMeter meter(angle);
    std::vector<CycleFigures> report;
    report.push_back(meter.Measure(sys, 0));
    opt.SetData(sys);
    TSpotData& spots = meter.Spots();
    const SpotComputation computeSpots = [&] { return ComputeSpots(sys, MergeSystem(), spots); };
    for (int c = 1; c <= cycles; ++c) {
        RunCycle(c, [&] {
            if (!opt.BuildEquations(sys, MergeSystem(), spots, computeSpots))
                throw CommandFailed("the spot diagram needs an object at infinity");
            const auto x = opt.Solve(method);
            if (!x) IndeterminateCycle(c);
            opt.Apply(*x, sys);
            report.push_back(meter.Measure(sys, c));
            opt.WorkSystem->Assign(sys);
        });
    }
    SaveLensDataFile(output, sys);
    return CycleReport("optimize", output, method, angle, report, args.Json());
}

}  // namespace velm::cli
