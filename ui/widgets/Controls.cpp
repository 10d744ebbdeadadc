#include "widgets/Controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "widgets/Colors.h"
#include "widgets/Dialogs.h"
#include "widgets/PaintBox.h"
#include "widgets/SpinEdit.h"
#include "widgets/StringGrid.h"

namespace velm {

namespace {
template <class W>
W* Named(W* widget, const char* name) {
    if (name) widget->setObjectName(name);
    return widget;
}
}  // namespace

QLabel* MakeLabel(QWidget* parent, const char* name, const char* utf8) {
    return Named(new QLabel(QString::fromUtf8(utf8), parent), name);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* utf8) {
    return Named(new QPushButton(QString::fromUtf8(utf8), parent), name);
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const char* utf8) {
    return Named(new QCheckBox(QString::fromUtf8(utf8), parent), name);
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, bool readOnly, int maxWidth) {
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setReadOnly(readOnly);
    if (maxWidth > 0) edit->setMaximumWidth(maxWidth);
    return edit;
}

QLineEdit* MakeReadOnlyEdit(QWidget* parent, const char* name, int width) {
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setReadOnly(true);
    edit->setFixedWidth(width);
    return edit;
}

QScrollBar* MakeScrollBar(QWidget* parent, const char* name, Qt::Orientation o, int lo, int hi, int largeChange,
                          int position) {
    auto* bar = Named(new QScrollBar(o, parent), name);
    bar->setRange(lo, hi);
    bar->setPageStep(largeChange);
    bar->setSingleStep(1);
    bar->setValue(position);
    if (o == Qt::Horizontal) bar->setMinimumWidth(120);
    return bar;
}

SpinEdit* MakeSpinEdit(QWidget* parent, const char* name, int lo, int hi, int value) {
    return Named(new SpinEdit(parent, lo, hi, value), name);
}

SpinButton* MakeSpinButton(QWidget* parent, const char* name) { return Named(new SpinButton(parent), name); }

StringGrid* MakeGrid(QWidget* parent, const char* name, int cols, int rows, int colWidth, int rowHeight) {
    auto* grid = Named(new StringGrid(parent, cols, rows), name);
    if (colWidth > 0) grid->SetDefaultColWidth(colWidth);
    if (rowHeight > 0) grid->SetDefaultRowHeight(rowHeight);
    return grid;
}

PaintBox* MakePaintBox(QWidget* parent, const char* name, uint32_t backgroundBGR) {
    auto* box = Named(new PaintBox(parent), name);
    box->SetBackground(ColorFromBGR(backgroundBGR));
    return box;
}

QWidget* AddPage(QTabWidget* tabs, const char* name, const char* caption) {
    auto* page = Named(new QWidget, name);
    tabs->addTab(page, QString::fromUtf8(caption));
    return page;
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    for (QPushButton* b : buttons) row->addWidget(b);
    row->addStretch();
    return row;
}

QGroupBox* MakeSolverChoice(QWidget* parent, const char* caption, QRadioButton*& normalEquations,
                            QRadioButton*& qr) {
    auto* group = Named(new QGroupBox(QString::fromUtf8(caption), parent), "RadioGroup1");
    normalEquations = Named(new QRadioButton("最小二乗法", group), "RadioButton1");
    qr = Named(new QRadioButton("ＱＲ分解", group), "RadioButton2");
    normalEquations->setChecked(true);
    auto* radios = new QVBoxLayout(group);
    radios->addWidget(normalEquations);
    radios->addWidget(qr);
    return group;
}

QGroupBox* MakeSolverChoice(QWidget* parent, const char* caption, QRadioButton*& normalEquations,
                            QRadioButton*& qr, QRadioButton*& dampedLeastSquares) {
    QGroupBox* group = MakeSolverChoice(parent, caption, normalEquations, qr);
    dampedLeastSquares = Named(new QRadioButton("減衰最小二乗法", group), "RadioButton3");
    group->layout()->addWidget(dampedLeastSquares);
    return group;
}

void OnScrollBarChange(QScrollBar* bar, std::function<void()> handler) {
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [h = std::move(handler)](int) { RunCommand(h); });
}

}  // namespace velm
