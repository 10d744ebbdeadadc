#include "drawing/DrawingControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "widgets/Dialogs.h"

namespace velm {

QScrollBar* MakeScrollBar(QWidget* parent, const char* name, Qt::Orientation o, int lo, int hi, int largeChange,
                          int position) {
    auto* bar = new QScrollBar(o, parent);
    bar->setObjectName(name);
    bar->setRange(lo, hi);
    bar->setPageStep(largeChange);
    bar->setSingleStep(1);
    bar->setValue(position);
    if (o == Qt::Horizontal) bar->setMinimumWidth(120);
    return bar;
}

QLineEdit* MakeReadOnlyEdit(QWidget* parent, const char* name, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setFixedWidth(width);
    return edit;
}

void OnScrollBarChange(QScrollBar* bar, std::function<void()> handler) {
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [h = std::move(handler)](int) { RunCommand(h); });
}

}  // namespace velm
