#pragma once
#include <memory>
#include <string>
#include <vector>

#include "model/AgfCatalogue.h"
#include "model/OpticalMedium.h"
#include "model/StringGridIO.h"
#include "model/StringTable.h"
#include "platform/Real.h"

namespace velm {

// How an index cell that is empty (or "0") is read.
enum class EmptyIndexCell {
    Error,      // must hold a number
    One,        // empty gives 1.0
    OneOrZero,  // empty or the text "0" gives 1.0
};

// Where one refractive index of a glass row is found. Column -1 is the s line of
// the sumita catalogue, computed from its dispersion coefficients.
struct GlassIndexColumn {
    int Line;    // line index 0..9
    int Column;
    EmptyIndexCell Empty;
};

// One glass maker's catalogue file and the layout of its rows.
struct GlassCatalogueInfo {
    const char* Name;      // "HOYA", ... (the window's catalogue field)
    const char* FileName;  // "HOYA.txt", ...
    int HeadingRows;
    int SelectRow;         // row selected after loading; 0: keep the current row (at least 1)
    int NameColumn;
    int AbbeColumn;
    GlassIndexColumn Indices[10];  // in copy order t, s, r, C, d, e, F, g, h, i
};

// The six catalogues: HOYA, Ohara, schott, sumita, OldSchott, HIKARI.
extern const GlassCatalogueInfo GlassCatalogues[6];
// The catalogue of that exact name, or nullptr.
const GlassCatalogueInfo* FindGlassCatalogue(const std::string& name);
// dir (with or without a trailing separator) joined with the catalogue's file name.
std::string GlassCataloguePath(const std::string& dir, const GlassCatalogueInfo& info);

constexpr Real SumitaSLineWavelength = 0.85211L;  // micrometres
// The s-line index of a sumita glass from its coefficients A0..A5 (columns 44..49),
// rounded to five decimals the way it is stored: the text "0.00000" read back.
Real SumitaSLineIndex(const double coef[6]);

// Copies the glass in `row` of a loaded catalogue into a medium: name (cut to 255
// bytes), Abbe number, then the indices t, s, r, C, d, e, F, g, h, i. A cell that is
// not a number raises EConvertError; what was copied before it stays. Returns false
// (and changes nothing) when `catalogueName` names no catalogue.
bool CopyGlass(const std::string& catalogueName, const TStringTable& table, int row, TOpticalMedium& medium);

// "空気": name "air", Abbe number 1.0, every index 1.0.
void SetAirMedium(TOpticalMedium& medium);
// "反射空間": every index negated (the space after a mirror); twice restores it.
void ToggleMirrorSpace(TOpticalMedium& medium);
// True for the names "air" and "Air".
bool IsAirName(const std::string& glassName);

// Every line of a catalogue takes a row of 300 cells: a file with more lines than
// this is refused rather than filling the memory (the makers' files have a few
// hundred glasses).
constexpr int MaxCatalogueLines = 5000;

// The glass window's catalogue: a 300 x 300 table, the loaded catalogue's name,
// the number of heading rows and the selected row.
class TGlassCatalogue {
public:
    TStringTable Table{300, 300};
    TStringGridIO Loader;
    std::string CatalogueName;  // "" until a load, "air" after the air button
    int HeadingRows = 1;
    int HeadingColumns = 1;
    int CurrentRow = 1;         // the grid's current row
    int SelectedRow = 0;        // the row "選択" copies

    TGlassCatalogue() { Loader.TargetGrid = &Table; }
    TGlassCatalogue(const TGlassCatalogue&) = delete;
    TGlassCatalogue& operator=(const TGlassCatalogue&) = delete;

    // Empties the table, reads the catalogue file from `dir` (tab-delimited, quotes
    // kept), sets the heading rows and selects the first glass row. The table gains
    // rows when the file has more lines than it has rows. A missing file, or one of
    // more than MaxCatalogueLines lines, raises EInOutError with the table left empty.
    void Load(const std::string& dir, const GlassCatalogueInfo& info);
    // The same from the lines of a catalogue file already read; `fileName` (the
    // catalogue's own file name when empty) names the file in error messages.
    void LoadLines(const std::vector<std::string>& lines, const GlassCatalogueInfo& info,
                   const std::string& fileName = "");
    // Copies the selected row into the medium (see CopyGlass; for a loaded AGF
    // catalogue, FillMediumAtLines of the row's glass).
    bool CopySelected(TOpticalMedium& medium) const;

    // An AGF catalogue of the user's ("AGF読込"): one heading row, then a glass a
    // row: name, nd and vd as printed, the indices at t .. i as "選択" fills them
    // (six decimals, empty where the catalogue leaves the line empty), formula,
    // status and range. CatalogueName becomes the file name ("HOYA.agf"), which
    // names none of the six catalogues.
    void LoadAgf(AgfCatalogue catalogue);
    std::shared_ptr<const AgfCatalogue> Agf;  // the loaded AGF catalogue, if any
    // "空気" in the window: empty table, catalogue "air", one heading row and
    // column, row 1 selected.
    void SelectAir();
    // Empties the table and shows a medium's ten indices: `label` in cell (0, 1),
    // "nt" ... "ni" in row 0 and the indices (G15) below them in display order.
    void ShowMedium(const std::string& label, const TOpticalMedium& medium);

    // Glass names of the loaded catalogue, in file order.
    std::vector<std::string> GlassNames() const;
    // The row of the glass of that exact name, or -1.
    int FindGlass(const std::string& glassName) const;
};

}  // namespace velm
