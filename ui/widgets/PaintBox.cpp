#include "widgets/PaintBox.h"

#include <QPainter>

#include "widgets/Dialogs.h"

namespace velm {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {}

QImage& PaintBox::Buffer() {
    const QSize s = size().expandedTo(QSize(1, 1));
    if (buffer_.size() != s) {
        QImage next(s, QImage::Format_ARGB32_Premultiplied);
        next.fill(Qt::transparent);
        if (!buffer_.isNull()) {
            QPainter p(&next);
            p.drawImage(0, 0, buffer_);
        }
        buffer_ = next;
    }
    return buffer_;
}

void PaintBox::ClearBuffer(const QColor& color) { Buffer().fill(color); }

void PaintBox::PaintTo(QPainter& painter) {
    painter.fillRect(QRect(QPoint(0, 0), size()), background_);
    if (!buffer_.isNull()) painter.drawImage(0, 0, buffer_);
    if (!OnPaint) return;
    painter.save();
    // A picture that cannot be finished stays as far as it was drawn, and a paint
    // never raises a box.
    RunQuietly([&] { OnPaint(painter); });
    painter.restore();
}

void PaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintTo(painter);
}

QImage PaintBox::RenderToImage() {
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter painter(&image);
    PaintTo(painter);
    painter.end();
    return image;
}

}  // namespace velm
