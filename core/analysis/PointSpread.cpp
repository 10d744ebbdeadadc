#include "analysis/PointSpread.h"

#include <cmath>
#include <complex>

#include "analysis/Fft.h"
#include "analysis/Wavefront.h"
#include "model/MathHelpers.h"

namespace velm {

namespace {

using Complex = std::complex<double>;

// Field sum of one line at image point (y, z) from the reference point: the pupil
// function times the plane wave of each sample's direction, as row and column factors.
class DirectSum {
public:
    explicit DirectSum(const TLineWavefront& w) : w_(w), field_(w.Amplitude.size()) {
        for (size_t j = 0; j < field_.size(); ++j)
            if (w.Amplitude[j] > 0) field_[j] = std::polar(w.Amplitude[j], -2 * M_PI * w.Opd[j]);
        rowFactor_.resize(w.SamplesY);
        colFactor_.resize(w.SamplesZ);
    }

    double Intensity(Real y, Real z) {
        const double ky = static_cast<double>(2 * Pi * w_.ScaleY * y / w_.Wavelength);
        const double kz = static_cast<double>(2 * Pi * w_.ScaleZ * z / w_.Wavelength);
        for (int iy = 0; iy < w_.SamplesY; ++iy) rowFactor_[iy] = std::polar(1.0, ky * static_cast<double>(w_.CentreY(iy)));
        for (int iz = 0; iz < w_.SamplesZ; ++iz) colFactor_[iz] = std::polar(1.0, kz * static_cast<double>(w_.CentreZ(iz)));
        Complex sum = 0;
        for (int iy = 0; iy < w_.SamplesY; ++iy) {
            Complex row = 0;
            const Complex* f = &field_[static_cast<size_t>(w_.Index(iy, 0))];
            for (int iz = 0; iz < w_.SamplesZ; ++iz) row += f[iz] * colFactor_[iz];
            sum += row * rowFactor_[iy];
        }
        return std::norm(sum);
    }

private:
    const TLineWavefront& w_;
    std::vector<Complex> field_, rowFactor_, colFactor_;
};

// Sums of the amplitudes and of their squares: the aberration-free peak field and the energy.
void AmplitudeSums(const TLineWavefront& w, double& sum, double& sumSq) {
    sum = sumSq = 0;
    for (double a : w.Amplitude) {
        sum += a;
        sumSq += a * a;
    }
}

// Index in the FFT output of image sample `offset` (from the reference point) for a
// pupil-to-angle scale of this sign: a negative scale mirrors the image.
int FftIndex(int offset, Real scale, int side) {
    const int k = scale < 0 ? -offset : offset;
    return ((k % side) + side) % side;
}

}  // namespace

TPsf ComputePsf(const TDiffractionRays& rays) {
    TPsf psf;
    const int side = rays.FftSize;
    psf.Side = side;
    psf.Spacing = rays.ImageSpacing;
    psf.Intensity.assign(static_cast<size_t>(side) * side, 0.0);
    FftGrid grid(side);
    double weightSum = 0, idealPeak = 0;
    for (const TLineWavefront& w : rays.Lines) if (w.Weight > 0) weightSum += static_cast<double>(w.Weight);
    for (const TLineWavefront& w : rays.Lines) {
        if (w.Weight <= 0) continue;
        double sum, sumSq;
        AmplitudeSums(w, sum, sumSq);
        if (sumSq <= 0) continue;
        grid.Clear();
        for (int iy = 0; iy < w.SamplesY; ++iy)
            for (int iz = 0; iz < w.SamplesZ; ++iz) {
                const int j = w.Index(iy, iz);
                if (w.Amplitude[j] > 0) grid.at(iy, iz) = std::polar(w.Amplitude[j], -2 * M_PI * w.Opd[j]);
            }
        InverseFft2D(grid);
        // Each line's PSF carries its weight as energy: |F|^2 sums to side^2 sumSq.
        const double share = static_cast<double>(w.Weight) / weightSum;
        const double scale = share / (static_cast<double>(side) * side * sumSq);
        idealPeak += scale * sum * sum;
        for (int r = 0; r < side; ++r) {
            const int fy = FftIndex(r - side / 2, w.ScaleY, side);
            for (int c = 0; c < side; ++c) {
                const int fz = FftIndex(c - side / 2, w.ScaleZ, side);
                psf.Intensity[static_cast<size_t>(r) * side + c] += scale * std::norm(grid.at(fy, fz));
            }
        }
    }
    if (!(idealPeak > 0)) return psf;

    // Scale to the aberration-free peak; the brightest sample, the centroid and the light
    // near the edges of the field.
    int bestR = side / 2, bestC = side / 2;
    double total = 0, edge = 0, sy = 0, sz = 0;
    const int border = side / 8;
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            double& v = psf.Intensity[static_cast<size_t>(r) * side + c];
            v /= idealPeak;
            if (v > psf.at(bestR, bestC)) {
                bestR = r;
                bestC = c;
            }
            total += v;
            sy += v * (r - side / 2);
            sz += v * (c - side / 2);
            if (r < border || c < border || r >= side - border || c >= side - border) edge += v;
        }
    }
    if (total > 0) {
        psf.CentroidY = sy / total * psf.Spacing;
        psf.CentroidZ = sz / total * psf.Spacing;
        psf.EdgeEnergy = edge / total;
    }

    // Pattern search for the true peak around the brightest sample, with the fields
    // summed directly at points between the samples.
    std::vector<DirectSum> sums;
    std::vector<double> factors;
    for (const TLineWavefront& w : rays.Lines) {
        if (w.Weight <= 0) continue;
        double sum, sumSq;
        AmplitudeSums(w, sum, sumSq);
        if (sumSq <= 0) continue;
        sums.emplace_back(w);
        factors.push_back(static_cast<double>(w.Weight) / weightSum / (static_cast<double>(side) * side * sumSq) / idealPeak);
    }
    auto intensity = [&](Real y, Real z) {
        double v = 0;
        for (size_t k = 0; k < sums.size(); ++k) v += factors[k] * sums[k].Intensity(y, z);
        return v;
    };
    Real y = (bestR - side / 2) * psf.Spacing, z = (bestC - side / 2) * psf.Spacing;
    double best = intensity(y, z);
    Real step = psf.Spacing / 2;
    for (int iteration = 0; iteration < 200 && step > psf.Spacing / 1024; ++iteration) {
        bool moved = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz) {
                if (dy == 0 && dz == 0) continue;
                const double v = intensity(y + dy * step, z + dz * step);
                if (v > best) {
                    best = v;
                    y += dy * step;
                    z += dz * step;
                    moved = true;
                }
            }
        if (!moved) step /= 2;
    }
    psf.Strehl = best;
    psf.PeakY = y;
    psf.PeakZ = z;
    return psf;
}

}  // namespace velm
