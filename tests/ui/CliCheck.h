#pragma once
// Runs velm-cli on a lens data file (an example, or the current system saved for it) and
// reads its JSON output, so that what a window shows can be set against the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../cli/CliRunner.h"
#include "model/OptSystem.h"
#include "model/LensDataFile.h"

namespace velm::test {

class CliCheck {
public:
    CliCheck() {
        static int made = 0;  // each checker has a folder of its own
        dir_ = std::filesystem::temp_directory_path() /
               ("velm-ui-cli-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        std::filesystem::create_directories(dir_);
    }
    ~CliCheck() { std::filesystem::remove_all(dir_); }

    // The current system as a lens data file.
    std::string SaveCurrentSystem() const {
        const std::string file = (dir_ / "current.lns").string();
        SaveLensDataFile(file, CurrentSystem());
        return file;
    }

    // velm-cli COMMAND FILE ARGS --json; a failing run fails the test.
    clitest::Json Run(const std::string& command, const std::string& file,
                      std::vector<std::string> args = {}) const {
        args.insert(args.begin(), {command, file});
        args.push_back("--json");
        const clitest::Result r = clitest::RunCli(dir_, args);
        EXPECT_EQ(r.status, 0) << r.err;
        if (r.status != 0) return {};
        return clitest::JsonReader(r.out).ReadDocument();
    }

private:
    std::filesystem::path dir_;
};

}  // namespace velm::test
