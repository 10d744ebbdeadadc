// The GUI tests drive the real windows offscreen: one QApplication and one set
// of windows for the whole run, created in the program's start-up order.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "DialogScript.h"
#include "app/Application.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    velm::test::InstallDefaultDialogAnswers();
    velm::SetGlassCatalogueDirectory(VELM_DATA_DIR);
    velm::CreateWindows();
    const int rc = RUN_ALL_TESTS();
    velm::DestroyWindows();
    return rc;
}
