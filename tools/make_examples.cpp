// Writes the example lens data files of examples/ from published prescriptions.
//
//   make_examples DATA_DIR EXAMPLES_DIR
//
// Each lens is built in code from its prescription table (radii, spacings and
// glass names as published); the refractive indices of all ten lines, the Abbe
// number and the glass name of every glass come from the makers' catalogues in
// DATA_DIR, read with the same column map as the glass window. Clear diameters
// not given by the source are sized from a paraxial marginal ray at the stated
// entrance pupil plus a chief ray at the stated field. The paraxial results are
// stored so that a freshly opened file shows its focal length.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/LensDataFile.h"
#include "model/OptSystem.h"
#include "trace/Paraxial.h"

using namespace velm;

namespace {

// ---- glass catalogues ----------------------------------------------------------

constexpr int SumitaComputedS = -1;  // the s line of sumita is computed from A0..A5

struct CatalogueLayout {
    const char* name;
    const char* file;
    int headingRows;
    int nameColumn;
    int abbeColumn;
    int lineColumn[10];  // by line index d, C, F, g, e, h, i, r, s, t
};

const CatalogueLayout Catalogues[] = {
    {"HOYA", "HOYA.txt", 1, 1, 4, {3, 13, 19, 21, 6, 22, 23, 12, 10, 9}},
    {"Ohara", "Ohara.txt", 2, 1, 24, {16, 12, 18, 21, 17, 22, 23, 11, 9, 8}},
    {"schott", "schott.txt", 7, 0, 3, {1, 123, 129, 131, 2, 132, 133, 122, 121, 120}},
    {"sumita", "sumita.txt", 3, 1, 2, {12, 9, 14, 16, 13, 18, 19, 8, SumitaComputedS, 6}},
    {"OldSchott", "OldSchott.txt", 1, 1, 2, {7, 6, 9, 10, 8, 11, 12, 5, 4, 3}},
    {"HIKARI", "HIKARI.txt", 1, 0, 12, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
};

struct Glass {
    std::string name;
    Real abbe = 0;
    Real index[10] = {};
};

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return cells;
        start = tab + 1;
    }
}

Real ParseCell(const std::string& cell, const std::string& where) {
    std::string t = cell;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    char* end = nullptr;
    Real v = std::strtold(t.c_str(), &end);
    if (t.empty() || *end != '\0') throw std::runtime_error("not a number in " + where + ": '" + cell + "'");
    return v;
}

// Index cell of a line: an empty cell (a line outside the maker's range) reads
// as 1.0, as the glass window does; sumita also writes "0" for none.
Real ReadIndexCell(const std::vector<std::string>& cells, int column, const CatalogueLayout& layout,
                   const std::string& where) {
    const std::string& cell = cells.at(static_cast<size_t>(column));
    if (cell.empty()) return 1.0L;
    if (std::string(layout.name) == "sumita" && cell == "0") return 1.0L;
    return ParseCell(cell, where);
}

// sumita lists the Schott dispersion coefficients; the s line (852.11 nm) is
// computed from them and kept to five decimals, as the glass window stores it.
Real SumitaSLine(const std::vector<std::string>& cells, const std::string& where) {
    double a[6];
    for (int k = 0; k < 6; ++k) a[k] = static_cast<double>(ParseCell(cells.at(44 + k), where));
    const double lambda = 0.85211;
    double n2 = a[0] + a[1] * std::pow(lambda, 2) + a[2] * std::pow(lambda, -2) + a[3] * std::pow(lambda, -4) +
                a[4] * std::pow(lambda, -6) + a[5] * std::pow(lambda, -8);
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", std::sqrt(n2));
    return ParseCell(text, where);
}

Glass FindGlass(const std::string& dataDir, const std::string& catalogue, const std::string& glassName) {
    for (const auto& layout : Catalogues) {
        if (catalogue != layout.name) continue;
        std::string path = dataDir + "/" + layout.file;
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + path);
        std::string line;
        for (int row = 0; std::getline(in, line); ++row) {
            if (row < layout.headingRows) continue;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            auto cells = SplitTabs(line);
            if (cells.at(static_cast<size_t>(layout.nameColumn)) != glassName) continue;
            std::string where = glassName + " (" + layout.file + ")";
            Glass g;
            g.name = glassName;
            g.abbe = ParseCell(cells.at(static_cast<size_t>(layout.abbeColumn)), where);
            for (int lineIndex = 0; lineIndex < 10; ++lineIndex) {
                int col = layout.lineColumn[lineIndex];
                g.index[lineIndex] = col == SumitaComputedS ? SumitaSLine(cells, where)
                                                            : ReadIndexCell(cells, col, layout, where);
            }
            return g;
        }
        throw std::runtime_error("glass " + glassName + " is not in " + path);
    }
    throw std::runtime_error("unknown catalogue " + catalogue);
}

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

// Marginal ray at the full entrance pupil plus chief ray at the full field,
// rounded up to 0.5 mm with 2 % to spare for the real rays; the stop gets
// exactly the marginal ray, so that it sets the beam.
void SizeClearDiameters(TOptSystem& sys, const Prescription& p) {
    int n = sys.GetSurfaceCount();
    auto marginal = ParaxialHeights(sys, p.entrancePupilDiameter / 2, 0);
    auto tilted = ParaxialHeights(sys, 0, std::tan(p.sizingFieldDegrees * 3.14159265358979323846L / 180));
    auto parallel = ParaxialHeights(sys, 1, 0);
    Real k = -tilted[p.stopSurface - 1] / parallel[p.stopSurface - 1];  // chief ray passes the stop centre
    for (int i = 1; i <= n; ++i) {
        Real chief = tilted[i - 1] + k * parallel[i - 1];
        Real d = 2 * (std::fabs(marginal[i - 1]) + std::fabs(chief));
        if (i == p.stopSurface)
            d = std::round(2 * std::fabs(marginal[i - 1]) * 1000) / 1000;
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

std::unique_ptr<TOptSystem> Build(const Prescription& p, const std::string& dataDir) {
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
        if (row.glass) {
            Glass g = FindGlass(dataDir, row.catalogue, row.glass);
            m.GlassName = g.name;
            m.AbbeNumber = g.abbe;
            for (int line = 0; line < 10; ++line) m.Index[line] = g.index[line];
        }
    }
    if (p.clearDiameter > 0)
        for (int i = 1; i <= n; ++i) sys->Surface(i).Diameter = p.clearDiameter;
    else
        SizeClearDiameters(*sys, p);
    CheckEdges(*sys, p);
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
        for (const auto& p : Prescriptions()) {
            auto sys = Build(p, dataDir);
            std::string path = outDir + "/" + p.fileName;
            SaveLensDataFile(path, *sys);
            std::printf("%s: %s, %d surfaces, stop %d\n", p.fileName, p.systemName, sys->GetSurfaceCount(),
                        sys->StopSurface);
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
