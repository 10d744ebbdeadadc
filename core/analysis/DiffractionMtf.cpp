#include "analysis/DiffractionMtf.h"

#include <cmath>
#include <complex>

#include "analysis/Wavefront.h"
#include "model/MathHelpers.h"
#include "platform/Errors.h"

namespace velm {

namespace {

using Complex = std::complex<double>;

// Optical transfer of one line along one pupil direction at every whole shift, from the
// autocorrelation of its pupil function; normalised to 1 at zero shift.
struct LineTransfer {
    std::vector<Complex> tangential, sagittal;
    std::vector<double> limitTangential, limitSagittal;
};

// Autocorrelation of f along y (alongY) or z at shifts 0..shifts-1, in the direction the
// pupil-to-angle scale's sign gives; `norm` divides.
template <class T>
std::vector<T> ShiftProducts(const std::vector<T>& f, const TLineWavefront& w, bool alongY, int shifts, double norm) {
    std::vector<T> out(shifts, T(0));
    const int ny = w.SamplesY, nz = w.SamplesZ;
    const bool reversed = (alongY ? w.ScaleY : w.ScaleZ) < 0;
    for (int k = 0; k < shifts; ++k) {
        T sum = 0;
        const int dy = alongY ? (reversed ? -k : k) : 0;
        const int dz = alongY ? 0 : (reversed ? -k : k);
        for (int iy = std::max(0, -dy); iy < std::min(ny, ny - dy); ++iy)
            for (int iz = std::max(0, -dz); iz < std::min(nz, nz - dz); ++iz) {
                const T& a = f[static_cast<size_t>((iy + dy) * nz + iz + dz)];
                const T& b = f[static_cast<size_t>(iy * nz + iz)];
                if constexpr (std::is_same_v<T, Complex>)
                    sum += a * std::conj(b);
                else
                    sum += a * b;
            }
        out[k] = sum / norm;
    }
    return out;
}

LineTransfer Transfer(const TLineWavefront& w) {
    std::vector<Complex> field(w.Amplitude.size());
    double area = 0;
    for (size_t j = 0; j < field.size(); ++j) {
        if (w.Amplitude[j] <= 0) continue;
        field[j] = std::polar(w.Amplitude[j], -2 * M_PI * w.Opd[j]);
        area += w.Amplitude[j];
    }
    LineTransfer t;
    if (area <= 0) return t;
    // The cells hold the pupil averaged over their area, whose autocorrelation is the
    // pupil's own smoothed by one cell: the same for every whole shift but the first, where
    // it blunts the cusp of the transfer at zero. So the products are divided by the area,
    // not by their own value at zero, and the transfer at zero is 1, as it is for any pupil.
    t.tangential = ShiftProducts(field, w, true, w.SamplesY + 1, area);
    t.sagittal = ShiftProducts(field, w, false, w.SamplesZ + 1, area);
    t.limitTangential = ShiftProducts(w.Amplitude, w, true, w.SamplesY + 1, area);
    t.limitSagittal = ShiftProducts(w.Amplitude, w, false, w.SamplesZ + 1, area);
    t.tangential[0] = t.sagittal[0] = 1;
    t.limitTangential[0] = t.limitSagittal[0] = 1;
    return t;
}

// Value at a fractional shift, linear between the whole shifts; 0 beyond them.
template <class T>
T Interpolate(const std::vector<T>& v, double shift) {
    const int k = static_cast<int>(std::floor(shift));
    if (k < 0 || k >= static_cast<int>(v.size())) return T(0);
    const double f = shift - k;
    const T next = k + 1 < static_cast<int>(v.size()) ? v[k + 1] : T(0);
    return (1 - f) * v[k] + f * next;
}

// Geometric transfer at each frequency: the mean of exp(-2 pi i nu d) over the rays'
// image points, weighted by their areas. Frequencies that are whole multiples of one step
// (the curves) go by repeated multiplication instead of a sine and cosine each.
std::vector<Complex> GeometricTransfer(const TLineWavefront& w, const std::vector<double>& d,
                                       const std::vector<Real>& frequencies, double evenStep) {
    std::vector<Complex> sum(frequencies.size());
    double weight = 0;
    for (size_t j = 0; j < w.Amplitude.size(); ++j) {
        const double a = w.Amplitude[j];
        if (a <= 0) continue;
        weight += a;
        if (evenStep > 0) {
            const Complex step = std::polar(1.0, -2 * M_PI * evenStep * d[j]);
            Complex term = a;
            for (size_t k = 0; k < frequencies.size(); ++k, term *= step) sum[k] += term;
        } else {
            for (size_t k = 0; k < frequencies.size(); ++k)
                sum[k] += a * std::polar(1.0, -2 * M_PI * static_cast<double>(frequencies[k]) * d[j]);
        }
    }
    if (weight > 0)
        for (Complex& v : sum) v /= weight;
    return sum;
}

// evenStep > 0: frequencies[k] = k evenStep.
TMtfCurves Compute(const TDiffractionRays& rays, const std::vector<Real>& frequencies, double evenStep) {
    TMtfCurves out;
    out.Frequencies = frequencies;
    out.FrequencyStep = 1 / (rays.FftSize * rays.ImageSpacing);
    const size_t count = frequencies.size();
    std::vector<Complex> tan(count), sag(count), geoTan(count), geoSag(count);
    std::vector<double> limTan(count), limSag(count);
    double weightSum = 0;
    for (const TLineWavefront& w : rays.Lines)
        if (w.Weight > 0) weightSum += static_cast<double>(w.Weight);
    for (const TLineWavefront& w : rays.Lines) {
        if (w.Weight <= 0) continue;
        const double share = static_cast<double>(w.Weight) / weightSum;
        out.CutoffTangential = std::max(out.CutoffTangential, 2 * std::fabs(w.ScaleY) / w.Wavelength);
        out.CutoffSagittal = std::max(out.CutoffSagittal, 2 * std::fabs(w.ScaleZ) / w.Wavelength);
        const LineTransfer t = Transfer(w);
        const std::vector<Complex> gy = GeometricTransfer(w, w.ImageDY, frequencies, evenStep);
        const std::vector<Complex> gz = GeometricTransfer(w, w.ImageDZ, frequencies, evenStep);
        for (size_t k = 0; k < count; ++k) {
            const double shift = static_cast<double>(frequencies[k] / out.FrequencyStep);
            tan[k] += share * Interpolate(t.tangential, shift);
            sag[k] += share * Interpolate(t.sagittal, shift);
            limTan[k] += share * Interpolate(t.limitTangential, shift);
            limSag[k] += share * Interpolate(t.limitSagittal, shift);
            geoTan[k] += share * gy[k];
            geoSag[k] += share * gz[k];
        }
    }
    for (size_t k = 0; k < count; ++k) {
        out.Tangential.push_back(std::abs(tan[k]));
        out.Sagittal.push_back(std::abs(sag[k]));
        out.LimitTangential.push_back(limTan[k]);
        out.LimitSagittal.push_back(limSag[k]);
        out.GeometricTangential.push_back(std::abs(geoTan[k]));
        out.GeometricSagittal.push_back(std::abs(geoSag[k]));
    }
    return out;
}

}  // namespace

TMtfCurves ComputeDiffractionMtf(const TDiffractionRays& rays, const std::vector<Real>& frequencies) {
    for (Real nu : frequencies)
        if (!(nu >= 0)) throw ERangeError();
    return Compute(rays, frequencies, 0);
}

TMtfCurves DiffractionMtfCurves(const TDiffractionRays& rays) {
    int shifts = 0;
    for (const TLineWavefront& w : rays.Lines) shifts = std::max({shifts, w.SamplesY, w.SamplesZ});
    const Real step = 1 / (rays.FftSize * rays.ImageSpacing);
    std::vector<Real> frequencies;
    for (int k = 0; k <= shifts; ++k) frequencies.push_back(k * step);
    return Compute(rays, frequencies, static_cast<double>(step));
}

std::vector<Real> DefaultMtfFrequencies() {
    std::vector<Real> f;
    for (int k = 1; k <= 10; ++k) f.push_back(10 * k);
    return f;
}

}  // namespace velm
