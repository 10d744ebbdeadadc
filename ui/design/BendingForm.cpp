#include "design/BendingForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "design/DesignLinks.h"
#include "model/OptSystem.h"
#include "platform/Format.h"
#include "platform/Spreadsheet.h"
#include "widgets/Canvas.h"
#include "widgets/Colors.h"
#include "widgets/Cursor.h"
#include "widgets/Controls.h"
#include "widgets/Dialogs.h"
#include "widgets/PaintBox.h"
#include "widgets/SpinEdit.h"
#include "widgets/StringGrid.h"
#include "widgets/Text.h"

namespace velm {

namespace {

}  // namespace

TBendingForm::TBendingForm(QWidget* parent) : TForm(parent) {
    setObjectName("BendingForm");
    SetCaption("ベンディングによる収差係数変化");
    resize(980, 460);

    Label1 = MakeLabel(this, "Label1", "基準面");
    SpinEdit1 = MakeSpinEdit(this, "SpinEdit1", 1, MaxSurfaces, 1);
    Label2 = MakeLabel(this, "Label2", "対向面");
    SpinEdit2 = MakeSpinEdit(this, "SpinEdit2", 1, MaxSurfaces, 2);
    Label3 = MakeLabel(this, "Label3", "ベンディング量：");
    SpinEdit3 = MakeSpinEdit(this, "SpinEdit3", 1, 100, 2);
    Label4 = MakeLabel(this, "Label4", "％");
    Button1 = MakeButton(this, "Button1", "計算");
    Button2 = MakeButton(this, "Button2", "確定");
    Button3 = MakeButton(this, "Button3", "変化表作成");
    Button4 = MakeButton(this, "Button4", "Excel-Output");

    auto* top = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, SpinEdit1, Label2, SpinEdit2, Label3, SpinEdit3, Label4})
        top->addWidget(w);
    top->addSpacing(12);
    for (QWidget* w : std::initializer_list<QWidget*>{Button1, Button2, Button3, Button4}) top->addWidget(w);
    top->addStretch(1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName("TabSheet3");
    PageControl1->addTab(TabSheet1, "ベンディング表");
    PageControl1->addTab(TabSheet2, "変化量グラフ");
    PageControl1->addTab(TabSheet3, "変化表");

    StringGrid1 = MakeGrid(TabSheet1, "StringGrid1", 11, 12);
    StringGrid1->SetDefaultColWidth(84);
    StringGrid1->SetColWidths(0, 56);
    auto* page1 = new QVBoxLayout(TabSheet1);
    page1->addWidget(StringGrid1);

    PaintBox1 = MakePaintBox(TabSheet2, "PaintBox1");
    PaintBox1->setMinimumSize(400, 300);
    PaintBox1->OnPaint = [this](QPainter& p) { PaintGraph(p); };
    Label5 = MakeLabel(TabSheet2, "Label5", "スケール：");
    Label6 = MakeLabel(TabSheet2, "Label6", "");
    ScrollBar1 = MakeScrollBar(TabSheet2, "ScrollBar1", Qt::Vertical, 1, 1000, 10, 300);
    const char* names[] = {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6", "CheckBox7"};
    const char* captions[] = {"球面収差", "コマ収差", "非点収差", "ﾍﾟｯﾂﾊﾟｰﾙ和", "歪曲収差", "色収差", "倍率色収差"};
    QCheckBox** boxes[] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4, &CheckBox5, &CheckBox6, &CheckBox7};
    auto* checks = new QVBoxLayout;
    checks->addWidget(Label5);
    checks->addWidget(Label6);
    for (int i = 0; i < 7; ++i) {
        *boxes[i] = MakeCheckBox(TabSheet2, names[i], captions[i]);
        (*boxes[i])->setChecked(i == 0);  // spherical aberration is shown from the start
        checks->addWidget(*boxes[i]);
        connect(*boxes[i], &QCheckBox::toggled, this, [this] { RunCommand([this] { CheckBoxClick(); }); });
    }
    checks->addStretch(1);
    auto* page2 = new QHBoxLayout(TabSheet2);
    page2->addWidget(PaintBox1, 1);
    page2->addWidget(ScrollBar1);
    page2->addLayout(checks);

    Memo1 = new QPlainTextEdit(TabSheet3);
    Memo1->setObjectName("Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setPlainText(QString::fromUtf8(ChangeTableMemoTitle));
    auto* page3 = new QVBoxLayout(TabSheet3);
    page3->addWidget(Memo1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);

    SpinEdit1->OnChange = [this] { SpinEdit1Change(); };
    SpinEdit2->OnChange = [this] { SpinEdit2Change(); };
    SpinEdit3->OnChange = [this] { SpinEdit3Change(); };
    OnScrollBarChange(ScrollBar1, [this] { ScrollBar1Change(); });
    OnClick(Button1, [this] { Button1Click(); });
    OnClick(Button2, [this] { Button2Click(); });
    OnClick(Button3, [this] { Button3Click(); });
    OnClick(Button4, [this] { Button4Click(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { RunCommand([this] { PageControl1Change(); }); });
    PageControl1Change();
}

TBendingForm::~TBendingForm() = default;

void TBendingForm::FormCreate() {
    States = CoefficientBendingStates{};
    ChangeTable = CoefficientChangeTable{};
    SetSurfaceLimits();
    GraphScale = ScrollBar1->value() / 100.0L;
    FillBendingTable();
    // Fresh work systems; the old ones go.
    BendSystem = std::make_unique<TOptSystem>();
    BendSystem->Clear();
    ChangeSystem = std::make_unique<TOptSystem>();
    ChangeSystem->Clear();
}

void TBendingForm::FormShow() {
    SetSurfaceLimits();
    GraphScale = ScrollBar1->value() / 100.0L;
    Label6->setText(ToQ(FloatToStr(GraphScale)));
    DrawBendingGraph();
}

void TBendingForm::SetSurfaceLimits() {
    if (CurrentSystem().GetSurfaceCount() == 1) {
        SpinEdit1->SetMinValue(1);
        SpinEdit2->SetMinValue(1);
        SpinEdit1->SetMaxValue(2);
        SpinEdit2->SetMaxValue(2);
    } else {
        SpinEdit1->SetMaxValue(CurrentSystem().GetSurfaceCount());
        SpinEdit2->SetMaxValue(CurrentSystem().GetSurfaceCount());
    }
}

void TBendingForm::SpinEdit1Change() { BaseSurface = SpinEdit1->Value(); }
void TBendingForm::SpinEdit2Change() { OppositeSurface = SpinEdit2->Value(); }
void TBendingForm::SpinEdit3Change() { BendFraction = SpinEdit3->Value() * 0.01; }

void TBendingForm::ScrollBar1Change() {
    GraphScale = ScrollBar1->value() / 100.0L;
    Label6->setText(ToQ(FloatToStr(GraphScale)));
    DrawBendingGraph();
}

void TBendingForm::Button1Click() {
    if (CurrentSystem().GetSurfaceCount() == 1) return;
    BaseSurface = SpinEdit1->Value();
    OppositeSurface = SpinEdit2->Value();
    BendFraction = SpinEdit3->Value() * 0.01;
    HourglassCursor busy;
    ComputeBending(*BendSystem, CurrentSystem(), MergeSystem(), BaseSurface, OppositeSurface, BendFraction, States);
    DrawBendingGraph();
    FillBendingTable();
}

void TBendingForm::Button2Click() {
    // Before the first computation the work copy is an empty system: nothing to confirm.
    if (!ApplyBendingState(*BendSystem, CurrentSystem(), States, BendStateOfRow(StringGrid1->Row()))) return;
    ConfirmThroughDataEditor(false);
}

void TBendingForm::Button3Click() {
    BendFraction = SpinEdit3->Value() * 0.01;
    HourglassCursor busy;
    BuildChangeTable(*ChangeSystem, CurrentSystem(), MergeSystem(), BendFraction, ChangeTable);
    for (const std::string& line : ChangeTableMemoLines(ChangeTable)) Memo1->appendPlainText(ToQ(line));
}

void TBendingForm::Button4Click() {
    // Each export replaces the workbook of the one before.
    StartVisibleWorkbook(SpreadsheetApp, SpreadsheetWorkbook, SpreadsheetWorksheet);
    ExportChangeTable(ChangeTable, CurrentSystem(), *SpreadsheetWorksheet);
    SpreadsheetApp->Update();
}

void TBendingForm::PageControl1Change() {
    const bool changeTablePage = PageControl1->currentIndex() == 2;
    Button1->setVisible(!changeTablePage);
    Button2->setVisible(!changeTablePage);
    Button3->setVisible(changeTablePage);
    Button4->setVisible(changeTablePage);
}

void TBendingForm::CheckBoxClick() { DrawBendingGraph(); }

void TBendingForm::FillBendingTable() {
    const TextTable t = BendingTableTexts(States, BendFraction);
    for (int r = 0; r < static_cast<int>(t.size()); ++r)
        for (int c = 0; c < static_cast<int>(t[r].size()); ++c) StringGrid1->SetCells(c, r, t[r][c]);
}

void TBendingForm::DrawBendingGraph() {
    PaintBox1->update();
    SetCaption("ベンディングによる収差係数変化/" + FromQ(SjisToQ(CurrentSystem().SystemName)));
}

void TBendingForm::PaintGraph(QPainter& painter) {
    Canvas c(painter);
    const int w = PaintBox1->width();
    const int h = PaintBox1->height();
    c.SetPenColor(clr::Black);
    c.SetBrushColor(clr::Black);
    c.Rectangle(0, 0, w, h);
    c.SetPenColor(clr::Gray);
    c.MoveTo(0, h / 2);
    c.LineTo(w, h / 2);
    c.MoveTo(w / 2, 0);
    c.LineTo(w / 2, h);
    struct Series {
        QCheckBox* box;
        CoefficientSeries series;
        uint32_t colour;
    };
    const Series series[] = {
        {CheckBox1, SeriesSpherical, clr::White},     {CheckBox2, SeriesComa, clr::Yellow},
        {CheckBox3, SeriesAstigmatism, clr::Blue},    {CheckBox4, SeriesPetzval, clr::Lime},
        {CheckBox5, SeriesDistortion, clr::Aqua},     {CheckBox6, SeriesAxialColour, clr::Red},
        {CheckBox7, SeriesLateralColour, clr::Purple},
    };
    for (const Series& s : series) {
        if (!s.box->isChecked()) continue;
        const auto p = BendingGraphPoints(States.BendTotals[s.series], w, h, GraphScale);
        c.SetPenColor(s.colour);
        // Positive steps to the right, negative to the left, both from the unbent state;
        // a state without totals breaks the line.
        for (const auto& side : {std::array<int, 6>{0, 1, 2, 3, 4, 5}, std::array<int, 6>{0, 6, 7, 8, 9, 10}}) {
            bool drawing = false;
            for (int j : side) {
                if (States.Missing[j]) {
                    drawing = false;
                    continue;
                }
                if (drawing)
                    c.LineTo(p[j].x, p[j].y);
                else
                    c.MoveTo(p[j].x, p[j].y);
                drawing = true;
            }
        }
    }
}

}  // namespace velm
