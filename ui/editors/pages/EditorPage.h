#pragma once
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "editors/pages/GridCells.h"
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

    // Parses the page's grids into `sys` (nothing before the first show).
    virtual void Apply(TOptSystem& sys) = 0;
    // Double click on the current cell of `grid` (flag toggling, shape cycling).
    virtual void DoubleClick(StringGrid* grid) { (void)grid; }

    // The commands a host runs on the grid events of its page.
    struct GridCommands {
        std::function<void()> Enter;     // Enter (the key is swallowed)
        std::function<void()> Click;     // a click in a cell; none: the click only moves the cell
        std::function<void()> DblClick;  // none: the page's own DoubleClick
    };
    // Wires every grid of the page alike in each window that hosts it: typing marks the
    // page edited, and Enter, clicks and double clicks run the host's commands.
    void ConnectGrids(GridCommands commands);
    // The page applied to the current system and every editor reloaded: what Enter and
    // a click do in most grids.
    std::function<void()> ApplyAndRefresh();

protected:
    std::vector<StringGrid*> grids_;
};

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
