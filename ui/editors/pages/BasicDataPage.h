#pragma once
#include "editors/pages/BasicColumns.h"
#include "editors/pages/EditorPage.h"

namespace velm {

// The basic page of the united data view: the basic data editor's surface
// columns and the refractive-index editor's medium columns in one grid of 16
// columns, with the Abbe number besides:
//   1 radius or curvature (by the page's own mode), 2 diameter, 3 spacing
//   (object distance in row 1), 4 glass name, 5 Abbe number, 6.. the index of
//   each line in use in display order.
class BasicDataPage : public EditorPage {
public:
    static constexpr int ColSurface = 1, ColDiameter = 2, ColSpacing = 3, ColGlass = 4, ColAbbe = 5, ColFirstLine = 6;

    explicit BasicDataPage(StringGrid* grid);

    StringGrid* Grid;
    CurvatureMode Mode = CurvatureMode::Radius;

    // Empties the grid, sets the mode and fills every column.
    void Show(TOptSystem& sys, CurvatureMode mode);
    // Surfaces (radius or curvature, diameter), object distance (also to the
    // drawings and the spot diagram's field), thicknesses, glass names, Abbe
    // numbers, then the indices line by line.
    void Apply(TOptSystem& sys) override;
};

}  // namespace velm
