// Runs the velm-cli program on small lens data files written here and checks its
// output, its exit status and its one-line error messages.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "model/LensDataFile.h"
#include "model/LensTextFile.h"
#include "model/OptSystem.h"
#include "platform/Sjis.h"

using namespace velm;
using namespace velm::clitest;
namespace fs = std::filesystem;

namespace {

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("velm_cli_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    Result Run(const std::vector<std::string>& args) { return RunCli(dir_, args); }
    Json RunJson(const std::vector<std::string>& args) {
        Result r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return JsonReader(r.out).ReadDocument();
    }
    // A failure: status 1, one line on stderr, nothing on stdout.
    void ExpectFailure(const std::vector<std::string>& args, const std::string& part = "") {
        Result r = Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        const auto lines = r.ErrLines();
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
        if (!part.empty()) {
            EXPECT_NE(lines[0].find(part), std::string::npos) << lines[0];
        }
    }

    // Biconvex singlet R1 = 50, R2 = -80, 8 thick, n_d 1.6 and n_C 1.59, diameter 20.
    std::string Singlet(const std::string& name = "singlet.lns") {
        TOptSystem sys;
        sys.SystemName = "Singlet \"test\"";
        sys.SetSurfaceCount(2);
        sys.SetWavelengthCount(2);
        sys.Surface(1).SetRadiusValue(50);
        sys.Surface(2).SetRadiusValue(-80);
        for (int k : {1, 2}) sys.Surface(k).Diameter = 20;
        sys.Medium(1).Thickness = 8;
        sys.Medium(1).Index[0] = 1.6L;
        sys.Medium(1).Index[1] = 1.59L;
        sys.Medium(2).Thickness = 0;
        const std::string path = (dir_ / name).string();
        SaveLensDataFile(path, sys);
        return path;
    }
    std::string WriteBytes(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    fs::path dir_;
};

// Lensmaker values of the singlet on one line.
struct Thick {
    long double f, bfl;
};
Thick Lensmaker(long double n) {
    const long double r1 = 50, r2 = -80, d = 8;
    const long double phi = (n - 1) * (1 / r1 - 1 / r2 + (n - 1) * d / (n * r1 * r2));
    return {1 / phi, (1 - (n - 1) * d / (n * r1)) / phi};
}

}  // namespace

TEST_F(Cli, HelpListsTheCommands) {
    const Result r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* c : {"info", "convert", "paraxial", "seidel", "trace", "reverse", "scale", "merge"}) EXPECT_NE(r.out.find(c), std::string::npos) << c;
    EXPECT_EQ(Run({"paraxial", "--help"}).status, 0);
}

TEST_F(Cli, InfoDescribesTheFile) {
    const std::string file = Singlet();
    const Json j = RunJson({"info", file, "--json"});
    EXPECT_EQ(j["SystemName"].text, "Singlet \"test\"");
    EXPECT_EQ(j["SurfaceCount"].number, 2);
    EXPECT_EQ(j["WavelengthCount"].number, 2);
    EXPECT_EQ(j["WavelengthLabel"].text, "nC,nd");
    ASSERT_EQ(j["lines"].items.size(), 2u);
    EXPECT_EQ(j["lines"][0].text, "d");
    EXPECT_EQ(j["StopSurface"].number, 1);
    EXPECT_TRUE(j["ObjectAtInfinity"].boolean);
    EXPECT_TRUE(j["options"]["RayRangeCheck"].boolean);
    EXPECT_FALSE(j["options"]["Afocal"].boolean);
    const Result text = Run({"info", file});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("INFINITY"), std::string::npos);

    // Model texts are Shift-JIS; the output is UTF-8.
    TOptSystem sys;
    LoadLensDataFile(file, sys);
    sys.SystemName = Utf8ToSjis("単レンズ\t1");
    SaveLensDataFile(file, sys);
    EXPECT_EQ(RunJson({"info", file, "--json"})["SystemName"].text, "単レンズ\t1");
}

TEST_F(Cli, ParaxialAgreesWithTheLensmakerFormula) {
    const Json j = RunJson({"paraxial", Singlet(), "--json"});
    for (const char* key : {"SystemName", "SurfaceCount", "BeamDiameter", "EntrancePupilPos", "ExitPupilPos",
                            "ImageDistance", "FNumber", "lines"})
        EXPECT_TRUE(j.Has(key)) << key;
    ASSERT_EQ(j["lines"].items.size(), 2u);
    EXPECT_EQ(j["lines"][0]["line"].text, "d");
    EXPECT_EQ(j["lines"][1]["line"].text, "C");
    for (int line = 0; line < 2; ++line) {
        const Thick expected = Lensmaker(line == 0 ? 1.6L : 1.59L);
        const Json& l = j["lines"][line];
        EXPECT_NEAR(l["FocalLength"].number, expected.f, 1e-11L);
        EXPECT_NEAR(l["BackFocus"].number, expected.bfl, 1e-11L);
        EXPECT_NEAR(l["SagFocalLength"].number, expected.f, 1e-11L);
        for (const char* key : {"ImagePrincipal", "FrontFocus", "ObjectPrincipal", "SagBackFocus", "SagImagePrincipal",
                                "SagFrontFocus", "SagObjectPrincipal"})
            EXPECT_EQ(l[key].kind, Json::Number) << key;
    }
    // Full precision: at least 17 significant digits survive.
    const std::string& focal = j["lines"][0]["FocalLength"].text;
    int digits = 0;
    for (char c : focal.substr(0, focal.find_first_of("eE"))) digits += std::isdigit(static_cast<unsigned char>(c)) != 0;
    EXPECT_GE(digits, 17) << focal;
    EXPECT_EQ(j["ImageDistance"].number, j["lines"][0]["BackFocus"].number);
    EXPECT_NEAR(j["BeamDiameter"].number, 20, 1e-9L);
    EXPECT_NEAR(j["FNumber"].number, j["lines"][0]["FocalLength"].number / 20, 1e-9L);
    EXPECT_EQ(j["EntrancePupilPos"].number, 0);

    const Result text = Run({"paraxial", Singlet()});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("FocalLength"), std::string::npos);
}

TEST_F(Cli, NonCoaxialSystemAlsoGivesTheRealRayValues) {
    // The singlet with a decentring of nothing on its first surface.
    const std::string file = Singlet();
    TOptSystem sys;
    LoadLensDataFile(file, sys);
    sys.Surface(1).DecenterOn = 1;
    sys.Surface(1).DecenterDirection = {1, 0, 0};
    sys.NonCoaxial = 1;
    SaveLensDataFile(file, sys);
    const Json j = RunJson({"paraxial", file, "--json"});
    ASSERT_TRUE(j.Has("NonCoaxial"));
    const Json& nc = j["NonCoaxial"];
    for (int line = 0; line < 2; ++line) {
        const Json& l = nc["lines"][line];
        EXPECT_NEAR(l["FocalLength"].number, j["lines"][line]["FocalLength"].number, 1e-9L);
        EXPECT_NEAR(l["BackFocus"].number, j["lines"][line]["BackFocus"].number, 1e-9L);
        EXPECT_NEAR(l["SagBackFocus"].number, j["lines"][line]["BackFocus"].number, 1e-9L);
        EXPECT_EQ(l["FrontFocus"].number, 0);
    }
    EXPECT_EQ(nc["ImageDistance"].number, nc["lines"][0]["BackFocus"].number);
    EXPECT_FALSE(RunJson({"paraxial", Singlet("plain.lns"), "--json"}).Has("NonCoaxial"));
}

TEST_F(Cli, SeidelTotalsAreTheSurfaceSums) {
    const Json j = RunJson({"seidel", Singlet(), "--json"});
    EXPECT_NEAR(j["focal"].number, Lensmaker(1.6L).f, 1e-11L);
    ASSERT_EQ(j["surfaces"].items.size(), 2u);
    for (const char* key : {"I", "II", "III", "P", "V", "IIIP", "L", "T"}) {
        const long double sum = j["surfaces"][0][key].number + j["surfaces"][1][key].number;
        EXPECT_NEAR(j["total"][key].number, sum, 1e-15L) << key;
    }
    EXPECT_EQ(j["surfaces"][1]["surface"].number, 2);
    EXPECT_NE(j["total"]["L"].number, 0);  // two lines: axial colour against C
}

TEST_F(Cli, TraceOfAMarginalAndAnAxialRay) {
    const std::string file = Singlet();
    const Json axis = RunJson({"trace", file, "--pupil", "0", "--json"});
    EXPECT_TRUE(axis["passed"].boolean);
    ASSERT_EQ(axis["surfaces"].items.size(), 2u);
    EXPECT_EQ(axis["surfaces"][0]["HitY"].number, 0);
    ASSERT_EQ(axis["image"].items.size(), 2u);
    EXPECT_NEAR(axis["image"][0].number, 0, 1e-15L);
    // Along the axis both foci lie at the paraxial image.
    const long double bfl = Lensmaker(1.6L).bfl;
    EXPECT_NEAR(axis["TanFocusX"].number, bfl, 1e-9L);
    EXPECT_NEAR(axis["SagFocusX"].number, bfl, 1e-9L);

    const Json rim = RunJson({"trace", file, "--pupil", "8", "--line", "C", "--json"});
    EXPECT_TRUE(rim["passed"].boolean);
    EXPECT_EQ(rim["line"].text, "C");
    EXPECT_NEAR(rim["surfaces"][0]["HitY"].number, 8, 1e-15L);
    ASSERT_EQ(rim["Dir"].items.size(), 3u);
    EXPECT_LT(rim["Dir"][1].number, 0);  // bent towards the axis
    EXPECT_LT(std::fabs(rim["image"][0].number), 1.0L);

    // A ray outside the aperture fails at surface 1: reported, not an error.
    const Json out = RunJson({"trace", file, "--pos", "15,0", "--dir", "1,0,0", "--json"});
    EXPECT_FALSE(out["passed"].boolean);
    EXPECT_EQ(out["failedSurface"].number, 1);
    EXPECT_EQ(out["surfaces"].items.size(), 0u);
    EXPECT_EQ(out["image"].kind, Json::Null);
    EXPECT_EQ(out["Pos"][1].kind, Json::Null);
}

TEST_F(Cli, FailedParaxialTraceExitsWithItsMessage) {
    // Two flat surfaces have no power: the emerging angle is 0.
    TOptSystem sys;
    sys.SetSurfaceCount(2);
    sys.SetWavelengthCount(1);
    sys.Medium(1).Index[0] = 1.5L;
    sys.Medium(1).Thickness = 3;
    const std::string file = (dir_ / "flat.lns").string();
    SaveLensDataFile(file, sys);
    ExpectFailure({"paraxial", file, "--json"}, "近軸追跡が出来ませんでした。");
    ExpectFailure({"seidel", file}, "近軸追跡が出来ませんでした。");
    EXPECT_EQ(Run({"info", file}).status, 0);
}

TEST_F(Cli, BadFilesGiveOneLineAndStatusOne) {
    const std::string good = ReadFile(Singlet());
    std::string oversized = good;
    oversized[256] = static_cast<char>(65);  // the surface count byte
    std::mt19937 random(7);
    std::string noise(4000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::vector<std::string> files = {
        WriteBytes("truncated.lns", good.substr(0, good.size() / 2)),
        WriteBytes("oversized.lns", oversized),
        WriteBytes("random.lns", noise),
        WriteBytes("empty.lns", ""),
        (dir_ / "missing.lns").string(),
    };
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        for (const char* command : {"info", "paraxial", "seidel", "trace"}) {
            std::vector<std::string> args = {command, f, "--json"};
            if (std::string(command) == "trace") args.insert(args.end(), {"--pupil", "1"});
            ExpectFailure(args);
        }
        ExpectFailure({"convert", f, (dir_ / "out.lns").string()});
    }
}

TEST_F(Cli, BadArgumentsGiveOneLineAndStatusOne) {
    const std::string file = Singlet();
    ExpectFailure({});
    ExpectFailure({"frobnicate", file}, "frobnicate");
    ExpectFailure({"info"});
    ExpectFailure({"info", file, file});
    ExpectFailure({"info", file, "--bogus"}, "--bogus");
    ExpectFailure({"trace", file}, "--pupil");
    ExpectFailure({"trace", file, "--pupil", "1", "--chief", "2"});
    ExpectFailure({"trace", file, "--pupil", "x"}, "x");
    ExpectFailure({"trace", file, "--pos", "1,2"}, "--dir");
    ExpectFailure({"trace", file, "--pos", "1", "--dir", "1,0,0"}, "--pos");
    ExpectFailure({"trace", file, "--pos", "0,0", "--dir", "0,0,0"}, "--dir");
    ExpectFailure({"trace", file, "--pupil", "1", "--line", "q"}, "q");
    ExpectFailure({"trace", file, "--pupil", "1", "--line", "F"}, "not in use");
    ExpectFailure({"trace", file, "--pupil"}, "--pupil");
    ExpectFailure({"convert", file}, "output");
}

TEST_F(Cli, ConvertRoundTripsByteForByte) {
    const std::string in = Singlet();
    const std::string out = (dir_ / "copy.dat").string();
    const Result r = Run({"convert", in, out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(out), ReadFile(in));
    // Converting the copy again (named like a text file, forced binary) gives the same bytes.
    const std::string again = (dir_ / "again.TXT").string();
    EXPECT_EQ(Run({"convert", "--binary", out, "--binary", again}).status, 0);
    EXPECT_EQ(ReadFile(again), ReadFile(in));
}

TEST_F(Cli, ConvertReadsAndWritesLensTextFiles) {
    const std::string in = Singlet();
    const std::string text = (dir_ / "lens.TXT").string();  // ".txt" in any case is a text file
    const Json j = RunJson({"convert", in, text, "--json"});
    EXPECT_EQ(j["outputFormat"].text, "text");
    const std::string written = ReadFile(text);
    EXPECT_EQ(written.substr(0, 19), "Singlet \"test\"\r\n2\r\n");
    EXPECT_EQ(j["bytes"].number, written.size());

    // Text back to a lens data file: the same system; and forced formats whatever the names.
    const std::string binary = (dir_ / "back.txt").string();
    EXPECT_EQ(Run({"convert", text, "--binary", binary}).status, 0);
    TOptSystem a, b;
    LoadLensDataFile(in, a);
    LoadLensDataFile(binary, b);
    EXPECT_EQ(LensTextBytes(a), LensTextBytes(b));
    EXPECT_EQ(b.Surface(1).Radius, 50);
    const std::string forced = (dir_ / "forced.lns").string();
    EXPECT_EQ(Run({"convert", "--binary", binary, "--text", forced}).status, 0);
    EXPECT_EQ(ReadFile(forced), written);  // a text file written again is byte for byte the same

    ExpectFailure({"convert", "--text", in, (dir_ / "x.lns").string()}, "Invalid");  // a binary file read as text
    ExpectFailure({"convert", in, "--text"}, "--text");
    ExpectFailure({"convert", "--text", "--binary", in, text}, "both");
    const std::string truncated = WriteBytes("cut.txt", written.substr(0, written.size() / 2));
    ExpectFailure({"convert", truncated, (dir_ / "y.lns").string()}, "end of file");
    EXPECT_FALSE(fs::exists(dir_ / "y.lns"));
}

TEST_F(Cli, ReverseTwiceGivesBackTheFile) {
    const std::string in = Singlet();
    const std::string once = (dir_ / "once.lns").string(), twice = (dir_ / "twice.lns").string();
    const Json j = RunJson({"reverse", in, once, "--json"});
    EXPECT_EQ(j["surfaces"].number, 2);
    TOptSystem r;
    LoadLensDataFile(once, r);
    EXPECT_EQ(r.Surface(1).Radius, 80);
    EXPECT_EQ(r.Surface(2).Radius, -50);
    EXPECT_EQ(r.Medium(1).Index[0], 1.6L);
    EXPECT_EQ(Run({"reverse", once, twice}).status, 0);
    EXPECT_EQ(ReadFile(twice), ReadFile(in));
    // Text in, text out.
    const std::string text = (dir_ / "r.txt").string();
    EXPECT_EQ(Run({"reverse", in, text}).status, 0);
    TOptSystem t;
    LoadLensTextFile(text, t);
    EXPECT_EQ(t.Surface(1).Radius, 80);
    ExpectFailure({"reverse", in}, "output");
}

TEST_F(Cli, ScaleReachesTheWantedFocalLength) {
    const std::string in = Singlet();
    const long double f = Lensmaker(1.6L).f;
    const std::string out = (dir_ / "scaled.lns").string();
    const Json j = RunJson({"scale", in, out, "--focal", "200", "--json"});
    EXPECT_NEAR(j["focalBefore"].number, f, 1e-11L);
    EXPECT_NEAR(j["scale"].number, 200 / f, 1e-12L);
    EXPECT_NEAR(j["focalAfter"].number, 200, 1e-9L);
    TOptSystem s;
    LoadLensDataFile(out, s);
    EXPECT_NEAR(s.Surface(1).Radius, 50 * 200 / f, 1e-9L);
    EXPECT_NEAR(s.Medium(1).Thickness, 8 * 200 / f, 1e-9L);
    EXPECT_NEAR(s.Surface(2).Diameter, 20 * 200 / f, 1e-9L);
    EXPECT_NEAR(s.FocalLength[0], 200, 1e-9L);  // traced again before it was written
    EXPECT_EQ(s.ImageDistance, s.BackFocus[0]);

    const std::string none = (dir_ / "none.lns").string();
    ExpectFailure({"scale", in, none}, "--focal");
    ExpectFailure({"scale", in, none, "--focal", "long"}, "long");
    ExpectFailure({"scale", in, none, "--focal", "0"});   // every curvature divided by zero
    ExpectFailure({"scale", in, none, "--focal", "-50"});  // no scale for the aspheric series
    EXPECT_FALSE(fs::exists(none));
}

TEST_F(Cli, MergeAppendsTheSecondFileWithItsGap) {
    const std::string a = Singlet("a.lns");
    TOptSystem three;
    three.SetSurfaceCount(3);
    three.SetWavelengthCount(1);
    for (int i = 1; i <= 3; ++i) three.Surface(i).SetRadiusValue(i == 2 ? -30 : 40.0L * i);
    three.Medium(1).Thickness = 4;
    three.Medium(1).GlassName = "B1";
    three.Medium(1).Index[0] = 1.5L;
    three.Medium(3).Thickness = 33;
    const std::string b = (dir_ / "b.lns").string();
    SaveLensDataFile(b, three);

    const std::string out = (dir_ / "ab.lns").string();
    const Json j = RunJson({"merge", a, b, out, "--gap", "2.5", "--json"});
    EXPECT_EQ(j["surfaces"].number, 5);
    TOptSystem m;
    LoadLensDataFile(out, m);
    ASSERT_EQ(m.GetSurfaceCount(), 5);
    EXPECT_EQ(m.Surface(2).Radius, -80);
    EXPECT_EQ(m.Surface(3).Radius, 40);
    EXPECT_EQ(m.Surface(4).Radius, -30);
    EXPECT_EQ(m.Medium(2).Thickness, 2.5L);
    EXPECT_EQ(m.Medium(3).GlassName, "B1");
    EXPECT_EQ(m.Medium(5).Thickness, 33);
    EXPECT_EQ(m.SystemName, "Singlet \"test\"");
    EXPECT_EQ(m.FocalLength[0], 0);  // a lens data file merge leaves the results alone

    // A text file merged is traced afterwards.
    const std::string bText = (dir_ / "b.txt").string();
    SaveLensTextFile(bText, three);
    const std::string outText = (dir_ / "ab2.lns").string();
    EXPECT_EQ(Run({"merge", a, bText, outText}).status, 0);
    TOptSystem mt;
    LoadLensDataFile(outText, mt);
    EXPECT_EQ(mt.Medium(2).Thickness, 0);  // the gap defaults to 0
    EXPECT_NE(mt.FocalLength[0], 0);

    // More than 64 surfaces: refused, nothing written.
    TOptSystem big;
    big.SetSurfaceCount(63);
    const std::string bigFile = (dir_ / "big.lns").string();
    SaveLensDataFile(bigFile, big);
    ExpectFailure({"merge", a, bigFile, (dir_ / "no.lns").string()}, "Range check error");
    ExpectFailure({"merge", a, b, (dir_ / "no.lns").string(), "--gap", "wide"}, "wide");
    ExpectFailure({"merge", a, b}, "output");
    EXPECT_FALSE(fs::exists(dir_ / "no.lns"));
}
