#pragma once
#include <QSpinBox>
#include <QWidget>
#include <functional>

class QToolButton;

namespace velm {

// Spin edit with the form library's semantics: OnChange runs whenever the shown
// value changes, by the user or by SetValue; OnClick runs after the arrows stepped.
// SetValue calls OnChange directly, so an error in it ends the command that set
// the value; user changes run OnChange as a command of their own.
class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr, int minValue = 0, int maxValue = 100, int value = 0);

    int Value() const { return value(); }
    void SetValue(int v);
    int MinValue() const { return minimum(); }
    int MaxValue() const { return maximum(); }
    // The shown value is kept inside the limits; a value that has to move runs OnChange.
    void SetMinValue(int v);
    void SetMaxValue(int v);
    // Arrows only: the number cannot be typed.
    void SetArrowsOnly(bool on);

    std::function<void()> OnChange;
    std::function<void()> OnClick;

    // The user pressing the up (+1) or down (-1) arrow, for tests.
    void SimulateArrow(int steps);

    void stepBy(int steps) override;

private:
    void SetLimits(int lo, int hi);
    bool programmatic_ = false;
};

// A pair of up/down arrow buttons without a value of its own.
class SpinButton : public QWidget {
    Q_OBJECT
public:
    explicit SpinButton(QWidget* parent = nullptr);

    std::function<void()> OnUpClick;
    std::function<void()> OnDownClick;

    void SimulateUp();
    void SimulateDown();
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

private:
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace velm
