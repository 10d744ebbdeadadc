#pragma once
// Shared steps of the editor and paraxial window tests.
#include <QPushButton>
#include <string>

#include "analysis/ParAxialDataForm.h"
#include "app/MainWindow.h"
#include "app/Registry.h"
#include "editors/DataGridForm.h"
#include "editors/GlassDataForm.h"
#include "editors/MediumGridForm.h"
#include "model/OptSystem.h"
#include "widgets/Form.h"
#include "widgets/SpinEdit.h"
#include "widgets/StringGrid.h"

namespace velm::test {

// A new system (the main window's "新規") with n surfaces and w wavelengths,
// shown in the basic data editor in radius mode.
inline TDataGridForm& NewSystemInBasicEditor(int surfaces = 1, int wavelengths = 1) {
    TFormVELM& main = *Windows().FormVELM;
    main.BitBtn1Click();
    main.SpinEdit1->SetValue(surfaces);
    main.SpinEdit3->SetValue(wavelengths);
    main.N10->trigger();
    return *Windows().DataGridForm;
}

inline std::string Cell(const StringGrid* grid, int col, int row) { return grid->CellText(col, row); }

inline bool IsRed(const QPushButton* b) { return CaptionColor(b) == 0x0000FF; }
inline bool IsBlack(const QPushButton* b) { return CaptionColor(b) == 0x000000; }

}  // namespace velm::test
