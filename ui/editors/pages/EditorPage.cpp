#include "editors/pages/EditorPage.h"

#include "app/RefreshChain.h"
#include "model/OptSystem.h"
#include "platform/Format.h"
#include "platform/Parse.h"
#include "widgets/Colors.h"
#include "widgets/Form.h"
#include "widgets/StringGrid.h"

namespace velm {

void EditorPage::MarkEdited() {
    for (StringGrid* g : grids_) g->SetTextColorBGR(clr::Navy);
    for (QAbstractButton* b : ApplyButtons) SetCaptionColor(b, clr::Red);
    for (QAbstractButton* b : TraceButtons) SetCaptionColor(b, clr::Red);
}

void EditorPage::MarkShown() {
    for (StringGrid* g : grids_) g->SetTextColorBGR(clr::Black);
    for (QAbstractButton* b : ApplyButtons) SetCaptionColor(b, clr::Black);
}

void EditorPage::MarkTraced() {
    MarkShown();
    for (QAbstractButton* b : TraceButtons) SetCaptionColor(b, clr::Black);
}

std::function<void()> EditorPage::ApplyAndRefresh() {
    return [this] {
        Apply(CurrentSystem());
        RefreshAll();
    };
}

void EditorPage::ConnectGrids(GridCommands commands) {
    for (StringGrid* g : grids_) {
        g->OnSetEditText = [this](int, int, const QString&) { MarkEdited(); };
        if (commands.Enter)
            g->OnKeyPress = [enter = commands.Enter](char& key) {
                if (key != '\r') return;
                key = 0;
                enter();
            };
        if (commands.Click) g->OnClick = commands.Click;
        if (commands.DblClick)
            g->OnDblClick = commands.DblClick;
        else
            g->OnDblClick = [this, g] { DoubleClick(g); };
    }
}

void SetupEditorGrid(StringGrid& grid, int cols) {
    grid.SetColCount(cols);
    grid.SetRowCount(67);
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    grid.SetEditable(true);
}

void SetHeadings(StringGrid& grid, const std::vector<const char*>& headings) {
    for (size_t c = 0; c < headings.size(); ++c) grid.SetCells(static_cast<int>(c) + 1, 0, headings[c]);
}

QString ObjectRowLabel() { return QString::fromUtf8(" 物点面"); }
QString ImageRowLabel() { return QString::fromUtf8(" 焦点面"); }
QString SurfaceRowLabel(int k) { return QString::fromStdString(" " + std::to_string(k) + " 面"); }

}  // namespace velm
