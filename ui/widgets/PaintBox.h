#pragma once
#include <QImage>
#include <QWidget>
#include <functional>

class QPainter;

namespace velm {

// A paint box. Windows either paint on demand through OnPaint, or draw at any
// time into Buffer() (the canvas the form library lets handlers draw on
// directly) and call update(); the widget shows the buffer, then OnPaint on top.
// Paint handlers swallow every error and keep what was drawn.
class PaintBox : public QWidget {
    Q_OBJECT
public:
    explicit PaintBox(QWidget* parent = nullptr);

    std::function<void(QPainter&)> OnPaint;

    // The persistent canvas, sized to the widget (contents kept where they fit).
    QImage& Buffer();
    // Fills the buffer with a colour (the form library's FillRect of the whole box).
    void ClearBuffer(const QColor& color);

    void SetBackground(const QColor& c) { background_ = c; }
    // What the widget shows: background, buffer, then OnPaint. For tests.
    QImage RenderToImage();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintTo(QPainter& painter);
    QImage buffer_;
    QColor background_ = Qt::white;
};

}  // namespace velm
