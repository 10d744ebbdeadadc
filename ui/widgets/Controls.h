#pragma once
// Plain controls created with their designer names, shared by the windows.
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace velm {

QLabel* MakeLabel(QWidget* parent, const char* name, const char* utf8);
QPushButton* MakeButton(QWidget* parent, const char* name, const char* utf8);
// The choice of solver of the design windows: "最小二乗法" (checked) above "ＱＲ分解".
QGroupBox* MakeSolverChoice(QWidget* parent, const char* caption, QRadioButton*& normalEquations,
                            QRadioButton*& qr);
// The same with the damped least-squares method, "減衰最小二乗法", as the third choice.
QGroupBox* MakeSolverChoice(QWidget* parent, const char* caption, QRadioButton*& normalEquations,
                            QRadioButton*& qr, QRadioButton*& dampedLeastSquares);

}  // namespace velm
