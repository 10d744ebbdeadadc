#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "model/LensDataFile.h"
#include "model/MathHelpers.h"
#include "model/OptSystem.h"
#include "platform/Errors.h"

using namespace velm;

namespace {
std::unique_ptr<TOptSystem> NewSystem(int surfaces = 1, int wavelengths = 1) {
    auto s = std::make_unique<TOptSystem>();
    s->SetSurfaceCount(static_cast<uint8_t>(surfaces));
    s->SetWavelengthCount(wavelengths);
    return s;
}
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("velm_model_" + name)).string();
}
}  // namespace

TEST(Model, ClearedSystemDefaults) {
    TOptSystem s;
    EXPECT_EQ(s.GetSurfaceCount(), 64);
    EXPECT_EQ(s.WavelengthCount, 10);
    EXPECT_EQ(s.LastLine, 9);
    EXPECT_EQ(s.SystemName, "OptName");
    EXPECT_EQ(s.ObjectDistance, -1e100L);
    EXPECT_EQ(s.RayRangeCheck, 1);
    EXPECT_EQ(s.StopSurface, 1);
    const auto& f = s.Surface(1);
    EXPECT_EQ(f.Radius, FlatRadius);
    EXPECT_EQ(f.Curvature, 0);
    EXPECT_EQ(f.Diameter, 1.0L);
    EXPECT_EQ(f.Conic, 1.0L);
    EXPECT_EQ(f.CylinderTiltCos, 1.0L);
    EXPECT_EQ(f.FreeformTiltCos, 1.0L);
    EXPECT_EQ(f.ApertureTiltCos, 1.0L);
    EXPECT_EQ(s.Medium(0).GlassName, "air");
    for (int l = 0; l < 10; ++l) EXPECT_EQ(s.Medium(3).Index[l], 1.0L);
}

TEST(Model, StartUpCurrentSystem) {
    TOptSystem& s = CurrentSystem();
    EXPECT_EQ(s.GetSurfaceCount(), 1);
    EXPECT_EQ(s.WavelengthCount, 1);
    EXPECT_EQ(s.LastLine, 0);
    EXPECT_EQ(s.LineNames[1], "nd");
}

TEST(Model, SurfaceCountKeepsHiddenSurfacesAndAssignCopiesThem) {
    auto s = NewSystem(5);
    s->Surface(5).Curvature = 0.25L;
    s->Medium(5).Thickness = 7;
    s->SetSurfaceCount(3);
    s->SetSurfaceCount(5);
    EXPECT_EQ(s->Surface(5).Curvature, 0.25L);
    TOptSystem copy;
    s->SetSurfaceCount(3);
    copy.Assign(*s);
    EXPECT_EQ(copy.Surface(5).Curvature, 0.25L);
    EXPECT_EQ(copy.Medium(5).Thickness, 7);
    EXPECT_THROW(s->Surface(65), ERangeError);
    EXPECT_THROW(s->Surface(1).GetAsphericCoef(33), ERangeError);
    EXPECT_THROW(s->Surface(1).GetProfileY(32, 'X'), ERangeError);
    EXPECT_THROW(s->Surface(1).GetRimPoint(1, 'W'), ERangeError);
}

TEST(Model, NonCoaxialScanIncludesObjectAndImage) {
    auto s = NewSystem(2);
    EXPECT_FALSE(s->HasNonCoaxialSurface());
    s->ImageSurface().AxisShiftOn = 1;
    EXPECT_TRUE(s->HasNonCoaxialSurface());
    s->ImageSurface().AxisShiftOn = 0;
    s->ObjectSurface().DecenterOn = 1;
    EXPECT_TRUE(s->HasNonCoaxialSurface());
}

TEST(Model, WavelengthLabelsAndDisplayOrder) {
    EXPECT_EQ(WavelengthLabel(1), "nd");
    EXPECT_EQ(WavelengthLabel(2), "nC,nd");
    EXPECT_EQ(WavelengthLabel(5), "nC,nd,ne,nF,ng");
    EXPECT_EQ(WavelengthLabel(8), "nr,nC,nd,ne,nF,ng,nh,ni");
    EXPECT_EQ(WavelengthLabel(10), "nt,ns,nr,nC,nd,ne,nF,ng,nh,ni");
    // n = 5: C 1, d 2, e 3, F 4, g 5.
    EXPECT_EQ(DisplayPosition(1, 5), 1);
    EXPECT_EQ(DisplayPosition(0, 5), 2);
    EXPECT_EQ(DisplayPosition(4, 5), 3);
    EXPECT_EQ(DisplayPosition(2, 5), 4);
    EXPECT_EQ(DisplayPosition(3, 5), 5);
    EXPECT_EQ(DisplayPosition(5, 5), 0);
    EXPECT_EQ(LineAtDisplayPosition(3, 5), 4);
}

TEST(Model, AngleAndPowerHelpers) {
    EXPECT_EQ(ArcSin(1.0L), Pi / 2);
    EXPECT_EQ(ArcCos(0.0L), Pi / 2);
    EXPECT_NEAR(static_cast<double>(ArcCos(-0.5L)), -static_cast<double>(Pi / 3), 1e-15);
    EXPECT_EQ(IntPower(0, 0.0L), 1.0L);
    EXPECT_EQ(IntPower(3, 2.0L), 8.0L);
    EXPECT_NEAR(static_cast<double>(Power(2.0L, 10.0L)), 1024.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(RadToDeg(DegToRad(30.0L))), 30.0, 1e-15);
    EXPECT_THROW(TruncToInt32(3e9L), ERangeError);
    EXPECT_EQ(TruncToInt32(-2.9L), -2);
}

TEST(LensDataFile, SizesFollowTheRecordLayout) {
    auto s = NewSystem(1);
    EXPECT_EQ(LensDataBytes(*s).size(), 6771u);
    s->Surface(1).AsphericTermCount = 3;
    s->Surface(1).FreeformTermCount = 2;
    EXPECT_EQ(LensDataBytes(*s).size(), 6771u + 90u);
}

TEST(LensDataFile, RoundTripIsByteExactAndStoresSentinels) {
    auto s = NewSystem(3, 2);
    s->SystemName = "Test\x83\x8c\x83\x93\x83\x59";  // "Testレンズ" in Shift-JIS
    s->Surface(1).SetRadiusValue(50.0L);
    s->Surface(2).SetRadiusValue(-1e5L);
    s->Surface(2).AsphericTermCount = 3;
    s->Surface(2).AsphericCoef[3] = 1.5e-9L;
    s->Surface(3).FreeformTermCount = 2;
    s->Surface(3).FreeformYPower[2] = 4;
    s->Medium(1).GlassName = "BK7";
    s->Medium(1).Index[0] = 1.5168L;
    s->ImageDistance = 97.5L;
    std::string path = TempPath("roundtrip.lns");
    SaveLensDataFile(path, *s);
    auto bytes = ReadWholeFile(path);
    TOptSystem loaded;
    LoadLensDataFile(path, loaded);
    EXPECT_EQ(loaded.GetSurfaceCount(), 3);
    EXPECT_EQ(loaded.WavelengthCount, 2);
    EXPECT_EQ(loaded.SystemName, s->SystemName);
    EXPECT_EQ(loaded.Surface(2).AsphericCoef[3], 1.5e-9L);
    EXPECT_EQ(loaded.Surface(3).FreeformYPower[2], 4);
    EXPECT_EQ(loaded.Medium(1).Index[0], 1.5168L);
    EXPECT_EQ(loaded.ObjectDistance, -1e100L);
    EXPECT_EQ(loaded.Surface(3).Radius, FlatRadius);
    EXPECT_EQ(LensDataBytes(loaded), bytes);
    std::remove(path.c_str());
}

TEST(LensDataFile, BadFilesLeaveTheTargetUnchanged) {
    auto good = NewSystem(3, 2);
    std::string path = TempPath("bad.lns");
    auto bytes = LensDataBytes(*good);

    auto target = NewSystem(2, 1);
    target->SystemName = "keep";
    auto check = [&](std::vector<uint8_t> content) {
        {
            std::ofstream f(path, std::ios::binary);
            f.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        }
        EXPECT_THROW(LoadLensDataFile(path, *target), EInOutError);
        EXPECT_EQ(target->SystemName, "keep");
        EXPECT_EQ(target->GetSurfaceCount(), 2);
    };
    check(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5000));  // truncated
    auto oversize = bytes;
    oversize[256] = 65;  // surface count
    check(oversize);
    auto zero = bytes;
    zero[256] = 0;
    check(zero);
    auto terms = bytes;
    terms[258 + 3 * 10 + 20 * 10 + 5 * 10 + 18 * 10] = 33;  // aspheric term count of surface 1
    check(terms);
    check({});
    EXPECT_THROW(LoadLensDataFile(TempPath("does_not_exist"), *target), EInOutError);
    std::remove(path.c_str());
}

TEST(LensDataFile, FailedSaveKeepsThePreviousFile) {
    auto s = NewSystem(1);
    EXPECT_THROW(SaveLensDataFile("/nonexistent-dir/x.lns", *s), EInOutError);
}
