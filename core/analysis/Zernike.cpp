#include "analysis/Zernike.h"

#include <Eigen/Dense>
#include <cmath>

#include "analysis/Wavefront.h"
#include "platform/Errors.h"

namespace velm {

namespace {

// Radial degree n, azimuthal order m and sine (true) or cosine of the fringe terms.
struct FringeTerm {
    int n, m;
    bool sine;
};
constexpr FringeTerm Fringe[FringeZernikeTerms] = {
    {0, 0, false},  {1, 1, false}, {1, 1, true},  {2, 0, false}, {2, 2, false}, {2, 2, true},  {3, 1, false},
    {3, 1, true},   {4, 0, false}, {3, 3, false}, {3, 3, true},  {4, 2, false}, {4, 2, true},  {5, 1, false},
    {5, 1, true},   {6, 0, false}, {4, 4, false}, {4, 4, true},  {5, 3, false}, {5, 3, true},  {6, 2, false},
    {6, 2, true},   {7, 1, false}, {7, 1, true},  {8, 0, false}, {5, 5, false}, {5, 5, true},  {6, 4, false},
    {6, 4, true},   {7, 3, false}, {7, 3, true},  {8, 2, false}, {8, 2, true},  {9, 1, false}, {9, 1, true},
    {10, 0, false}, {12, 0, false},
};

Real Factorial(int k) {
    Real f = 1;
    for (int i = 2; i <= k; ++i) f *= i;
    return f;
}

// R_n^m(rho) / rho^m as a polynomial in rho^2: the rho^m factor comes with the angular
// part, (x + i y)^m, which needs no angle and is exact at the centre.
Real RadialOverRhoM(int n, int m, Real rhoSq) {
    Real sum = 0;
    for (int k = 0; k <= (n - m) / 2; ++k) {
        const Real c = ((k % 2) ? -1 : 1) * Factorial(n - k) /
                       (Factorial(k) * Factorial((n + m) / 2 - k) * Factorial((n - m) / 2 - k));
        sum += c * std::pow(rhoSq, (n - m) / 2 - k);
    }
    return sum;
}

}  // namespace

Real FringeZernike(int j, Real x, Real y) {
    if (j < 1 || j > FringeZernikeTerms) throw ERangeError();
    const FringeTerm& t = Fringe[j - 1];
    // (x + i y)^m: rho^m cos(m theta) + i rho^m sin(m theta).
    Real re = 1, im = 0;
    for (int k = 0; k < t.m; ++k) {
        const Real r = re * x - im * y;
        im = re * y + im * x;
        re = r;
    }
    return RadialOverRhoM(t.n, t.m, x * x + y * y) * (t.sine ? im : re);
}

std::vector<Real> FitFringeZernike(const TLineWavefront& w, int terms) {
    if (terms < 1 || terms > FringeZernikeTerms) throw ERangeError();
    int rows = 0;
    for (double a : w.Amplitude)
        if (a > 0) ++rows;
    std::vector<Real> coef(terms, 0);
    if (rows == 0) return coef;
    Eigen::MatrixXd a(rows, terms);
    Eigen::VectorXd b(rows);
    int r = 0;
    for (size_t k = 0; k < w.Amplitude.size(); ++k) {
        if (w.Amplitude[k] <= 0) continue;
        const double s = std::sqrt(w.Amplitude[k]);
        for (int j = 1; j <= terms; ++j) a(r, j - 1) = s * static_cast<double>(FringeZernike(j, w.PupilZ[k], w.PupilY[k]));
        b(r) = s * w.Opd[k];
        ++r;
    }
    // Column-pivoting QR: a term the samples cannot tell from others gets no share.
    const Eigen::VectorXd c = a.colPivHouseholderQr().solve(b);
    for (int j = 0; j < terms; ++j) coef[j] = c(j);
    return coef;
}

}  // namespace velm
