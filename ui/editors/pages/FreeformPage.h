#pragma once
#include "editors/pages/EditorPage.h"

namespace velm {

// "任意次数曲面": the arbitrary-order polynomial surface of surfaces 1..N (rows
// 1..N). `Main` holds the flag, trace method, tilt and term count; `YPowers`,
// `ZPowers` and `Coefs` hold terms 1..8 (columns 1..8).
class FreeformPage : public EditorPage {
public:
    static constexpr int ShownTerms = 8;

    FreeformPage(StringGrid* main, StringGrid* yPowers, StringGrid* zPowers, StringGrid* coefs);

    StringGrid* Main;
    StringGrid* YPowers;
    StringGrid* ZPowers;
    StringGrid* Coefs;

    void Show(TOptSystem& sys);
    // The flag, trace method (0..3), tilt (with the sine and cosine the trace
    // reads) and term count (0..32), then the Y powers, the Z powers and the
    // coefficients, column by column.
    void Apply(TOptSystem& sys) override;
    // Double click in `grid`: the flag column of `Main` toggles.
    void DoubleClick(StringGrid* grid) override;
};

}  // namespace velm
