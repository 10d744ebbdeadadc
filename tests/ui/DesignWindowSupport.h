#pragma once
// Shared by the tests of the design windows: the example files, opening one as a user does,
// and the curvatures of a system.
#include <string>
#include <vector>

#include "analysis/ParAxialDataForm.h"
#include "app/MainWindow.h"
#include "app/Registry.h"
#include "model/OptSystem.h"

namespace velm::test {

inline std::string Example(const char* file) { return std::string(VELM_EXAMPLES_DIR) + "/" + file; }

// Opens a lens file as "開く" does (full refresh) and runs the paraxial window's trace,
// which puts the image plane at the paraxial focus.
inline void Open(const std::string& path) {
    Windows().FormVELM->OpenLensDataFile(path);
    Windows().ParAxialDataForm->BitBtn1Click();
}

inline std::vector<Real> Curvatures(const TOptSystem& s = CurrentSystem()) {
    std::vector<Real> c;
    for (int i = 1; i <= s.GetSurfaceCount(); ++i) c.push_back(s.Surface(i).Curvature);
    return c;
}

}  // namespace velm::test
