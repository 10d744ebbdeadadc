// Writes the example lens data files of examples/ from published prescriptions.
//
//   make_examples DATA_DIR EXAMPLES_DIR
//
// Each lens is built in code from its prescription table (radii, spacings and
// glass names as published); the refractive indices of all ten lines, the Abbe
// number and the glass name of every glass come from the makers' catalogues in
// DATA_DIR, copied by the glass window's own code. Clear diameters
// not given by the source are sized from the marginal ray at the stated
// entrance pupil plus a chief ray at the stated field. The paraxial results are
// stored so that a freshly opened file shows its focal length.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/GlassCatalogue.h"
#include "model/LensDataFile.h"
#include "model/OptSystem.h"
#include "trace/D3Ray.h"
#include "trace/Paraxial.h"
#include "trace/RayTrace.h"

using namespace velm;

namespace {

// ---- glass catalogues ----------------------------------------------------------

// Fills a medium with a catalogue glass exactly as the glass window's "選択" does.
// Each catalogue file is read once.
class GlassShelf {
public:
    explicit GlassShelf(std::string dataDir) : dataDir_(std::move(dataDir)) {}

    void Fill(TOpticalMedium& medium, const std::string& catalogue, const std::string& glassName) {
        const GlassCatalogueInfo* info = FindGlassCatalogue(catalogue);
        if (!info) throw std::runtime_error("unknown catalogue " + catalogue);
        auto& loaded = loaded_[catalogue];
        if (!loaded) {
            loaded = std::make_unique<TGlassCatalogue>();
            loaded->Load(dataDir_, *info);
        }
        int row = loaded->FindGlass(glassName);
        if (row < 0) throw std::runtime_error("glass " + glassName + " is not in " + info->FileName);
        loaded->SelectedRow = row;
        loaded->CopySelected(medium);
    }

private:
    std::string dataDir_;
    std::map<std::string, std::unique_ptr<TGlassCatalogue>> loaded_;
};

// ---- prescriptions --------------------------------------------------------------

constexpr Real Flat = 0;  // a plane surface in the tables below

struct PrescriptionSurface {
    Real radius;           // Flat for a plane
    Real thickness;        // to the next surface; after the last one, the published image distance
    const char* glass;     // medium after the surface; nullptr for air
    const char* catalogue;
};

struct Prescription {
    const char* fileName;
    const char* systemName;
    std::vector<PrescriptionSurface> surfaces;
    int stopSurface;
    Real entrancePupilDiameter;
    Real sizingFieldDegrees;  // half field angle whose chief ray the clear diameters take in
    Real clearDiameter;  // the published diameter of every surface; 0: sized from the rays
};

// The sources, with their focal lengths and back foci, are listed in examples/README.md.
std::vector<Prescription> Prescriptions() {
    return {
        // Thorlabs LA1131, plano-convex N-BK7, f = 50.0 mm, convex side towards the object.
        {"singlet.lns", "Singlet LA1131 f50",
         {{25.8L, 5.3L, "N-BK7", "schott"}, {Flat, 46.5L, nullptr, nullptr}},
         1, 25.4L, 0, 25.4L},
        // Thorlabs AC254-100-A, cemented achromat N-BK7 / SF5, f = 100.0 mm, crown towards the object.
        {"achromat.lns", "Achromat AC254-100-A f100",
         {{62.8L, 4.0L, "N-BK7", "schott"}, {-45.7L, 2.5L, "SF5", "schott"}, {-128.2L, 97.1L, nullptr, nullptr}},
         1, 25.4L, 0, 25.4L},
        // Cooke triplet f = 50 mm, f/4, 40 degree field (Geiser; Sasian's lens-design course).
        {"cooke-triplet.lns", "Cooke triplet f50 F4",
         {{23.713L, 4.831L, "N-LAK9", "schott"},
          {7331.288L, 5.86L, nullptr, nullptr},
          {-24.456L, 0.975L, "N-SF5", "schott"},
          {21.896L, 4.822L, nullptr, nullptr},
          {86.759L, 3.127L, "N-LAK9", "schott"},
          {-20.4942L, 41.2365L, nullptr, nullptr}},
         3, 12.5L, 20, 0},
        // Double Gauss f = 100 mm, f/3, 28 degree field, with a separate stop surface. The
        // diameters take in the 10 degree field unvignetted; the 14 degree edge of the field is
        // vignetted by the outer elements, as usual in this type.
        {"double-gauss.lns", "Double Gauss f100 F3",
         {{54.153246L, 8.746658L, "SK2", "OldSchott"},
          {152.521921L, 0.5L, nullptr, nullptr},
          {35.950624L, 14.0L, "SK16", "OldSchott"},
          {Flat, 3.77L, "F5", "OldSchott"},
          {22.269925L, 14.253729L, nullptr, nullptr},
          {Flat, 12.428L, nullptr, nullptr},
          {-25.685033L, 3.776965L, "F5", "OldSchott"},
          {Flat, 10.833L, "SK16", "OldSchott"},
          {-36.980221L, 0.5L, nullptr, nullptr},
          {196.417334L, 6.858L, "SK16", "OldSchott"},
          {-67.14755L, 57.314538L, nullptr, nullptr}},
         6, 100.0L / 3.0L, 10, 0},
    };
}

// ---- clear diameters ------------------------------------------------------------

// Paraxial heights at every surface (d line) of a ray starting at height y with
// slope u in object space.
std::vector<Real> ParaxialHeights(const TOptSystem& sys, Real y, Real u) {
    std::vector<Real> heights;
    Real n = sys.Medium(0).Index[0];
    for (int i = 1; i <= sys.GetSurfaceCount(); ++i) {
        heights.push_back(y);
        Real n2 = sys.Medium(i).Index[0];
        u = (n * u - y * (n2 - n) * sys.Surface(i).Curvature) / n2;
        n = n2;
        y += sys.Medium(i).Thickness * u;
    }
    return heights;
}

// Heights at every surface of the real ray parallel to the axis at height h
// (d line), traced with the apertures ignored.
std::vector<Real> RealRayHeights(TOptSystem& sys, Real h) {
    uint8_t rangeCheck = sys.RayRangeCheck;
    sys.RayRangeCheck = 0;
    TD3Ray ray;
    ray.Reset();
    ray.SetParallel(h);
    bool passed = TraceRay(sys, ray, 0);
    sys.RayRangeCheck = rangeCheck;
    if (!passed) throw std::runtime_error("the marginal ray does not pass the system");
    std::vector<Real> heights;
    for (int i = 1; i <= sys.GetSurfaceCount(); ++i) heights.push_back(ray.GetHitHeight(i));
    return heights;
}

// Paraxial marginal ray at the full entrance pupil plus chief ray at the sizing
// field, and at least the real marginal ray, rounded up to 0.5 mm with 2 % to
// spare. The stop gets the real marginal ray's diameter (rounded up to 1 um),
// so that it, and nothing else, sets the beam.
void SizeClearDiameters(TOptSystem& sys, const Prescription& p) {
    int n = sys.GetSurfaceCount();
    auto marginal = ParaxialHeights(sys, p.entrancePupilDiameter / 2, 0);
    auto realMarginal = RealRayHeights(sys, p.entrancePupilDiameter / 2);
    auto tilted = ParaxialHeights(sys, 0, std::tan(p.sizingFieldDegrees * 3.14159265358979323846L / 180));
    auto parallel = ParaxialHeights(sys, 1, 0);
    Real k = -tilted[p.stopSurface - 1] / parallel[p.stopSurface - 1];  // chief ray passes the stop centre
    for (int i = 1; i <= n; ++i) {
        Real chief = tilted[i - 1] + k * parallel[i - 1];
        Real beam = 2 * std::fabs(realMarginal[i - 1]);
        Real d = std::max(2 * (std::fabs(marginal[i - 1]) + std::fabs(chief)), beam);
        if (i == p.stopSurface)
            d = std::ceil(beam * 1000) / 1000;
        else
            d = std::ceil(d * 1.02L * 2) / 2;
        sys.Surface(i).Diameter = d;
    }
}

Real Sag(const TOpticalSurface& s, Real h) {
    if (s.Curvature == 0) return 0;
    Real r = 1 / s.Curvature;
    return r - std::copysign(std::sqrt(r * r - h * h), r);
}

// Every surface must exist over its clear diameter, and no glass element may
// come out thinner at its edge than 0.5 mm.
void CheckEdges(const TOptSystem& sys, const Prescription& p) {
    for (int i = 1; i <= sys.GetSurfaceCount(); ++i) {
        const auto& s = sys.Surface(i);
        if (s.Curvature != 0 && s.Diameter >= 2 / std::fabs(s.Curvature))
            throw std::runtime_error(std::string(p.fileName) + ": surface " + std::to_string(i) +
                                     " is smaller than its clear diameter");
        if (i == sys.GetSurfaceCount() || sys.Medium(i).Index[0] == 1) continue;
        const auto& next = sys.Surface(i + 1);
        Real h = std::max(s.Diameter, next.Diameter) / 2;
        if (sys.Medium(i).Thickness - Sag(s, h) + Sag(next, h) < 0.5L)
            throw std::runtime_error(std::string(p.fileName) + ": the element after surface " +
                                     std::to_string(i) + " is too thin at its edge");
    }
}

// ---- building and writing -------------------------------------------------------

std::unique_ptr<TOptSystem> Build(const Prescription& p, GlassShelf& glasses) {
    auto sys = std::make_unique<TOptSystem>();
    int n = static_cast<int>(p.surfaces.size());
    sys->SystemName = p.systemName;
    sys->SetSurfaceCount(static_cast<uint8_t>(n));
    sys->SetWavelengthCount(3);  // slots 1..3: d, C, F
    sys->StopSurface = static_cast<uint8_t>(p.stopSurface);
    sys->ObjectDistance = InfiniteObjectDistance;
    for (int i = 1; i <= n; ++i) {
        const auto& row = p.surfaces[static_cast<size_t>(i - 1)];
        TOpticalSurface& s = sys->Surface(i);
        if (row.radius == Flat) {
            s.Radius = FlatRadius;
            s.Curvature = 0;
        } else {
            s.Radius = row.radius;
            s.Curvature = 1 / row.radius;
        }
        TOpticalMedium& m = sys->Medium(i);
        m.Thickness = row.thickness;
        if (row.glass) glasses.Fill(m, row.catalogue, row.glass);
    }
    if (p.clearDiameter > 0)
        for (int i = 1; i <= n; ++i) sys->Surface(i).Diameter = p.clearDiameter;
    else
        SizeClearDiameters(*sys, p);
    CheckEdges(*sys, p);
    // Store the first-order results as the paraxial window leaves them, so that
    // a freshly opened file shows its focal length and its image plane.
    // The trace moves the object-space gap to the entrance pupil after it has
    // reduced that gap, so a second trace is what makes the stored state one that
    // tracing the opened file again leaves unchanged.
    TOptSystem scratch;
    for (int pass = 0; pass < 2; ++pass)
        if (!ComputeParaxial(*sys, scratch))
            throw std::runtime_error(std::string(p.fileName) + ": the paraxial trace failed");
    sys->ImageDistance = sys->BackFocus[0];
    return sys;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_examples DATA_DIR EXAMPLES_DIR\n");
        return 2;
    }
    std::string dataDir = argv[1], outDir = argv[2];
    try {
        std::filesystem::create_directories(outDir);
        GlassShelf glasses(dataDir);
        for (const auto& p : Prescriptions()) {
            auto sys = Build(p, glasses);
            std::string path = outDir + "/" + p.fileName;
            SaveLensDataFile(path, *sys);
            std::printf("%s: %s, %d surfaces, stop %d\n", p.fileName, p.systemName, sys->GetSurfaceCount(),
                        sys->StopSurface);
            std::printf("  focal length %.4Lf  back focus %.4Lf  beam diameter %.4Lf  entrance pupil %.4Lf"
                        "  exit pupil %.4Lf\n",
                        sys->FocalLength[0], sys->BackFocus[0], sys->BeamDiameter, sys->EntrancePupilPos,
                        sys->ExitPupilPos);
            for (int i = 1; i <= sys->GetSurfaceCount(); ++i) {
                const auto& m = sys->Medium(i);
                std::printf("  %2d  R %12.6Lf  t %10.6Lf  D %7.3Lf  %-8s nd %.6Lf  vd %.2Lf\n", i,
                            sys->Surface(i).Curvature == 0 ? 0.0L : sys->Surface(i).Radius, m.Thickness,
                            sys->Surface(i).Diameter, m.GlassName.c_str(), m.Index[0], m.AbbeNumber);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_examples: %s\n", e.what());
        return 1;
    }
    return 0;
}
