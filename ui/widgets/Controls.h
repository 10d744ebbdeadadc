#pragma once
#include <Qt>
#include <cstdint>
#include <functional>
#include <initializer_list>

// Plain controls created with their designer names, shared by the windows, so that
// a window file holds only its own layout and handlers.
class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;
class QWidget;

namespace velm {

class PaintBox;
class SpinButton;
class SpinEdit;
class StringGrid;

// `name` may be null for a note that nothing refers to.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* utf8);
QPushButton* MakeButton(QWidget* parent, const char* name, const char* utf8);
QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const char* utf8);
// A one-line edit no wider than `maxWidth` (0: as wide as the layout makes it).
QLineEdit* MakeEdit(QWidget* parent, const char* name, bool readOnly, int maxWidth = 0);
// A read-only edit of a fixed width (the readouts of the drawing windows).
QLineEdit* MakeReadOnlyEdit(QWidget* parent, const char* name, int width);
// Range lo..hi at `position`; `largeChange` is the step of a click beside the thumb.
// Horizontal bars are at least 120 pixels long.
QScrollBar* MakeScrollBar(QWidget* parent, const char* name, Qt::Orientation o, int lo, int hi, int largeChange,
                          int position);
SpinEdit* MakeSpinEdit(QWidget* parent, const char* name, int lo, int hi, int value);
SpinButton* MakeSpinButton(QWidget* parent, const char* name);
// Default column width and row height in pixels where given (0: the grid's own).
StringGrid* MakeGrid(QWidget* parent, const char* name, int cols = 5, int rows = 5, int colWidth = 0,
                     int rowHeight = 0);
// A paint box on the given background (platform colour value, $BBGGRR).
PaintBox* MakePaintBox(QWidget* parent, const char* name, uint32_t backgroundBGR = 0xFFFFFF);
// A new page of `tabs` under its designer name.
QWidget* AddPage(QTabWidget* tabs, const char* name, const char* caption);
// The buttons side by side, then the free space.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);

// The choice of solver of the design windows: "最小二乗法" (checked) above "ＱＲ分解".
QGroupBox* MakeSolverChoice(QWidget* parent, const char* caption, QRadioButton*& normalEquations,
                            QRadioButton*& qr);
// The same with the damped least-squares method, "減衰最小二乗法", as the third choice.
QGroupBox* MakeSolverChoice(QWidget* parent, const char* caption, QRadioButton*& normalEquations,
                            QRadioButton*& qr, QRadioButton*& dampedLeastSquares);

// A position change, by the user or by the program, runs the handler as a command.
void OnScrollBarChange(QScrollBar* bar, std::function<void()> handler);

}  // namespace velm
