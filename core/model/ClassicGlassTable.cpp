#include "model/ClassicGlassTable.h"

#include "platform/Errors.h"
#include "platform/ForeignText.h"
#include "platform/TextDecode.h"

namespace velm {

AgfCatalogue ReadClassicGlassTable(const std::vector<uint8_t>& bytes, const std::string& fileName) {
    AgfCatalogue cat;
    cat.FileName = fileName;
    cat.Name = "SCHOTT-CLASSIC";
    cat.Comment = "classic SCHOTT glasses (Sellmeier table)";
    for (const std::string& line : SplitForeignLines(DecodeText(bytes))) {
        const std::vector<std::string> t = Tokens(line);
        if (t.size() < 9) continue;
        Real v[8];
        bool numbers = true;
        for (int k = 0; k < 8 && numbers; ++k) numbers = NumberWord(t[k + 1], v[k]);
        if (!numbers) continue;  // the heading lines
        AgfGlass g;
        g.Name = t[0];
        if (g.Name.size() >= 2 && g.Name.front() == '"' && g.Name.back() == '"') g.Name = g.Name.substr(1, g.Name.size() - 2);
        g.Formula = 2;
        g.Nd = v[0];
        g.Vd = v[1];
        // Sellmeier 1 in the AGF order K1 L1 K2 L2 K3 L3 from B1 B2 B3 C1 C2 C3.
        for (int k = 0; k < 3; ++k) {
            g.Coef[2 * k] = v[2 + k];
            g.Coef[2 * k + 1] = v[5 + k];
        }
        cat.Glasses.push_back(std::move(g));
    }
    if (cat.Glasses.empty()) throw EInOutError("\"" + fileName + "\" holds no glass (not a classic SCHOTT table)");
    return cat;
}

}  // namespace velm
