#pragma once
#include <cstdint>
#include <vector>

namespace velm {

// A drawing as a list of pen strokes in paint-box pixels, in drawing order. The layout
// views compute their pictures here and the windows only replay the strokes, so the
// pictures can be checked without a screen.

// Colours are platform colour values with blue in the high byte ($FF0000 blue, $0000FF red).
namespace Colours {
constexpr uint32_t Red = 0x0000FF;
constexpr uint32_t Blue = 0xFF0000;
constexpr uint32_t Navy = 0x800000;
constexpr uint32_t Yellow = 0x00FFFF;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Silver = 0xC0C0C0;
constexpr uint32_t Gray = 0x808080;
}  // namespace Colours

enum class PenStyle { Solid, Dotted };

struct PixelPoint {
    int32_t x = 0, y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// A polyline drawn with one pen.
struct Stroke {
    uint32_t Colour = 0;
    PenStyle Style = PenStyle::Solid;
    std::vector<PixelPoint> Points;
};

struct Picture {
    // The background fill of the whole paint box; unset until the picture was cleared.
    bool HasBackground = false;
    uint32_t Background = 0;
    std::vector<Stroke> Strokes;

    void Clear(uint32_t background) {
        HasBackground = true;
        Background = background;
        Strokes.clear();
    }
    Stroke& Add(uint32_t colour, PenStyle style = PenStyle::Solid) {
        Strokes.push_back(Stroke{colour, style, {}});
        return Strokes.back();
    }
    void Line(uint32_t colour, PixelPoint a, PixelPoint b, PenStyle style = PenStyle::Solid) {
        Add(colour, style).Points = {a, b};
    }
};

}  // namespace velm
