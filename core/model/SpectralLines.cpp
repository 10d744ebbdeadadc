#include "model/SpectralLines.h"

#include "platform/Errors.h"

namespace velm {

const Real LineWavelengthMicrons[10] = {
    0.5875618L,  // d  helium
    0.6562725L,  // C  hydrogen
    0.4861327L,  // F  hydrogen
    0.4358343L,  // g  mercury
    0.5460740L,  // e  mercury
    0.4046561L,  // h  mercury
    0.3650146L,  // i  mercury
    0.7065188L,  // r  helium
    0.85211L,    // s  caesium
    1.01398L,    // t  mercury
};

Real LineWavelengthMm(int line) {
    if (line < 0 || line >= 10) throw ERangeError();
    return LineWavelengthMicrons[line] / 1000;
}

}  // namespace velm
