#pragma once
// Systems and helpers shared by the bending tests.
#include <memory>
#include <string>
#include <vector>

#include "model/LensDataFile.h"
#include "model/OptSystem.h"
#include "platform/Messages.h"

namespace velm::test {

struct MessageLog {
    std::vector<std::string> texts;
    MessageLog() {
        SetMessageSink([this](const std::string& t) { texts.push_back(t); });
    }
    ~MessageLog() { SetMessageSink(nullptr); }
};

inline std::unique_ptr<TOptSystem> Example(const char* file) {
    auto sys = std::make_unique<TOptSystem>();
    LoadLensDataFile(std::string(VELM_EXAMPLES_DIR) + "/" + file, *sys);
    return sys;
}

// Two flat faces of a glass plate, object at infinity: no power, so the paraxial trace
// cannot find a focus and fails.
inline std::unique_ptr<TOptSystem> FlatPlate() {
    auto sys = Example("singlet.lns");
    sys->Surface(1).SetCurvatureValue(0);
    sys->Surface(2).SetCurvatureValue(0);
    return sys;
}

}  // namespace velm::test
