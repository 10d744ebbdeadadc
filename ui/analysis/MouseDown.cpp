#include "analysis/MouseDown.h"

#include <QEvent>
#include <QMouseEvent>

#include "widgets/Dialogs.h"

namespace velm {

namespace {

class MouseDownFilter : public QObject {
public:
    MouseDownFilter(QObject* parent, std::function<void(int, int)> handler)
        : QObject(parent), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                const QPoint p = mouse->position().toPoint();
                RunCommand([&] { handler_(p.x(), p.y()); });
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int, int)> handler_;
};

}  // namespace

void OnMouseDown(QWidget* widget, std::function<void(int x, int y)> handler) {
    widget->installEventFilter(new MouseDownFilter(widget, std::move(handler)));
}

}  // namespace velm
