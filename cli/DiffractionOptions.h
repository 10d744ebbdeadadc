#pragma once
#include <set>
#include <string>

#include "Args.h"
#include "Json.h"
#include "analysis/Wavefront.h"

namespace velm::cli {

// The options the diffraction commands share: --angle (object at infinity) or --height
// (finite object), --line or --lines with --weights, --grid, --pad, --defocus.
std::set<std::string> DiffractionValueOptions();
// The settings of those options for `sys`; UsageError for values out of range or lines
// the system does not use. `polychromatic`: --lines and --weights are allowed.
TDiffractionSettings DiffractionSettingsOf(const Args& args, const TOptSystem& sys, bool polychromatic);

// The point and the sampling echoed by every command: object, angle (or height), line,
// lines and weights, image plane, and the sampling object.
void WriteDiffractionEcho(JsonWriter& j, const TDiffractionRays& rays);
// The same as a few readable lines.
std::string DiffractionEchoText(const TDiffractionRays& rays);

}  // namespace velm::cli
