#pragma once
#include "editors/pages/EditorPage.h"

namespace velm {

// "開口形": aperture flag, shape word, height, width, shift, tilt and central
// obscuration of surfaces 1..N (rows 1..N) and the image surface (row N+1).
class AperturePage : public EditorPage {
public:
    explicit AperturePage(StringGrid* grid);

    StringGrid* Grid;

    // The tilt is shown as arcsin of the stored sine, in degrees.
    void Show(TOptSystem& sys);
    // An unrecognised shape word stores "Round"; the tilt stores its sine and cosine.
    void Apply(TOptSystem& sys) override;
    // Double click: the flag column toggles, the shape column steps
    // Round -> Rect -> Oval -> UpperOval -> Round (other text stays).
    void DoubleClick(StringGrid* grid) override;
};

}  // namespace velm
