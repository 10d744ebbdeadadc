#include "widgets/Canvas.h"

#include "widgets/Colors.h"

namespace velm {

Canvas::Canvas(QPainter& painter) : painter_(painter) { ApplyPen(); }

void Canvas::ApplyPen() {
    QPen pen(penColor_);
    pen.setStyle(penStyle_);
    pen.setWidth(penWidth_ <= 1 ? 0 : penWidth_);  // cosmetic one-pixel pen
    painter_.setPen(pen);
}

void Canvas::SetPenColor(uint32_t bgr) {
    penColor_ = ColorFromBGR(bgr);
    ApplyPen();
}

void Canvas::SetPenStyle(Qt::PenStyle style) {
    penStyle_ = style;
    ApplyPen();
}

void Canvas::SetPenWidth(int width) {
    penWidth_ = width;
    ApplyPen();
}

void Canvas::SetBrushColor(uint32_t bgr) {
    brushColor_ = ColorFromBGR(bgr);
    brushClear_ = false;
}

void Canvas::SetBrushClear() { brushClear_ = true; }

void Canvas::SetFontColor(uint32_t bgr) { fontColor_ = ColorFromBGR(bgr); }

void Canvas::MoveTo(int x, int y) { pos_ = QPoint(x, y); }

void Canvas::LineTo(int x, int y) {
    const QPoint to(x, y);
    painter_.drawLine(pos_, to);
    pos_ = to;
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2) {
    const QRect r(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
    if (!brushClear_) painter_.fillRect(r, brushColor_);
    painter_.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void Canvas::Ellipse(int x1, int y1, int x2, int y2) {
    painter_.save();
    if (brushClear_) painter_.setBrush(Qt::NoBrush);
    else painter_.setBrush(brushColor_);
    painter_.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    painter_.restore();
}

void Canvas::FillRect(int x1, int y1, int x2, int y2) {
    painter_.fillRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)), brushColor_);
}

void Canvas::TextOut(int x, int y, const std::string& utf8) {
    painter_.save();
    painter_.setPen(fontColor_);
    const QFontMetrics fm = painter_.fontMetrics();
    painter_.drawText(QPoint(x, y + fm.ascent()), QString::fromStdString(utf8));
    painter_.restore();
}

void Canvas::SetPixel(int x, int y, uint32_t bgr) {
    painter_.save();
    painter_.setPen(ColorFromBGR(bgr));
    painter_.drawPoint(x, y);
    painter_.restore();
}

}  // namespace velm
