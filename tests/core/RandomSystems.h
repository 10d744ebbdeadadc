#pragma once
// Randomly generated but well-formed optical systems, and the degenerate ones a user can
// still enter, for the sweep that runs every computation over them.
#include <cmath>
#include <random>
#include <string>

#include "model/MathHelpers.h"
#include "model/OptSystem.h"
#include "model/SurfaceEntry.h"

namespace velm::randomsys {

// Wavelengths (micrometres) of the ten lines, by line index: d C F g e h i r s t.
inline constexpr Real LineWavelength[10] = {0.5876L, 0.6563L, 0.4861L, 0.4358L, 0.5461L,
                                            0.4047L, 0.3650L, 0.7065L, 0.8521L, 1.0140L};

class Generator {
public:
    explicit Generator(uint64_t seed) : rng_(seed) {}

    Real Uniform(Real lo, Real hi) { return lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(rng_); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    Real Sign() { return Chance(0.5) ? 1 : -1; }

    // Mostly small systems, a few long ones up to the 64-surface limit.
    int SurfaceCount() {
        const double r = std::uniform_real_distribution<double>(0, 1)(rng_);
        if (r < 0.5) return Int(1, 4);
        if (r < 0.88) return Int(5, 10);
        if (r < 0.97) return Int(11, 24);
        return Int(25, 64);
    }

    // A glass of index nd and Abbe number v at every line (two-term Cauchy dispersion),
    // with the sign of the direction the light travels in.
    static void SetGlass(TOpticalMedium& m, Real nd, Real v, Real sign) {
        const Real dF = 1 / (LineWavelength[2] * LineWavelength[2]);
        const Real dC = 1 / (LineWavelength[1] * LineWavelength[1]);
        const Real b = (nd - 1) / v / (dF - dC);
        const Real dd = 1 / (LineWavelength[0] * LineWavelength[0]);
        for (int l = 0; l < 10; ++l) {
            const Real n = nd + b * (1 / (LineWavelength[l] * LineWavelength[l]) - dd);
            m.Index[l] = sign * n;
        }
        m.AbbeNumber = v;
        m.GlassName = nd == 1 ? "air" : "G";
    }

    // `rarity` thins out the special kinds on long systems, whose iterative surfaces would
    // otherwise dominate the run time of the sweep.
    void Kinds(TOpticalSurface& s, Real semi, double rarity) {
        auto Chance = [&](double p) { return this->Chance(p * rarity); };
        if (Chance(0.25)) {
            s.ConicOn = 1;
            s.Conic = Uniform(-2, 2);
        }
        if (Chance(0.2)) {
            s.AsphericKind = static_cast<uint8_t>(Int(1, 2));
            s.AsphericTermCount = static_cast<uint8_t>(this->Chance(0.3) ? 32 : Int(1, 8));
            s.TraceMethod = static_cast<uint8_t>(Int(0, 3));
            for (int k = 1; k <= s.AsphericTermCount; ++k) {
                // A sag of at most a few hundredths of the semi-diameter from each term.
                const int power = s.AsphericKind == 1 ? 2 * k : k + 1;
                s.AsphericCoef[k] = Uniform(-0.02L, 0.02L) * semi / std::pow(semi, static_cast<Real>(power));
            }
            // The slowly converging methods with all 32 terms cost hundreds of passes per ray;
            // the full set of terms is traced by the tangent-plane method.
            if (s.AsphericTermCount == MaxTerms) s.TraceMethod = 1;
        }
        if (Chance(0.12)) {
            s.FreeformOn = 1;
            s.FreeformTermCount = static_cast<uint8_t>(this->Chance(0.3) ? 32 : Int(1, 6));
            s.TraceMethod = static_cast<uint8_t>(Int(0, 3));
            SetFreeformTilt(s, Uniform(-90, 90));
            for (int k = 1; k <= s.FreeformTermCount; ++k) {
                const int py = Int(0, 4), pz = Int(0, 4);
                s.FreeformYPower[k] = py;
                s.FreeformZPower[k] = pz;
                const int power = py + pz > 0 ? py + pz : 1;
                s.FreeformCoef[k] = Uniform(-0.01L, 0.01L) * semi / std::pow(semi, static_cast<Real>(power));
            }
        }
        if (Chance(0.1)) {
            s.CylinderKind = static_cast<uint8_t>(Int(1, 3));
            s.CylinderCurvature = Uniform(-1, 1) / (4 * semi);
            SetCylinderTilt(s, s.CylinderKind == 3 ? Uniform(-90, 90) : s.CylinderKind == 2 ? 90 : 0);
        }
        if (Chance(0.06)) {
            s.FresnelKind = static_cast<uint8_t>(Int(1, 2));
            s.FresnelZeroZone = Uniform(0, semi / 2);
            s.FresnelPitch = Uniform(0.2L, 2);
        }
        if (Chance(0.12)) {
            s.ApertureOn = 1;
            s.ApertureShape = static_cast<uint8_t>(Int(1, 3));
            s.ApertureHeight = Uniform(0.5L, 2) * semi;
            s.ApertureWidth = Uniform(0.5L, 2) * semi;
            s.ApertureShiftY = Uniform(-0.2L, 0.2L) * semi;
            s.ApertureShiftZ = Uniform(-0.2L, 0.2L) * semi;
            SetApertureTilt(s, Uniform(-45, 45));
        }
        if (Chance(0.08)) s.CentralObscuration = Uniform(0, 0.6L) * 2 * semi;
        if (Chance(0.1)) {
            s.DecenterOn = 1;
            s.DecenterTilt = Uniform(-8, 8);
            s.DecenterAzimuth = Uniform(0, 360);
            UpdateDecenterDirection(s);
            s.DecenterShift = {Uniform(-0.5L, 0.5L), Uniform(-1, 1), Uniform(-1, 1)};
        }
        if (Chance(0.06)) {
            s.AxisRotationOn = 1;
            s.AxisRotationTilt = Uniform(-5, 5);
            s.AxisRotationAzimuth = Uniform(0, 360);
            UpdateAxisRotationMatrix(s);
        }
        if (Chance(0.06)) {
            s.AxisShiftOn = 1;
            s.AxisShift = {Uniform(-1, 1), Uniform(-2, 2), Uniform(-2, 2)};
        }
    }

    // A system of `n` surfaces (0: a random count): lenses and air gaps of moderate power,
    // sometimes mirrors, every surface kind now and then, random trace options, one to ten
    // wavelengths, an object at infinity or at a finite distance.
    void Fill(TOptSystem& sys, int n = 0) {
        sys.Clear();
        if (n == 0) n = SurfaceCount();
        sys.SystemName = "sweep";
        sys.SetSurfaceCount(static_cast<uint8_t>(n));
        sys.SetWavelengthCount(Int(1, 10));
        const Real scale = Uniform(20, 200);  // a typical radius
        Real direction = 1;                   // -1 after an odd number of mirrors
        bool inGlass = false;
        for (int k = 1; k <= n; ++k) {
            TOpticalSurface& s = sys.Surface(k);
            const Real semi = Uniform(0.05L, 0.3L) * scale;
            s.Diameter = 2 * semi;
            if (Chance(0.12))
                s.SetCurvatureValue(0);
            else
                s.SetCurvatureValue(Sign() / (scale * Uniform(0.6L, 4)));
            Kinds(s, semi, n <= 8 ? 1.0 : 8.0 / n);
            // The space after the surface: glass after an air surface, air after glass, and
            // now and then a mirror that sends the light back.
            TOpticalMedium& m = sys.Medium(k);
            const bool mirror = !inGlass && k > 1 && Chance(0.08);
            if (mirror) direction = -direction;
            inGlass = !mirror && !inGlass && k < n && Chance(0.55);
            if (inGlass)
                SetGlass(m, Uniform(1.45L, 1.95L), Uniform(20, 80), direction);
            else
                SetGlass(m, 1, 1e10L, direction);
            m.Thickness = direction * (inGlass ? Uniform(0.5L, 0.15L * scale) : Uniform(0, 0.3L * scale));
        }
        sys.StopSurface = static_cast<uint8_t>(Int(1, n));
        sys.ObjectDistance = Chance(0.35) ? -Uniform(2, 20) * scale : InfiniteObjectDistance;
        sys.SinMax = Chance(0.3);
        sys.RayRangeCheck = Chance(0.8);
        sys.ApertureInput = Chance(0.15);
        sys.FishEye = Chance(0.1);
        sys.Afocal = Chance(0.05);
        if (Chance(0.05)) {  // a tilted image plane
            TOpticalSurface& img = sys.ImageSurface();
            img.DecenterOn = 1;
            img.DecenterTilt = Uniform(-5, 5);
            UpdateDecenterDirection(img);
        }
        sys.NonCoaxial = sys.HasNonCoaxialSurface();
    }

private:
    std::mt19937_64 rng_;
};

// The systems a user can enter that have no sensible optics: every one must still end each
// computation with values, marked missing values or a message.
struct Degenerate {
    const char* Name;
    void (*Make)(TOptSystem&);
};

inline void Singlet(TOptSystem& s, Real thickness) {
    s.Clear();
    s.SetSurfaceCount(2);
    s.SetWavelengthCount(3);
    s.Surface(1).SetCurvatureValue(1 / 50.0L);
    s.Surface(2).SetCurvatureValue(-1 / 50.0L);
    s.Surface(1).Diameter = s.Surface(2).Diameter = 20;
    Generator::SetGlass(s.Medium(1), 1.5168L, 64.2L, 1);
    s.Medium(1).Thickness = thickness;
    s.Medium(2).Thickness = 40;
}

inline const Degenerate DegenerateSystems[] = {
    {"zero thickness everywhere",
     [](TOptSystem& s) {
         Singlet(s, 0);
         s.Medium(2).Thickness = 0;
     }},
    {"zero curvature everywhere",
     [](TOptSystem& s) {
         Singlet(s, 5);
         s.Surface(1).SetCurvatureValue(0);
         s.Surface(2).SetCurvatureValue(0);
     }},
    {"zero curvature, finite object",
     [](TOptSystem& s) {
         Singlet(s, 5);
         s.Surface(1).SetCurvatureValue(0);
         s.Surface(2).SetCurvatureValue(0);
         s.ObjectDistance = -100;
     }},
    {"zero diameters",
     [](TOptSystem& s) {
         Singlet(s, 5);
         s.Surface(1).Diameter = s.Surface(2).Diameter = 0;
     }},
    {"zero diameters without the aperture check",
     [](TOptSystem& s) {
         Singlet(s, 5);
         s.Surface(1).Diameter = s.Surface(2).Diameter = 0;
         s.RayRangeCheck = 0;
     }},
    {"coincident surfaces",
     [](TOptSystem& s) {
         Singlet(s, 5);
         s.SetSurfaceCount(3);
         s.Surface(3).Assign(s.Surface(2));
         s.Medium(3).Assign(s.Medium(2));
         s.Medium(2).Assign(s.Medium(1));
         s.Medium(2).Thickness = 0;
         s.Medium(1).Thickness = 5;
     }},
    {"coincident mirror and lens",
     [](TOptSystem& s) {
         Singlet(s, 0);
         Generator::SetGlass(s.Medium(1), 1, 1e10L, -1);
         s.Medium(2).Thickness = -40;
         for (int l = 0; l < 10; ++l) s.Medium(2).Index[l] = -1;
     }},
    {"one flat surface",
     [](TOptSystem& s) {
         s.Clear();
         s.SetSurfaceCount(1);
         s.SetWavelengthCount(1);
     }},
    {"zero diameter stop, finite object",
     [](TOptSystem& s) {
         Singlet(s, 5);
         s.Surface(2).Diameter = 0;
         s.StopSurface = 2;
         s.ObjectDistance = -200;
     }},
    {"object on the first surface",
     [](TOptSystem& s) {
         Singlet(s, 5);
         s.ObjectDistance = 0;
     }},
    {"sixty-four surfaces",
     [](TOptSystem& s) {
         s.Clear();
         s.SetSurfaceCount(64);
         s.SetWavelengthCount(10);
         for (int k = 1; k <= 64; ++k) {
             s.Surface(k).SetCurvatureValue(k % 2 ? 1 / 200.0L : -1 / 200.0L);
             s.Surface(k).Diameter = 10;
             Generator::SetGlass(s.Medium(k), k % 2 ? 1.5L : 1, k % 2 ? 60 : 1e10L, 1);
             s.Medium(k).Thickness = 1;
         }
     }},
};

}  // namespace velm::randomsys
