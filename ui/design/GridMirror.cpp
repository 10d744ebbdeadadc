#include "design/GridMirror.h"

#include "widgets/StringGrid.h"
#include "widgets/Text.h"

namespace velm {

void GridMirror::Show(const TStringTable& table) {
    if (grid_->ColCount() != table.ColCount()) grid_->SetColCount(table.ColCount());
    if (grid_->RowCount() != table.RowCount()) grid_->SetRowCount(table.RowCount());
    if (shown_.ColCount() != table.ColCount() || shown_.RowCount() != table.RowCount()) {
        // Cells outside the old size are new and empty; the others keep their text.
        shown_.SetSize(table.ColCount(), table.RowCount());
    }
    for (int r = 0; r < table.RowCount(); ++r) {
        for (int c = 0; c < table.ColCount(); ++c) {
            const std::string& text = table.Cell(c, r);
            if (text == shown_.Cell(c, r)) continue;
            grid_->SetCells(c, r, text);
            shown_.SetCell(c, r, text);
        }
    }
}

void GridMirror::Edited(int col, int row, const QString& text) {
    if (col < shown_.ColCount() && row < shown_.RowCount()) shown_.SetCell(col, row, FromQ(text));
}

}  // namespace velm
