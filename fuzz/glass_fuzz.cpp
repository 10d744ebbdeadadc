// Glass catalogue loader: any file loads into the window's table, and copying any
// of its rows into a medium under every catalogue kind either fills the medium
// with finite numbers or ends with a conversion or floating-point error.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "model/GlassCatalogue.h"
#include "model/OpticalMedium.h"
#include "model/StringGridIO.h"
#include "platform/Errors.h"

using namespace velm;
using velmfuzz::Expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines = SplitTextLines(std::string(reinterpret_cast<const char*>(data), size));
    // The window keeps its catalogue between loads; a table grown by a long file
    // starts afresh so that every run sees the window's first size.
    static std::unique_ptr<TGlassCatalogue> catalogue;
    if (!catalogue || catalogue->Table.RowCount() != 300) catalogue = std::make_unique<TGlassCatalogue>();

    // The table does not depend on the catalogue kind (only the heading rows and the
    // selection do), so one load per input serves all six column maps.
    const GlassCatalogueInfo& loaded = GlassCatalogues[size % std::size(GlassCatalogues)];
    try {
        catalogue->LoadLines(lines, loaded);
    } catch (const EInOutError& e) {  // a file too long to be a catalogue
        velmfuzz::ExpectNamesFile(e, loaded.FileName);
        return 0;
    }
    Expect(catalogue->SelectedRow >= 0 && catalogue->SelectedRow < catalogue->Table.RowCount(),
           "the selected row is outside the table");
    const int rows = std::min<int>(static_cast<int>(lines.size()), catalogue->Table.RowCount());
    for (const GlassCatalogueInfo& info : GlassCatalogues) {
        for (int row = info.HeadingRows; row < rows; ++row) {
            TOpticalMedium medium;
            try {
                Expect(CopyGlass(info.Name, catalogue->Table, row, medium), "a catalogue kind unknown by its name");
            } catch (const EConvertError& e) {
                // The message quotes the cell that is not a number: it must come from this row.
                const std::string message = e.what();
                const size_t end = message.rfind("' is not a valid");
                Expect(message.size() > 1 && message[0] == '\'' && end != std::string::npos &&
                           lines[row].find(message.substr(1, end - 1)) != std::string::npos,
                       "conversion error not about a cell of the row: " + message);
                continue;
            } catch (const EInvalidOp&) {
                continue;
            }
            Expect(std::isfinite(medium.AbbeNumber), "Abbe number not finite");
            for (Real n : medium.Index) Expect(std::isfinite(n), "refractive index not finite");
        }
    }
    return 0;
}
