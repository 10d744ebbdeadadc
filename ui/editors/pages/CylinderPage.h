#pragma once
#include "editors/pages/EditorPage.h"

namespace velm {

// "円筒面": cylinder kind (0..3), curvature of the z section and tilt of
// surfaces 1..N (rows 1..N) and of the image surface (row N+1).
class CylinderPage : public EditorPage {
public:
    explicit CylinderPage(StringGrid* grid);

    StringGrid* Grid;

    void Show(TOptSystem& sys);
    // The tilt also sets the sine and cosine the trace reads.
    void Apply(TOptSystem& sys) override;
};

}  // namespace velm
