#pragma once
#include <QString>

#include "model/StringTable.h"

namespace velm {

class StringGrid;

// Shows a table of texts computed by the core in a string grid, touching only the cells
// whose text changed since the last showing (the tables have up to 50 000 cells).
class GridMirror {
public:
    explicit GridMirror(StringGrid* grid) : grid_(grid), shown_(0, 0) {}
    void Show(const TStringTable& table);
    // A cell the user typed into already shows its text.
    void Edited(int col, int row, const QString& text);

private:
    StringGrid* grid_;
    TStringTable shown_;
};

}  // namespace velm
