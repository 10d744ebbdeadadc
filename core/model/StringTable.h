#pragma once
#include <string>
#include <vector>

namespace velm {

// A plain two-dimensional table of text cells addressed as (column, row), the
// model behind a string grid. Texts are kept as the bytes they were given.
class TStringTable {
public:
    explicit TStringTable(int colCount = 300, int rowCount = 300);

    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    // Resizes the table; cells inside both the old and the new size keep their text.
    void SetSize(int colCount, int rowCount);

    // Range error outside the table.
    const std::string& Cell(int col, int row) const;
    void SetCell(int col, int row, const std::string& text);

    // Empties every cell; the size stays.
    void Clear();

private:
    size_t At(int col, int row) const;
    int colCount_;
    int rowCount_;
    std::vector<std::string> cells_;  // row-major
};

}  // namespace velm
