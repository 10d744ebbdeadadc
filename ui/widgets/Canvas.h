#pragma once
#include <QPainter>
#include <QPoint>
#include <cstdint>
#include <string>

namespace velm {

// The drawing calls of the form library's canvas over a QPainter: a pen with
// colour and style, a pen position for MoveTo/LineTo (both ends painted),
// rectangles, text and single pixels. Colours are BGR values.
class Canvas {
public:
    explicit Canvas(QPainter& painter);

    void SetPenColor(uint32_t bgr);
    void SetPenStyle(Qt::PenStyle style);
    void SetPenWidth(int width);
    void SetBrushColor(uint32_t bgr);
    void SetBrushClear();  // hollow rectangles
    void SetFontColor(uint32_t bgr);

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    QPoint PenPos() const { return pos_; }
    // Outline with the pen, inside with the brush; the right and bottom edges are x2-1, y2-1.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Ellipse(int x1, int y1, int x2, int y2);
    void FillRect(int x1, int y1, int x2, int y2);
    void TextOut(int x, int y, const std::string& utf8);
    void SetPixel(int x, int y, uint32_t bgr);

    QPainter& Painter() { return painter_; }

private:
    void ApplyPen();
    QPainter& painter_;
    QColor penColor_ = Qt::black;
    Qt::PenStyle penStyle_ = Qt::SolidLine;
    int penWidth_ = 1;
    QColor brushColor_ = Qt::white;
    bool brushClear_ = false;
    QColor fontColor_ = Qt::black;
    QPoint pos_;
};

}  // namespace velm
