#include "Args.h"
#include "Commands.h"
#include "analysis/CurveComputation.h"

namespace velm::cli {

namespace {

void WriteCurve(JsonWriter& j, const char* key, const TAberrationCurve& c) {
    j.Key(key);
    WriteNumbers(j, &c[1], CurveSamples);
}

}  // namespace

std::string RunCurves(const std::vector<std::string>& argv) {
    const Args args(argv, {"--angle"}, {"--json"});
    const std::string file = args.OneFile("curves");
    const Real maxAngle = FieldAngleOption(args, 0);
    TOptSystem& sys = LoadTracedSystem(file);

    TCurveTables t;
    ComputeSphericalAberrationTab(sys, t);
    ComputeAstigmatismTab(sys, t, maxAngle);
    ComputeDistortionTab(sys, t, maxAngle);
    ComputeLateralColourTab(sys, t, maxAngle);

    if (args.Json()) {
        JsonWriter j;
        j.BeginObject();
        j.Field("MaxAngle", maxAngle);
        j.Key("SACurve").BeginObject();
        for (int i = 0; i <= sys.LastLine; ++i) WriteCurve(j, LineLetters[i], t.SACurve[i]);
        j.EndObject();
        WriteCurve(j, "SineCondition", t.SineCondition);
        WriteCurve(j, "TanCurve", t.TanCurve);
        WriteCurve(j, "SagCurve", t.SagCurve);
        WriteCurve(j, "DistCurve", t.DistCurve);
        // Lateral colour of every other line against line d (y_d - y_line).
        j.Key("LatColour").BeginObject();
        for (int i = 1; i <= sys.LastLine; ++i) WriteCurve(j, LineLetters[i], t.LatColour[i]);
        j.EndObject();
        j.EndObject();
        return j.Text();
    }

    const Real d = sys.BeamDiameter != 0 ? sys.BeamDiameter : sys.Surface(1).Diameter;
    std::string out = "Spherical aberration (relative to BackFocus d = " + Num(sys.BackFocus[0]) + ")\n";
    std::vector<std::string> head = {"height"};
    for (int i = 0; i <= sys.LastLine; ++i) head.push_back(std::string("SA ") + LineLetters[i]);
    head.push_back("SineCondition");
    out += Columns(head, 18);
    for (int k = 1; k <= CurveSamples; ++k) {
        std::vector<std::string> row = {Num((k - 1) * d / 2 / 39)};
        for (int i = 0; i <= sys.LastLine; ++i) row.push_back(Num(t.SACurve[i][k]));
        row.push_back(Num(t.SineCondition[k]));
        out += Columns(row, 18);
    }
    out += "\nField curves up to " + Num(maxAngle) + " degrees\n";
    head = {"angle", "TanCurve", "SagCurve", "DistCurve %"};
    for (int i = 1; i <= sys.LastLine; ++i) head.push_back(std::string("LatColour ") + LineLetters[i]);
    out += Columns(head, 18);
    for (int k = 1; k <= CurveSamples; ++k) {
        std::vector<std::string> row = {Num(CurveFieldAngle(maxAngle, k)), Num(t.TanCurve[k]), Num(t.SagCurve[k]),
                                        Num(t.DistCurve[k])};
        for (int i = 1; i <= sys.LastLine; ++i) row.push_back(Num(t.LatColour[i][k]));
        out += Columns(row, 18);
    }
    return out;
}

}  // namespace velm::cli
