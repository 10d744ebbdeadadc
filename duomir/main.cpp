#include <QApplication>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "Batch.h"
#include "MainForm.h"
#include "Translation.h"

int main(int argc, char** argv) {
    // Batch mode needs no display, so it runs before any Qt application exists.
    if (argc >= 2 && std::strcmp(argv[1], "--batch") == 0) {
        const std::vector<std::string> values(argv + 2, argv + argc);
        return duomir::RunBatch(values, std::cout, std::cerr);
    }
    QApplication app(argc, argv);
    duomir::InstallToolkitTranslation();
    TForm1 form;
    form.show();
    return app.exec();
}
