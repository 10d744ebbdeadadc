#include "analysis/DiffractionPictures.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/Format.h"
#include "widgets/Canvas.h"
#include "widgets/Colors.h"

namespace velm {

namespace {

constexpr int ScaleWidth = 70;  // colour bar and its labels right of the map

std::string Label(Real v, int digits = 3) { return G(v, digits); }

// A step of 1, 2 or 5 times a power of ten giving some five to ten divisions of `range`.
double TickStep(double range) {
    if (!(range > 0)) return 1;
    const double raw = range / 6, decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= raw) return m * decade;
    return 10 * decade;
}

}  // namespace

QColor WavefrontColour(double v) {
    v = std::clamp(v, -1.0, 1.0);
    // Blue, cyan, green, yellow, red at -1, -0.5, 0, 0.5, 1.
    const double t = (v + 1) * 2;  // 0..4
    const int seg = std::min(3, static_cast<int>(t));
    const double f = t - seg;
    const int up = static_cast<int>(255 * f), down = 255 - up;
    switch (seg) {
        case 0: return QColor(0, up, 255);
        case 1: return QColor(0, 255, down);
        case 2: return QColor(up, 255, 0);
        default: return QColor(255, down, 0);
    }
}

MapFrame WavefrontMapFrame(int w, int h) {
    MapFrame f;
    f.Side = std::max(0, std::min(h - 20, w - ScaleWidth - 20));
    f.Left = 10;
    f.Top = (h - f.Side) / 2;
    return f;
}

void PaintWavefrontMap(QPainter& p, int w, int h, const TLineWavefront& wf, const TWavefrontStats& st) {
    const MapFrame f = WavefrontMapFrame(w, h);
    if (f.Side < 4 || wf.SamplesY == 0) return;
    // The scale runs from the lowest to the highest value of the map.
    double lo = 0, hi = 0;
    bool any = false;
    for (size_t j = 0; j < st.Residual.size(); ++j) {
        if (wf.Amplitude[j] <= 0) continue;
        lo = any ? std::min(lo, st.Residual[j]) : st.Residual[j];
        hi = any ? std::max(hi, st.Residual[j]) : st.Residual[j];
        any = true;
    }
    const double mid = (lo + hi) / 2, half = hi > lo ? (hi - lo) / 2 : 1;
    QImage map(f.Side, f.Side, QImage::Format_RGB32);
    map.fill(ColorFromBGR(clr::Gray));
    const QRgb failed = ColorFromBGR(clr::Black).rgb();
    for (int r = 0; r < f.Side; ++r) {
        const double py = 1 - 2 * (r + 0.5) / f.Side;
        for (int c = 0; c < f.Side; ++c) {
            const double pz = -1 + 2 * (c + 0.5) / f.Side;
            if (py * py + pz * pz > 1) continue;
            const int iy = static_cast<int>(std::lround(py / static_cast<double>(wf.StepY) + (wf.SamplesY - 1) / 2.0));
            const int iz = static_cast<int>(std::lround(pz / static_cast<double>(wf.StepZ) + (wf.SamplesZ - 1) / 2.0));
            if (iy < 0 || iz < 0 || iy >= wf.SamplesY || iz >= wf.SamplesZ) continue;
            const int j = wf.Index(iy, iz);
            map.setPixel(c, r, wf.Amplitude[j] > 0 ? WavefrontColour((st.Residual[j] - mid) / half).rgb() : failed);
        }
    }
    p.drawImage(f.Left, f.Top, map);

    // The scale: a bar from the highest value (top) to the lowest (bottom).
    Canvas c(p);
    const int x0 = f.Left + f.Side + 12, barW = 14;
    for (int r = 0; r < f.Side; ++r) {
        p.setPen(WavefrontColour(1 - 2.0 * r / std::max(1, f.Side - 1)));
        p.drawLine(x0, f.Top + r, x0 + barW - 1, f.Top + r);
    }
    c.SetFontColor(clr::Black);
    c.TextOut(x0 + barW + 3, f.Top, Label(hi) + " λ");
    c.TextOut(x0 + barW + 3, f.Top + f.Side / 2 - 6, Label(mid));
    c.TextOut(x0 + barW + 3, f.Top + f.Side - 14, Label(lo) + " λ");
}

void PaintPsfImage(QPainter& p, int w, int h, const TPsf& psf, double fraction, bool logScale) {
    const int side = std::min(w, h);
    if (side < 4 || psf.Side == 0) return;
    double peak = 0;
    for (double v : psf.Intensity) peak = std::max(peak, v);
    if (!(peak > 0)) return;
    const double shown = psf.Side * fraction;  // samples across the picture
    QImage image(side, side, QImage::Format_RGB32);
    for (int r = 0; r < side; ++r) {
        // Row r of the picture (top = +y) to the PSF's row.
        const int row = psf.Side / 2 + static_cast<int>(std::floor((0.5 - (r + 0.5) / side) * shown + 0.5));
        for (int c = 0; c < side; ++c) {
            const int col = psf.Side / 2 + static_cast<int>(std::floor(((c + 0.5) / side - 0.5) * shown + 0.5));
            double v = 0;
            if (row >= 0 && col >= 0 && row < psf.Side && col < psf.Side) v = psf.at(row, col) / peak;
            if (logScale) v = v > 1e-4 ? 1 + std::log10(v) / 4 : 0;
            const int g = std::clamp(static_cast<int>(v * 255 + 0.5), 0, 255);
            image.setPixel(c, r, qRgb(g, g, g));
        }
    }
    p.drawImage((w - side) / 2, (h - side) / 2, image);
    Canvas c(p);
    c.SetFontColor(clr::Yellow);
    const Real width = shown * psf.Spacing * 1000;  // micrometres
    c.TextOut((w - side) / 2 + 4, (h - side) / 2 + 2, "幅 " + Label(width) + " μm");
}

void PaintPsfSections(QPainter& p, int w, int h, const TPsf& psf, double fraction) {
    Canvas c(p);
    c.SetPenColor(clr::White);
    c.SetBrushClear();
    c.Rectangle(0, 0, w, h);
    if (psf.Side == 0 || w < 4 || h < 4) return;
    const int mid = psf.Side / 2;
    double top = 0;
    for (int k = 0; k < psf.Side; ++k) top = std::max({top, psf.at(k, mid), psf.at(mid, k)});
    if (!(top > 0)) return;
    const double shown = psf.Side * fraction;
    auto section = [&](bool alongY, uint32_t colour) {
        c.SetPenColor(colour);
        for (int x = 0; x < w; ++x) {
            const int k = mid + static_cast<int>(std::floor(((x + 0.5) / w - 0.5) * shown + 0.5));
            const double v = k >= 0 && k < psf.Side ? (alongY ? psf.at(k, mid) : psf.at(mid, k)) : 0;
            const int y = h - 1 - static_cast<int>(v / top * (h - 2));
            if (x == 0)
                c.MoveTo(x, y);
            else
                c.LineTo(x, y);
        }
    };
    section(true, clr::Red);
    section(false, clr::Lime);
    c.SetFontColor(clr::White);
    c.TextOut(4, 2, Label(top));
}

void PaintMtfPlot(QPainter& p, int w, int h, const TMtfCurves& m) {
    Canvas c(p);
    c.SetPenStyle(Qt::SolidLine);
    c.SetPenColor(clr::White);
    c.SetBrushClear();
    c.Rectangle(0, 0, w, h);
    const int bottom = h - 16;  // room for the frequency labels
    for (int k = 1; k <= 9; ++k) {
        const int y = bottom - bottom * k / 10;
        c.MoveTo(0, y);
        c.LineTo(w, y);
    }
    c.MoveTo(0, bottom);
    c.LineTo(w, bottom);
    if (m.Frequencies.size() < 2) return;
    const double top = static_cast<double>(m.Frequencies.back());
    if (!(top > 0)) return;
    const double tick = TickStep(top);
    c.SetFontColor(clr::White);
    for (double f = tick; f < top; f += tick) {
        const int x = static_cast<int>(f / top * (w - 1));
        c.MoveTo(x, 0);
        c.LineTo(x, bottom);
        c.TextOut(x + 2, bottom + 1, Label(f, 4));
    }
    c.TextOut(2, bottom + 1, "本/mm");
    auto curve = [&](const std::vector<Real>& v, uint32_t colour, Qt::PenStyle style) {
        c.SetPenColor(colour);
        c.SetPenStyle(style);
        for (size_t k = 0; k < v.size() && k < m.Frequencies.size(); ++k) {
            const int x = static_cast<int>(static_cast<double>(m.Frequencies[k]) / top * (w - 1));
            const int y = bottom - static_cast<int>(std::clamp(static_cast<double>(v[k]), 0.0, 1.0) * (bottom - 1));
            if (k == 0)
                c.MoveTo(x, y);
            else
                c.LineTo(x, y);
        }
    };
    curve(m.LimitSagittal, clr::White, Qt::SolidLine);
    curve(m.LimitTangential, clr::White, Qt::DotLine);
    curve(m.GeometricSagittal, clr::Lime, Qt::SolidLine);
    curve(m.GeometricTangential, clr::Lime, Qt::DotLine);
    curve(m.Sagittal, clr::Red, Qt::SolidLine);
    curve(m.Tangential, clr::Red, Qt::DotLine);
    c.SetPenStyle(Qt::SolidLine);
}

}  // namespace velm
