#pragma once
#include "editors/pages/EditorPage.h"

namespace velm {

// "非球面係数": conic flag and coefficient, aspheric kind, trace method, term count
// and the first eight polynomial coefficients of the object surface, every
// surface and the image surface (rows 1, 2..N+1, N+2).
class AsphericPage : public EditorPage {
public:
    static constexpr int ShownTerms = 8;

    // Sets up `grid` (14 columns) and its headings.
    explicit AsphericPage(StringGrid* grid);

    StringGrid* Grid;

    void Show(TOptSystem& sys);
    // Column by column over all rows; a cell that fails ends the apply with the
    // values before it stored. The aspheric kind accepts 0..2, the trace method
    // 0..3 and the term count 0..32.
    void Apply(TOptSystem& sys) override;
    // Double click on the current cell: the flag column toggles.
    void DoubleClick(StringGrid* grid) override;
};

}  // namespace velm
