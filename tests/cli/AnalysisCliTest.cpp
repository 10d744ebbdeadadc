// velm-cli curves, fans and spot: every sample is the ray that `velm-cli trace` traces
// from the same start, with the same numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "CliRunner.h"
#include "model/LensDataFile.h"
#include "model/OptSystem.h"

using namespace velm::clitest;

namespace {

std::string Text(long double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.21Lg", v);
    return buf;
}

class AnalysisCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("velm_cli_analysis_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        paraxial_ = RunJson({"paraxial", file_, "--json"});
    }
    void TearDown() override { fs::remove_all(dir_); }

    Json RunJson(const std::vector<std::string>& args) {
        const Result r = RunCli(dir_, args);
        EXPECT_EQ(r.status, 0) << r.err;
        return JsonReader(r.out).ReadDocument();
    }
    Json Trace(const std::vector<std::string>& start) {
        std::vector<std::string> args = {"trace", file_, "--json"};
        args.insert(args.end(), start.begin(), start.end());
        return RunJson(args);
    }
    Json TraceFrom(long double y, long double z, long double l, long double m, long double n, const char* line = "d") {
        return Trace({"--line", line, "--pos", Text(y) + "," + Text(z), "--dir", Text(l) + "," + Text(m) + "," + Text(n)});
    }
    // Height of a traced ray in the paraxial image plane of line d.
    long double FocalPlaneHeight(const Json& ray) const {
        const long double bf = paraxial_["lines"][0]["BackFocus"].number;
        return ray["Dir"][1].number / ray["Dir"][0].number * (bf - ray["Pos"][0].number) + ray["Pos"][1].number;
    }
    static void FieldDirection(long double angle, long double& l, long double& m) {
        const long double t = std::tan(angle * 3.14159265358979323846264338327950288L / 180);
        l = 1 / std::sqrt(t * t + 1);
        m = -t * l;
    }

    fs::path dir_;
    std::string file_ = VELM_EXAMPLES_DIR "/achromat.lns";
    Json paraxial_;
};

TEST_F(AnalysisCli, CurveSamplesAreTracedRays) {
    const Json c = RunJson({"curves", file_, "--angle", "8", "--json"});
    EXPECT_EQ(c["MaxAngle"].number, 8);
    for (const char* line : {"d", "C", "F"}) ASSERT_EQ(c["SACurve"][line].items.size(), 40u) << line;
    EXPECT_FALSE(c["LatColour"].Has("d"));
    const long double bf = paraxial_["lines"][0]["BackFocus"].number;
    const long double q = paraxial_["BeamDiameter"].number / 2 / 39;
    for (int j : {2, 40}) {
        const Json ray = Trace({"--line", "F", "--pupil", Text((j - 1) * q)});
        ASSERT_TRUE(ray["passed"].boolean);
        const long double sa = ray["Pos"][0].number - ray["Dir"][0].number / ray["Dir"][1].number * ray["Pos"][1].number - bf;
        EXPECT_NEAR(c["SACurve"]["F"][j - 1].number, sa, 1e-15L) << j;
    }
    EXPECT_EQ(c["SACurve"]["C"][0].number, paraxial_["lines"][1]["BackFocus"].number - bf);

    const long double angle = 8.0L * 30 / 39;  // sample 31
    const Json chief = Trace({"--chief", Text(angle)});
    const Json chiefC = Trace({"--chief", Text(angle), "--line", "C"});
    const long double y0 = FocalPlaneHeight(chief);
    EXPECT_NEAR(c["LatColour"]["C"][30].number, y0 - FocalPlaneHeight(chiefC), 1e-15L);
    EXPECT_NEAR(c["TanCurve"][30].number, chief["TanFocusX"].number - bf, 1e-12L);
    EXPECT_NEAR(c["SagCurve"][30].number, chief["SagFocusX"].number - bf, 1e-12L);
    const long double ideal = std::tan(angle * 3.14159265358979323846264338327950288L / 180) *
                              paraxial_["lines"][0]["FocalLength"].number;
    EXPECT_NEAR(c["DistCurve"][30].number, (std::fabs(y0) - std::fabs(ideal)) / std::fabs(ideal) * 100, 1e-12L);
}

TEST_F(AnalysisCli, FanSamplesAreTracedRaysOnTheImageSurface) {
    const Json f = RunJson({"fans", file_, "--angle", "-6", "--json"});
    ASSERT_EQ(f["angles"].items.size(), 5u);
    EXPECT_EQ(f["angles"][4].number, -6);
    ASSERT_EQ(f["meridional"]["C"].items.size(), 5u);
    ASSERT_EQ(f["meridional"]["C"][4].items.size(), 50u);
    const Json chief = Trace({"--chief", "-6"});
    long double l, m;
    FieldDirection(-6, l, m);
    for (int j : {1, 25, 50}) {
        const long double y = f["pupilY"][4][j - 1].number;
        const Json ray = TraceFrom(y, 0, l, m, 0, "C");
        ASSERT_TRUE(ray["passed"].boolean) << j;
        EXPECT_NEAR(f["meridional"]["C"][4][j - 1].number, ray["image"][0].number - chief["image"][0].number, 1e-12L);
        const long double z = f["pupilZ"][4][j - 1].number;
        const Json sag = TraceFrom(0, z, l, m, 0);
        if (sag["passed"].boolean) {
            EXPECT_NEAR(f["sagittal"][4][j - 1].number, sag["image"][1].number - chief["image"][1].number, 1e-12L);
        } else {
            EXPECT_EQ(f["sagittal"][4][j - 1].kind, Json::Null);
        }
    }
}

TEST_F(AnalysisCli, SpotRaysAreTracedRaysOnTheImagePlane) {
    const Json s = RunJson({"spot", file_, "--angle", "5", "--rays", "81", "--dump", "--json"});
    EXPECT_EQ(s["object"].text, "infinite");
    ASSERT_EQ(s["spots"].items.size(), 27u);  // nine fields, three lines
    const Json& f3 = s["spots"][2 * 3 + 2];   // field 3 (-5 degrees), line F
    EXPECT_EQ(f3["field"].number, 3);
    EXPECT_EQ(f3["line"].text, "F");
    EXPECT_EQ(f3["angle"].number, -5);
    ASSERT_EQ(f3["rays"].items.size(), 81u);
    const long double d = paraxial_["BeamDiameter"].number, step = d / 8;
    long double l, m;
    FieldDirection(-5, l, m);
    int nulls = 0;
    for (int j : {1, 5, 20, 41, 77}) {
        const long double y = -d / 2 + step * ((j - 1) / 9), z = -d / 2 + step * ((j - 1) % 9);
        const Json ray = TraceFrom(y, z, l, m, 0, "F");
        const Json& dumped = f3["rays"][j - 1];
        if (!ray["passed"].boolean && j != 41) {
            EXPECT_EQ(dumped.kind, Json::Null) << j;
            ++nulls;
            continue;
        }
        ASSERT_EQ(dumped.kind, Json::Array) << j;
        EXPECT_NEAR(dumped[0].number, ray["image"][0].number, 1e-12L) << j;
        EXPECT_NEAR(dumped[1].number, ray["image"][1].number, 1e-12L) << j;
    }
    EXPECT_GT(nulls, 0);  // the corners of the square grid
    EXPECT_EQ(s["imageHeights"][1].number, s["spots"][2 * 3]["rays"][40][0].number);
    for (const char* key : {"MeridionalMTF10", "SagittalMTF10", "MeridionalMTF30", "SagittalMTF30"})
        ASSERT_EQ(s["mtf"][key].items.size(), 9u) << key;
    EXPECT_EQ(s["spots"][0]["rmsRef"].kind, Json::Number);
}

TEST_F(AnalysisCli, FiniteObjectGivesTheSpotOfItsAxialPoint) {
    velm::TOptSystem sys;
    velm::LoadLensDataFile(file_, sys);
    sys.ObjectDistance = -600;
    const std::string finite = (dir_ / "finite.lns").string();
    velm::SaveLensDataFile(finite, sys);
    const Json s = RunJson({"spot", finite, "--rays", "121", "--defocus", "0.01", "--json"});
    EXPECT_EQ(s["object"].text, "finite");
    EXPECT_EQ(s["rays"].number, 121);
    ASSERT_EQ(s["spots"].items.size(), 3u);
    EXPECT_EQ(s["mtf"].kind, Json::Null);
    EXPECT_EQ(s["imageHeights"].kind, Json::Null);
    // On the axis the spot is round: its centroid is the centre ray's point.
    EXPECT_NEAR(s["spots"][0]["centroid"][0].number, 0, 1e-12L);
    EXPECT_GT(s["spots"][0]["rmsRef"].number, 0);
}

// Sets an environment variable for the programs run while it lives.
class Environment {
public:
    Environment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old, had_ = true;
        setenv(name, value, 1);
    }
    ~Environment() {
        if (had_)
            setenv(name_, saved_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string saved_;
    bool had_ = false;
};

TEST_F(AnalysisCli, SpotNumbersDoNotDependOnThreadsAndAgreeInExtendedPrecision) {
    const std::string dg = VELM_EXAMPLES_DIR "/double-gauss.lns";
    const std::vector<std::string> args = {"spot", dg, "--angle", "14", "--rays", "361", "--dump", "--json"};
    const Result all = RunCli(dir_, args);
    ASSERT_EQ(all.status, 0) << all.err;
    {
        Environment one("VELM_THREADS", "1");
        const Result serial = RunCli(dir_, args);
        EXPECT_EQ(serial.out, all.out);  // the same to the last printed digit
    }
    Environment extended("VELM_PRECISION", "extended");
    const Json a = JsonReader(all.out).ReadDocument();
    const Json e = RunJson(args);
    const long double f = 99.5;  // focal length of the example
    ASSERT_EQ(a["spots"].items.size(), e["spots"].items.size());
    for (size_t k = 0; k < a["spots"].items.size(); ++k) {
        const Json &sa = a["spots"][k], &se = e["spots"][k];
        EXPECT_EQ(sa["passed"].number, se["passed"].number) << k;
        EXPECT_NEAR(sa["rmsRef"].number, se["rmsRef"].number, 1e-10L * se["rmsRef"].number + 1e-13L * f) << k;
        for (size_t j = 0; j < sa["rays"].items.size(); ++j) {
            ASSERT_EQ(sa["rays"][j].kind, se["rays"][j].kind) << k << " " << j;
            if (se["rays"][j].kind == Json::Null) continue;
            EXPECT_NEAR(sa["rays"][j][0].number, se["rays"][j][0].number, 1e-9L * f);
            EXPECT_NEAR(sa["rays"][j][1].number, se["rays"][j][1].number, 1e-9L * f);
        }
    }
    for (int n = 0; n < 9; ++n) EXPECT_NEAR(a["mtf"]["SagittalMTF30"][n].number, e["mtf"]["SagittalMTF30"][n].number, 1e-9L);
}

TEST_F(AnalysisCli, DenseSpotGridOf101By101Rays) {
    const Json s = RunJson({"spot", file_, "--angle", "2", "--rays", "10201", "--json"});
    EXPECT_EQ(s["rays"].number, 10201);
    // On the axis the round stop (surface 1, the beam's own diameter) lets through the grid
    // points inside the circle of radius 50 steps: 7825 strictly inside, 20 more on the
    // circle itself, where the rounding of the last bit decides.
    const long double passed = s["spots"][0]["passed"].number;
    EXPECT_GE(passed, 7825);
    EXPECT_LE(passed, 7845);
}

TEST_F(AnalysisCli, BadOptionsGiveOneLineAndStatusOne) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"spot", file_, "--rays", "100"},
                                                  {"spot", file_, "--rays", "10609"},
                                                  {"curves", file_, "--angle", "90"},
                                                  {"fans", file_, "--angle", "x"},
                                                  {"spot", "/nonexistent.lns"}}) {
        const Result r = RunCli(dir_, args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    const Result text = RunCli(dir_, {"spot", file_, "--rays", "81"});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("Meridional 10"), std::string::npos);
}

}  // namespace
