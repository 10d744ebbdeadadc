#pragma once
// Common ground of the bending window tests: a new system at the start, workbooks written to
// a temporary folder and "opened" by a recorder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DialogScript.h"
#include "app/MainWindow.h"
#include "app/Registry.h"
#include "model/OptSystem.h"
#include "platform/Format.h"
#include "platform/Spreadsheet.h"
#include "widgets/Colors.h"

namespace velm::test {

inline std::string G4(Real v) { return FloatToStrF(v, FloatFormat::General, 4, 2); }

class BendingWindowTest : public ::testing::Test {
protected:
    DialogScript dialogs;
    std::filesystem::path exportFolder;
    std::vector<std::filesystem::path> opened;

    void SetUp() override {
        Windows().FormVELM->BitBtn1Click();  // a new system
        exportFolder = std::filesystem::temp_directory_path() / ("velm-bending-ui-" + std::to_string(::getpid()));
        SetSpreadsheetHooks({[this] { return exportFolder; },
                             [this](const std::filesystem::path& p) {
                                 opened.push_back(p);
                                 return true;
                             }});
        dialogs.Clear();
    }
    void TearDown() override {
        SetSpreadsheetHooks({});
        std::filesystem::remove_all(exportFolder);
    }

    // Opens an example through "開く", which re-initialises the design windows.
    void OpenExample(const char* file) {
        dialogs.AnswerText(std::string(VELM_EXAMPLES_DIR) + "/" + file);
        Windows().FormVELM->Open1Click();
        ASSERT_TRUE(dialogs.Errors().empty());
        ASSERT_GT(CurrentSystem().GetSurfaceCount(), 1);
        dialogs.Clear();
    }

    static std::set<uint32_t> Colours(const QImage& image) {
        std::set<uint32_t> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) colours.insert(BGRFromColor(QColor(image.pixel(x, y))));
        return colours;
    }
};

}  // namespace velm::test
