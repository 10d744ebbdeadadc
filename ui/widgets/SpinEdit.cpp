#include "widgets/SpinEdit.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/Dialogs.h"

namespace velm {

SpinEdit::SpinEdit(QWidget* parent, int minValue, int maxValue, int value) : QSpinBox(parent) {
    programmatic_ = true;
    setRange(minValue, maxValue);
    setValue(value);
    programmatic_ = false;
    connect(this, &QSpinBox::valueChanged, this, [this](int) {
        if (!programmatic_ && OnChange) RunCommand(OnChange);
    });
}

void SpinEdit::SetValue(int v) {
    v = std::clamp(v, minimum(), maximum());
    if (v == value()) return;
    programmatic_ = true;
    setValue(v);
    programmatic_ = false;
    if (OnChange) OnChange();
}

void SpinEdit::SetLimits(int lo, int hi) {
    const int before = value();
    programmatic_ = true;
    setRange(lo, hi);
    programmatic_ = false;
    if (value() != before && OnChange) OnChange();
}

void SpinEdit::SetMinValue(int v) { SetLimits(v, std::max(v, maximum())); }
void SpinEdit::SetMaxValue(int v) { SetLimits(std::min(v, minimum()), v); }

void SpinEdit::SetArrowsOnly(bool on) { lineEdit()->setReadOnly(on); }

void SpinEdit::stepBy(int steps) {
    const int before = value();
    QSpinBox::stepBy(steps);  // a change runs OnChange as a command
    if (value() != before && OnClick) RunCommand(OnClick);
}

void SpinEdit::SimulateArrow(int steps) { stepBy(steps); }

SpinButton::SpinButton(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    up_->setObjectName("Up");
    down_->setObjectName("Down");
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    connect(up_, &QToolButton::clicked, this, [this] { SimulateUp(); });
    connect(down_, &QToolButton::clicked, this, [this] { SimulateDown(); });
}

void SpinButton::SimulateUp() {
    if (OnUpClick) RunCommand(OnUpClick);
}

void SpinButton::SimulateDown() {
    if (OnDownClick) RunCommand(OnDownClick);
}

}  // namespace velm
