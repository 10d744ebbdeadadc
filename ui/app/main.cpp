#include <QApplication>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/Registry.h"

// velm [FILE]: starts with FILE opened as by "開く" when a lens data file is given.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("VELM");
    app.setQuitOnLastWindowClosed(false);  // only the main window's close ends the program
    velm::InstallToolkitTranslation();

    velm::CreateWindows();
    velm::TFormVELM* main = velm::Windows().FormVELM;
    main->show();
    velm::OpenCommandLineFile(app.arguments());
    const int rc = app.exec();
    velm::DestroyWindows();
    return rc;
}
