#include "Args.h"
#include "Commands.h"
#include "DampedRun.h"
#include "DesignCycles.h"
#include "design/DlsPresets.h"
#include "design/SpotOptimisation.h"
#include "model/LensDataFile.h"

namespace velm::cli {

namespace {

// "--fields 0,0.7,1": fractions of the field angle, 0 to 1.
std::vector<Real> ParseFieldFractions(const std::string& text) {
    std::vector<Real> fractions;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const Real f = ParseNumber(item, "--fields");
        if (f < 0 || f > 1) throw UsageError("--fields: expected fractions of the field angle from 0 to 1");
        fractions.push_back(f);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fractions;
}

Real PositiveOption(const Args& args, const char* name) {
    if (!args.Has(name)) return 0;
    const Real v = ParseNumber(args.Value(name), name);
    if (!(v > 0)) throw UsageError(std::string(name) + ": expected a length above 0");
    return v;
}

// The damped least-squares optimiser with the spot optimisation window's defaults.
std::string RunDampedOptimize(const Args& args, TOptSystem& sys, const std::string& output, Real angle) {
    for (const char* option : {"--damping", "--aberrations"})
        if (args.Has(option)) throw UsageError(std::string(option) + ": only with --method normal or qr");
    TDlsSpotOptions o;
    o.FieldAngle = angle;
    o.Fixed = ParseFixedSurfaces(args, sys);
    o.Cycles = ParseCycles(args, 20);
    if (args.Has("--vary")) {
        const std::string list = args.Value("--vary") + ",";
        size_t start = 0;
        for (size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1) {
            const std::string kind = list.substr(start, comma - start);
            if (kind == "thickness")
                o.VaryThickness = true;
            else if (kind == "conic")
                o.VaryConic = true;
            else if (kind != "curvature")
                throw UsageError("--vary: expected curvature, thickness or conic, got '" + kind + "'");
        }
    }
    if (args.Has("--fields")) o.FieldFractions = ParseFieldFractions(args.Value("--fields"));
    if (args.Has("--focal")) {
        o.FocalLength = ParseNumber(args.Value("--focal"), "--focal");
        if (o.FocalLength == 0) throw UsageError("--focal: expected a focal length other than 0");
    }
    o.MinThickness = PositiveOption(args, "--min-thickness");
    o.MinBackFocus = PositiveOption(args, "--min-back-focus");
    o.LastSpaceToFocus = args.Has("--focus-last-space");
    return RunDampedLeastSquares("optimize", output, sys, SpotMeritSettings(sys, o), args.Json());
}

}  // namespace

// The spot optimisation window's "最適化実行" with its defaults for everything not given:
// by default its damped least-squares method, or the two methods of the change per cycle.
std::string RunOptimize(const std::vector<std::string>& argv) {
    const Args args(argv,
                    {"-o", "--cycles", "--method", "--angle", "--fix", "--damping", "--aberrations", "--vary",
                     "--fields", "--focal", "--min-thickness", "--min-back-focus"},
                    {"--json", "--focus-last-space"});
    const std::string output = args.Value("-o");
    TOptSystem& sys = LoadSystem(args.OneFile("optimize"));
    const Real angle = args.Has("--angle") ? ParseNumber(args.Value("--angle"), "--angle") : 0;
    if (angle < 0 || angle >= 90) throw UsageError("--angle: expected degrees from 0 to below 90");
    if (ChoosesDls(args, true)) return RunDampedOptimize(args, sys, output, angle);
    for (const char* option : {"--vary", "--fields", "--focal", "--min-thickness", "--min-back-focus", "--focus-last-space"})
        if (args.Has(option)) throw UsageError(std::string(option) + ": only with --method dls");

    TSpotOptimisation opt;
    const SolveMethod method = ParseMethod(args);
    const int cycles = ParseCycles(args, 1);
    opt.FieldAngle = static_cast<double>(angle);
    if (args.Has("--damping")) opt.DampingFactor = static_cast<double>(ParseNumber(args.Value("--damping"), "--damping"));
    if (args.Has("--aberrations")) {
        const Real k = ParseNumber(args.Value("--aberrations"), "--aberrations");
        if (k != static_cast<int>(k) || k < 0 || k > TSpotOptimisation::AberrationCount)
            throw UsageError("--aberrations: expected a whole number from 0 to 9");
        opt.UsedAberrations = static_cast<int>(k);
    }
    const std::vector<bool> fixed = ParseFixedSurfaces(args, sys);
    for (int i = 1; i <= sys.GetSurfaceCount(); ++i) opt.FixedFlags[i] = fixed[i];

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
