#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/AgfCatalogue.h"

namespace velm {

// The classic SCHOTT glass table (schott.rtgl: the lead and arsenic glasses from
// before the N- range, BK7, SF5, SK16 ...): a heading line "RTGL-0", a column
// line, then one glass a line: "NAME" nd vd B1 B2 B3 C1 C2 C3, tab-separated.
// Read as a catalogue of Sellmeier 1 glasses (no stated range) named SCHOTT-CLASSIC.
AgfCatalogue ReadClassicGlassTable(const std::vector<uint8_t>& bytes, const std::string& fileName);

}  // namespace velm
