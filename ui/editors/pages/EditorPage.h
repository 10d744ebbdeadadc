#pragma once
#include <QString>
#include <string>
#include <vector>

#include "platform/Real.h"

class QAbstractButton;

namespace velm {

class StringGrid;
class TOptSystem;

// Common part of the grid pages of the surface editors. A page owns the logic
// of its grids (headings, row labels, show, apply, double clicks) but not the
// widgets, which its host window creates under their own names, so that every
// window showing the same data shares one implementation.
//
// Editing marks the page: its grids turn navy and its apply and trace buttons
// red. Showing the page turns the grids and the apply buttons black again; the
// trace buttons turn black when a trace has run (their host does that).
class EditorPage {
public:
    virtual ~EditorPage() = default;

    std::vector<QAbstractButton*> ApplyButtons;
    std::vector<QAbstractButton*> TraceButtons;
    // Set by the first show: until then the grids are empty and apply does nothing.
    bool Shown = false;

    void MarkEdited();
    // Grids and apply buttons black.
    void MarkShown();
    // Grids, apply and trace buttons black.
    void MarkTraced();

protected:
    std::vector<StringGrid*> grids_;
};

// Cell helpers of the pages.
Real CellFloat(const StringGrid& grid, int col, int row);
std::string CellString(const StringGrid& grid, int col, int row);
void SetFloatCell(StringGrid& grid, int col, int row, Real value);  // general format, 15 digits
void SetIntCell(StringGrid& grid, int col, int row, int value);
// Makes `grid` an editing grid of `cols` columns and 67 rows with one fixed row and column.
void SetupEditorGrid(StringGrid& grid, int cols);
// Writes the headings of row 0 from column 1 on.
void SetHeadings(StringGrid& grid, const std::vector<const char*>& headings);

// Row labels of the grids with an object row, surface rows and an image row.
QString ObjectRowLabel();  // " 物点面"
QString ImageRowLabel();   // " 焦点面"
// Label of surface k in the grids that show surfaces only: " k 面".
QString SurfaceRowLabel(int k);

}  // namespace velm
