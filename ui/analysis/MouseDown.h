#pragma once
#include <QWidget>
#include <functional>

namespace velm {

// Runs `handler` with the widget coordinates of every left-button press on `widget`
// (the form library's OnMouseDown of a paint box), as a command of its own.
void OnMouseDown(QWidget* widget, std::function<void(int x, int y)> handler);

}  // namespace velm
