#pragma once
#include "platform/Real.h"

namespace velm {

// Wavelengths of the ten spectral lines in micrometres, by line index
// (d, C, F, g, e, h, i, r, s, t), as the glass makers tabulate them.
constexpr Real LineWavelengthUm[10] = {0.5875618L, 0.6562725L, 0.4861327L, 0.4358343L, 0.546074L,
                                       0.4046561L, 0.3650146L, 0.706519L,  0.85211L,   1.01398L};

}  // namespace velm
