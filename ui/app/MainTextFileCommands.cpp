// The main window's lens text file commands ("テキスト処理": 開く, 保存, 合成).
#include <QAction>

#include "app/MainWindow.h"

namespace velm {

// Enabled when the lens text file commands below are implemented.
void TFormVELM::EnableTextFileCommands() {
    Open2->setEnabled(false);
    Save2->setEnabled(false);
    N23->setEnabled(false);
}

void TFormVELM::Open2Click() {}

void TFormVELM::Save2Click() {}

void TFormVELM::N23Click() {}

}  // namespace velm
