#pragma once
#include <QColor>

#include "analysis/DiffractionMtf.h"
#include "analysis/PointSpread.h"
#include "analysis/Wavefront.h"

class QPainter;

namespace velm {

// The pictures of the diffraction window, painted from the core's results into a box of
// w x h pixels.

// Colour of a value on the wavefront map's scale, -1 (blue) through 0 (green) to 1 (red).
QColor WavefrontColour(double v);
// Square of the map on the left: its side and origin for a box of w x h.
struct MapFrame {
    int Left = 0, Top = 0, Side = 0;
};
MapFrame WavefrontMapFrame(int w, int h);

// The wavefront error after piston and tilt in false colour over the pupil (meridional y
// up, sagittal z to the right), gray outside it and black where rays failed, with the
// colour scale from its lowest to its highest value, in waves, on the right.
void PaintWavefrontMap(QPainter& p, int w, int h, const TLineWavefront& wf, const TWavefrontStats& st);

// The central `fraction` of the PSF's field, y up, in gray levels against its brightest
// sample; `logScale`: four decades. The width shown is written in the corner.
void PaintPsfImage(QPainter& p, int w, int h, const TPsf& psf, double fraction, bool logScale);

// Sections of the PSF through the reference point over the same width: along y in red,
// along z in green; the height of the box is the larger peak of the two.
void PaintPsfSections(QPainter& p, int w, int h, const TPsf& psf, double fraction);

// MTF against frequency from 0 to the last frequency of the curves: diffraction in red,
// geometric in green, the diffraction limit in white; sagittal solid, tangential dotted.
void PaintMtfPlot(QPainter& p, int w, int h, const TMtfCurves& m);

}  // namespace velm
