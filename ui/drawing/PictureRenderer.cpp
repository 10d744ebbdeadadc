#include "drawing/PictureRenderer.h"

#include <QPainter>
#include <QPolygon>

#include "platform/Errors.h"
#include "widgets/Colors.h"
#include "widgets/Dialogs.h"
#include "widgets/PaintBox.h"

namespace velm {

void PaintPicture(QImage& target, const Picture& picture, size_t first) {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (first == 0 && picture.HasBackground) target.fill(ColorFromBGR(picture.Background));
    for (size_t k = first; k < picture.Strokes.size(); ++k) {
        const Stroke& stroke = picture.Strokes[k];
        QPen pen(ColorFromBGR(stroke.Colour));
        pen.setWidth(0);  // one pixel wide whatever the transformation
        pen.setStyle(stroke.Style == PenStyle::Dotted ? Qt::DotLine : Qt::SolidLine);
        painter.setPen(pen);
        QPolygon polygon;
        polygon.reserve(static_cast<int>(stroke.Points.size()));
        for (const PixelPoint& p : stroke.Points) polygon << QPoint(p.x, p.y);
        if (polygon.size() == 1)
            painter.drawPoint(polygon[0]);
        else
            painter.drawPolyline(polygon);
    }
}

void SavePaintBoxAsPng(PaintBox& box, const std::string& presetFileName) {
    const std::optional<std::string> path = SaveFileDialog(presetFileName, "画像の保存");
    if (!path) return;
    const QImage image = box.RenderToImage();
    if (!image.save(QString::fromStdString(*path), "PNG"))
        throw EInOutError("画像ファイルを保存できませんでした: " + *path);
}

}  // namespace velm
