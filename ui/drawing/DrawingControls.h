#pragma once
#include <QScrollBar>
#include <functional>

#include "widgets/Controls.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace velm {

// Controls of the drawing windows, created with their designer names.
QScrollBar* MakeScrollBar(QWidget* parent, const char* name, Qt::Orientation o, int lo, int hi, int largeChange,
                          int position);
QLineEdit* MakeReadOnlyEdit(QWidget* parent, const char* name, int width);
// A position change, by the user or by the program, runs the handler as a command.
void OnScrollBarChange(QScrollBar* bar, std::function<void()> handler);

}  // namespace velm
