#include "Args.h"
#include "Commands.h"
#include "DampedRun.h"
#include "DesignCycles.h"
#include "design/DlsPresets.h"
#include "model/LensDataFile.h"

namespace velm::cli {

// The correction window's "繰返し": build the change table, solve, rewrite, with the
// window's default step, weights, flags and damping; or its damped least-squares method
// on the fourteen targets with the default weights.
std::string RunCorrect(const std::vector<std::string>& argv) {
    const Args args(argv, {"-o", "--cycles", "--method", "--angle"}, {"--json"});
    const std::string output = args.Value("-o");
    TOptSystem& sys = LoadSystem(args.OneFile("correct"));

    TLeastSquaresCorrection lsm;
    const Real angle = args.Has("--angle") ? ParseNumber(args.Value("--angle"), "--angle") : lsm.FieldAngle;
    if (angle < 0 || angle >= 90) throw UsageError("--angle: expected degrees from 0 to below 90");
    if (ChoosesDls(args, false)) {
        std::array<double, TLeastSquaresCorrection::TargetTotal> weights;
        for (int t = 0; t < TLeastSquaresCorrection::TargetTotal; ++t)
            weights[t] = lsm.Weights[TLeastSquaresCorrection::FirstTargetColumn + t];
        const TDlsSettings settings =
            CorrectionMeritSettings(sys, angle, weights, 0, 0, {}, ParseCycles(args, 10));
        return RunDampedLeastSquares("correct", output, sys, settings, args.Json());
    }
    const SolveMethod method = ParseMethod(args);
    const int cycles = ParseCycles(args, 10);
    lsm.FieldAngle = angle;

    CycleMeter meter(angle);
    std::vector<CycleFigures> report;
    report.push_back(meter.Measure(sys, 0));
    for (int c = 1; c <= cycles; ++c) {
        RunCycle(c, [&] {
            if (!lsm.Cycle(method, sys, MergeSystem())) IndeterminateCycle(c);
            report.push_back(meter.Measure(sys, c));
        });
    }
    SaveLensDataFile(output, sys);
    return CycleReport("correct", output, method, angle, report, args.Json());
}

}  // namespace velm::cli
