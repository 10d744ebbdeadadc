#pragma once
#include <cstdint>

namespace velm {

// Pen colour of each line index in the curve and fan windows ($BBGGRR).
constexpr uint32_t CurvePenColours[10] = {0x00FFFF, 0x0000FF, 0x40FF00, 0xFF0000, 0x05FF9A,
                                          0x800000, 0x800080, 0x6A1EE1, 0x0000B9, 0x000080};

// Dot colour of each line index in the spot diagram ($BBGGRR).
constexpr uint32_t SpotDotColours[10] = {0xB0FFFF, 0x0000FF, 0x40FF00, 0xFF0000, 0x05FF9A,
                                         0x800000, 0x82004B, 0x6A1EE1, 0x0000B9, 0x000080};

}  // namespace velm
