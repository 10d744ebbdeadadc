// The example lens files of examples/: they open, save back byte for byte, and
// carry the catalogue glasses and the optics of their published prescriptions.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "model/LensDataFile.h"
#include "model/OptSystem.h"
#include "trace/Paraxial.h"

using namespace velm;

namespace {

struct ExampleGlass {
    int medium;
    const char* name;
    Real nd;    // the maker's published nd
    Real abbe;  // the maker's published vd
    bool iLineMissing = false;
};

struct Example {
    const char* file;
    int surfaces;
    int stop;
    std::vector<ExampleGlass> glasses;
};

const std::vector<Example>& Examples() {
    static const std::vector<Example> examples = {
        {"singlet.lns", 2, 1, {{1, "N-BK7", 1.516800L, 64.17L}}},
        {"achromat.lns", 3, 1, {{1, "N-BK7", 1.516800L, 64.17L}, {2, "SF5", 1.672697L, 32.21L}}},
        {"cooke-triplet.lns", 6, 3,
         {{1, "N-LAK9", 1.691002L, 54.71L}, {3, "N-SF5", 1.672707L, 32.25L, true}, {5, "N-LAK9", 1.691002L, 54.71L}}},
        {"double-gauss.lns", 11, 6,
         {{1, "SK2", 1.607381L, 56.65L},
          {3, "SK16", 1.620410L, 60.32L},
          {4, "F5", 1.603420L, 38.03L},
          {7, "F5", 1.603420L, 38.03L},
          {8, "SK16", 1.620410L, 60.32L},
          {10, "SK16", 1.620410L, 60.32L}}},
    };
    return examples;
}

std::string ExamplePath(const char* file) { return std::string(VELM_EXAMPLES_DIR) + "/" + file; }

// Line indices from the longest wavelength to the shortest: t, s, r, C, d, e, F, g, h, i.
constexpr int ByWavelength[10] = {9, 8, 7, 1, 0, 4, 2, 3, 5, 6};

}  // namespace

TEST(Examples, OpenAndSaveBackByteForByte) {
    for (const auto& ex : Examples()) {
        SCOPED_TRACE(ex.file);
        std::string path = ExamplePath(ex.file);
        TOptSystem sys;
        LoadLensDataFile(path, sys);
        EXPECT_EQ(LensDataBytes(sys), ReadWholeFile(path));

        std::string copy = (std::filesystem::temp_directory_path() / (std::string("velm_example_") + ex.file)).string();
        SaveLensDataFile(copy, sys);
        EXPECT_EQ(ReadWholeFile(copy), ReadWholeFile(path));
        std::filesystem::remove(copy);
    }
}

TEST(Examples, SystemSetUp) {
    for (const auto& ex : Examples()) {
        SCOPED_TRACE(ex.file);
        TOptSystem sys;
        LoadLensDataFile(ExamplePath(ex.file), sys);
        EXPECT_EQ(sys.GetSurfaceCount(), ex.surfaces);
        EXPECT_EQ(sys.StopSurface, ex.stop);
        EXPECT_EQ(sys.WavelengthCount, 3);
        EXPECT_EQ(sys.LastLine, 2);  // lines d, C, F in use
        EXPECT_TRUE(sys.ObjectAtInfinity());
        EXPECT_EQ(sys.ObjectDistance, InfiniteObjectDistance);
        EXPECT_FALSE(sys.SystemName.empty());
        EXPECT_EQ(sys.Medium(0).GlassName, "air");
        EXPECT_EQ(sys.Medium(ex.surfaces).GlassName, "air");
        for (int i = 1; i <= ex.surfaces; ++i) {
            const auto& s = sys.Surface(i);
            EXPECT_GT(s.Diameter, 1) << "surface " << i;
            if (s.Curvature == 0)
                EXPECT_EQ(s.Radius, FlatRadius) << "surface " << i;
            else
                EXPECT_NEAR(static_cast<double>(s.Radius * s.Curvature), 1.0, 1e-15) << "surface " << i;
            // A clear diameter the surface cannot have would break every drawing.
            EXPECT_LT(s.Diameter * std::fabs(s.Curvature), 2) << "surface " << i;
        }
    }
}

// Each glass carries the maker's nd and vd, and its ten indices in the right
// slots: they rise from t to i, and nd, nF, nC give back the Abbe number.
TEST(Examples, GlassesFromTheCatalogues) {
    for (const auto& ex : Examples()) {
        SCOPED_TRACE(ex.file);
        TOptSystem sys;
        LoadLensDataFile(ExamplePath(ex.file), sys);
        int glassMedia = 0;
        for (int i = 0; i <= ex.surfaces; ++i)
            if (sys.Medium(i).GlassName != "air") ++glassMedia;
        EXPECT_EQ(glassMedia, static_cast<int>(ex.glasses.size()));
        for (const auto& g : ex.glasses) {
            SCOPED_TRACE(g.name);
            const auto& m = sys.Medium(g.medium);
            EXPECT_EQ(m.GlassName, g.name);
            EXPECT_EQ(m.AbbeNumber, g.abbe);
            EXPECT_NEAR(static_cast<double>(m.Index[0]), static_cast<double>(g.nd), 6e-6);
            for (int k = 1; k < 10; ++k) {
                // The catalogue leaves the i line empty (index 1.0) for a glass whose
                // data stop short of 365 nm, as N-SF5's do.
                if (ByWavelength[k] == 6 && m.Index[6] == 1.0L && g.iLineMissing) continue;
                EXPECT_GT(m.Index[ByWavelength[k]], m.Index[ByWavelength[k - 1]]) << "line index " << ByWavelength[k];
            }
            Real abbe = (m.Index[0] - 1) / (m.Index[2] - m.Index[1]);
            EXPECT_NEAR(static_cast<double>(abbe), static_cast<double>(g.abbe), 0.02);
        }
    }
}

// The focal length and back focus at the d line against the published values.
// The catalogue glasses are the prescriptions' own glasses, so the tolerances
// come from the rounding of the published numbers: the Thorlabs data sheets give
// radii, focal length and back focal length to 0.1 mm; the triplet's and the
// double-Gauss's prescriptions are given to 1 um and their focal lengths to
// 0.01 mm. The double-Gauss's published image distance, 57.3145, lies 0.21 mm
// inside its paraxial focus (the best-field plane), hence its back-focus band.
TEST(Examples, PublishedFocalLengthAndBackFocus) {
    struct Published {
        const char* file;
        Real focalLength, focalTolerance;
        Real backFocus, backFocusTolerance;
        Real beamDiameter;  // the entrance pupil the stop lets through
    };
    const Published table[] = {
        {"singlet.lns", 50.0L, 0.1L, 46.5L, 0.1L, 25.4L},
        {"achromat.lns", 100.0L, 0.2L, 97.1L, 0.2L, 25.4L},
        {"cooke-triplet.lns", 50.0L, 0.005L, 41.2365L, 0.005L, 12.5L},
        {"double-gauss.lns", 99.50L, 0.01L, 57.3145L + 0.21L, 0.02L, 100.0L / 3},
    };
    for (const auto& p : table) {
        SCOPED_TRACE(p.file);
        TOptSystem stored;
        LoadLensDataFile(ExamplePath(p.file), stored);
        EXPECT_NEAR(static_cast<double>(stored.FocalLength[0]), static_cast<double>(p.focalLength),
                    static_cast<double>(p.focalTolerance));
        EXPECT_NEAR(static_cast<double>(stored.BackFocus[0]), static_cast<double>(p.backFocus),
                    static_cast<double>(p.backFocusTolerance));
        EXPECT_EQ(stored.ImageDistance, stored.BackFocus[0]);
        EXPECT_NEAR(static_cast<double>(stored.BeamDiameter), static_cast<double>(p.beamDiameter),
                    0.005 * static_cast<double>(p.beamDiameter));

        // The file holds exactly what a paraxial trace of its data leaves (results,
        // powers, reduced thicknesses, pupils, beam, image plane), so opening it and
        // tracing again changes nothing.
        TOptSystem traced, scratch;
        traced.Assign(stored);
        ASSERT_TRUE(ComputeParaxial(traced, scratch));
        traced.ImageDistance = traced.BackFocus[0];
        EXPECT_EQ(traced.FocalLength[0], stored.FocalLength[0]);
        EXPECT_TRUE(LensDataBytes(traced) == LensDataBytes(stored));
    }
}

// The achromat brings C and F to one focus over ten times better than the singlet does.
TEST(Examples, AchromatCorrectsLongitudinalColour) {
    TOptSystem singlet, achromat;
    LoadLensDataFile(ExamplePath("singlet.lns"), singlet);
    LoadLensDataFile(ExamplePath("achromat.lns"), achromat);
    auto colour = [](const TOptSystem& s) { return std::fabs(s.BackFocus[1] - s.BackFocus[2]) / s.FocalLength[0]; };
    EXPECT_NEAR(static_cast<double>(colour(singlet)), 1 / 64.17, 0.002);  // about 1 / Abbe number of N-BK7
    EXPECT_LT(colour(achromat), colour(singlet) / 10);
}
