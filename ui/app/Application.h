#pragma once
#include <QStringList>
#include <string>

namespace velm {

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
