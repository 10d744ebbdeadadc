#include <QApplication>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/Registry.h"
#include "widgets/Dialogs.h"

// velm [FILE]: starts with FILE opened as by "開く" when a lens data file is given.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("VELM");
    app.setQuitOnLastWindowClosed(false);  // only the main window's close ends the program

    velm::CreateWindows();
    velm::TFormVELM* main = velm::Windows().FormVELM;
    main->show();
    const QStringList args = app.arguments();
    if (args.size() > 1) {
        const std::string path = args.at(1).toStdString();
        velm::RunCommand([&] { main->OpenLensDataFile(path); });
    }
    const int rc = app.exec();
    velm::DestroyWindows();
    return rc;
}
