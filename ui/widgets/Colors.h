#pragma once
#include <QColor>
#include <cstdint>

namespace velm {

// Colours are given as platform colour values with blue in the high byte:
// 0xFF0000 is blue, 0x0000FF red, 0x000080 navy.
inline QColor ColorFromBGR(uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// The inverse, for checks of what was painted.
inline uint32_t BGRFromColor(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

// Named colours of the form library, as BGR values.
namespace clr {
constexpr uint32_t Black = 0x000000;
constexpr uint32_t Maroon = 0x000080;
constexpr uint32_t Green = 0x008000;
constexpr uint32_t Olive = 0x008080;
constexpr uint32_t Navy = 0x800000;
constexpr uint32_t Purple = 0x800080;
constexpr uint32_t Teal = 0x808000;
constexpr uint32_t Gray = 0x808080;
constexpr uint32_t Silver = 0xC0C0C0;
constexpr uint32_t Red = 0x0000FF;
constexpr uint32_t Lime = 0x00FF00;
constexpr uint32_t Yellow = 0x00FFFF;
constexpr uint32_t Blue = 0xFF0000;
constexpr uint32_t Fuchsia = 0xFF00FF;
constexpr uint32_t Aqua = 0xFFFF00;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t BtnFace = 0xF0F0F0;  // grey of fixed grid cells and panels
}  // namespace clr

}  // namespace velm
