#pragma once
#include <QStringList>
#include <string>

class QTranslator;

namespace velm {

// The toolkit's own Japanese texts (standard buttons, file dialogs, context menus of the
// edits), from the translations installed with Qt: installed on the application, which
// owns it. Null when the translation is not installed; the texts stay in English.
QTranslator* InstallToolkitTranslation();

// Creates every window hidden, in the start-up order, running each window's
// creation handler as it is created (TFormVELM first). Needs a QApplication.
void CreateWindows();
// Destroys the windows in reverse order and empties the registry.
void DestroyWindows();

// `velm FILE`: opens the lens data file named by the first argument after the
// program's name, with the same refresh as "開く"; a bad file shows its error.
void OpenCommandLineFile(const QStringList& arguments);

// Directory holding the glass catalogues: the directory of the program file,
// unless set otherwise (tests point it at the source tree's data/).
std::string GlassCatalogueDirectory();
void SetGlassCatalogueDirectory(const std::string& dir);

}  // namespace velm
