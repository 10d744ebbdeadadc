/*
 * Keeps the cells in one row-major vector, and every cell access goes through At, which
 * range-checks the column and row.
 */
#include "model/StringTable.h"

#include <algorithm>

#include "platform/Errors.h"

namespace velm {

// Both counts start at 0, so SetSize has nothing to copy during construction.
TStringTable::TStringTable(int colCount, int rowCount) : colCount_(0), rowCount_(0) {
    SetSize(colCount, rowCount);
}

void TStringTable::SetSize(int colCount, int rowCount) {
    if (colCount < 0 || rowCount < 0) throw ERangeError();
    std::vector<std::string> cells(static_cast<size_t>(colCount) * rowCount);
    // At still uses the old column count here. The members are updated only after the copy, so
    // changing that order would read the wrong cells. Example: going from 3x2 to 2x4 keeps columns
    // 0..1 of rows 0..1.
    for (int r = 0; r < std::min(rowCount, rowCount_); ++r)
        for (int c = 0; c < std::min(colCount, colCount_); ++c)
            cells[static_cast<size_t>(r) * colCount + c] = std::move(cells_[At(c, r)]);
    cells_ = std::move(cells);
    colCount_ = colCount;
    rowCount_ = rowCount;
}

size_t TStringTable::At(int col, int row) const {
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) throw ERangeError();
    return static_cast<size_t>(row) * colCount_ + col;
}

const std::string& TStringTable::Cell(int col, int row) const { return cells_[At(col, row)]; }

void TStringTable::SetCell(int col, int row, const std::string& text) { cells_[At(col, row)] = text; }

void TStringTable::Clear() {
    for (std::string& s : cells_) s.clear();
}

}  // namespace velm
