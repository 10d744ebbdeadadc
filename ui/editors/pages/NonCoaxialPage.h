#pragma once
#include "editors/pages/EditorPage.h"

namespace velm {

// "非共軸": decentring (面偏心), axis shift (光軸移動) and axis rotation (光軸回転)
// of the object surface, every surface and the image surface (rows 1, 2..N+1,
// N+2), each in its own grid.
class NonCoaxialPage : public EditorPage {
public:
    NonCoaxialPage(StringGrid* decenter, StringGrid* axisShift, StringGrid* axisRotation);

    StringGrid* Decenter;      // 判別, 傾角, 方位角, X, Y, Z
    StringGrid* AxisShift;     // 判別, X, Y, Z
    StringGrid* AxisRotation;  // 判別, 傾角, 方位角

    void Show(TOptSystem& sys);
    // The three grids in the order decentring, axis shift, axis rotation. The
    // decentring direction of surfaces 1..N follows each stored tilt and azimuth
    // (the object and image surfaces keep only the typed values); the axis
    // rotation matrix of every row does the same. The system's NonCoaxial flag
    // is left to the caller (UpdateNonCoaxial).
    void Apply(TOptSystem& sys) override;
    // Double click in one of the grids: its flag column toggles.
    void DoubleClick(StringGrid* grid) override;
};

// NonCoaxial := whether any surface has a non-coaxial flag on.
void UpdateNonCoaxial(TOptSystem& sys);

}  // namespace velm
