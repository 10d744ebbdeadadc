/*
 * Runs both calculations from the command line. It feeds ten argument texts to the conic
 * calculation, then runs the conversion with the given K1 and K2, or with the computed values
 * formatted as text, and writes both reports.
 */
#include "Batch.h"

#include "CalcErrors.h"
#include "NumberText.h"
#include "RitcheyChretien.h"

namespace duomir {

int RunBatch(const std::vector<std::string>& values, std::ostream& out, std::ostream& err) {
    // Ten values are the conic inputs, and twelve add K1 and K2; any other count prints the usage
    // and returns 2 before any calculation.
    if (values.size() != 10 && values.size() != 12) {
        err << "usage: duomir --batch R1 R2 d f BFL h1 h2 h3 u2 u3 [K1 K2]\n";
        return 2;
    }
    // Only CalcError and its subclasses are caught here; any other exception leaves RunBatch.
    try {
        const ConicInputTexts conicTexts{values[0], values[1], values[2], values[3], values[4],
                                         values[5], values[6], values[7], values[8], values[9]};
        const ConicResults conics = ComputeConics(conicTexts);
        // Like the window: the conversion reads the conic coefficients as text.
        const std::string K1 = values.size() == 12 ? values[10] : FormatG(conics.saijoK1);
        const std::string K2 = values.size() == 12 ? values[11] : FormatG(conics.saijoK2);
        const SeriesResults series = ComputeSeries({values[0], values[1], K1, K2});
        out << ConicReport(conics) << SeriesReport(series);
        out.flush();
        return 0;
    } catch (const CalcError& e) {
        err << "duomir: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace duomir
