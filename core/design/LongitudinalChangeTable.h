#pragma once
#include <array>
#include <string>
#include <vector>

#include "model/OptSystem.h"
#include "platform/Real.h"

namespace velm {

class SpreadsheetSheet;

// Change of eight real-ray aberration values of the whole system when each surface's
// curvature in turn is raised by a fraction of itself.

constexpr int LongitudinalSeriesCount = 8;
// Storage order of the eight values.
enum LongitudinalSeries {
    Spherical90,      // spherical aberration of line 0 at 90 % of the pupil (sample 36)
    Coma90,           // sine-condition offence at 90 % (sample 36)
    MeridionalField,  // tangential field curve at full field (sample 40)
    SagittalField,    // sagittal field curve at full field
    FullDistortion,   // distortion at full field
    Spherical70,      // spherical aberration at 70 % (sample 28)
    Coma70,           // sine-condition offence at 70 %
    FocalLengthValue, // FocalLength[0]
};

struct LongitudinalChangeTable {
    int SurfaceCount = MaxSurfaces;  // the work system starts cleared, with 64 surfaces
    std::array<float, MaxSurfaces + 1> ChangeIncrement{};  // [1..64]
    // [series][0]: values of the unchanged system; [series][i]: change caused by surface i.
    std::array<std::array<float, MaxSurfaces + 1>, LongitudinalSeriesCount> Changes{};
    // An entry whose ray failed, or whose system could not be traced paraxially, has no value.
    std::array<std::array<bool, MaxSurfaces + 1>, LongitudinalSeriesCount> Missing{};
};

// `angle` is the full-field angle (degrees) of the field curves and the distortion.
void ComputeLongitudinalChangeTable(TOptSystem& work, const TOptSystem& current, TOptSystem& scratch,
                                    double fraction, Real angle, LongitudinalChangeTable& table);

// The lines the text area starts with (the last one empty).
std::vector<std::string> LongitudinalChangeMemoIntro();
extern const char* const LongitudinalChangeMemoHeader;
// Lines appended for one table: the header, then per surface its line and a line holding a
// single carriage return. The text shows focal length fifth and distortion last.
std::vector<std::string> LongitudinalChangeMemoLines(const LongitudinalChangeTable& table);

// Surface numbers across row 1, value names down column 1, the changes of surface i in
// column i + 1 (rows 2..9, as singles), its curvature in `current` (row 11) and its
// increment as text (row 12).
void ExportLongitudinalChangeTable(const LongitudinalChangeTable& table, const TOptSystem& current,
                                   SpreadsheetSheet& sheet);

}  // namespace velm
