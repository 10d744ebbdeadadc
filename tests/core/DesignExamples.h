#pragma once
// An example lens, paraxially traced, with its image plane at the paraxial focus: the start
// of the design-cycle tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/LensDataFile.h"
#include "model/OptSystem.h"
#include "trace/Paraxial.h"

namespace velm::test {

inline std::unique_ptr<TOptSystem> LoadFocusedExample(const char* file, TOptSystem& scratch) {
    auto s = std::make_unique<TOptSystem>();
    LoadLensDataFile(std::string(VELM_EXAMPLES_DIR) + "/" + file, *s);
    EXPECT_TRUE(ComputeParaxial(*s, scratch));
    s->ImageDistance = s->BackFocus[0];
    return s;
}

}  // namespace velm::test
