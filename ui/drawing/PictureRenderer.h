#pragma once
#include <QImage>
#include <cstddef>
#include <string>

#include "analysis/Picture.h"

namespace velm {

class PaintBox;

// Replays the strokes of a computed picture on an image, from stroke `first` on; the
// background is filled only when the replay starts at the first stroke.
void PaintPicture(QImage& target, const Picture& picture, size_t first = 0);

// Saves what a paint box shows as a PNG file chosen in a save dialog. Nothing happens
// when the dialog is cancelled; a file that cannot be written raises EInOutError.
void SavePaintBoxAsPng(PaintBox& box, const std::string& presetFileName);

}  // namespace velm
