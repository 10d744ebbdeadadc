// The main window's whole-system commands: merge a lens data file (合成),
// reverse (反転) and scaling (スケーリング).
#include <QAction>

#include "app/MainWindow.h"

namespace velm {

// Enabled when the commands below are implemented.
void TFormVELM::EnableTransformCommands() {
    N8->setEnabled(false);
    N24->setEnabled(false);
    N22->setEnabled(false);
}

void TFormVELM::N8Click() {}

void TFormVELM::N24Click() {}

void TFormVELM::N22Click() {}

}  // namespace velm
