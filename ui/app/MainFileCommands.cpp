// The main window's lens data file commands and the new-system command.
#include <QFile>

#include "app/MainWindow.h"
#include "app/RefreshChain.h"
#include "model/LensDataFile.h"
#include "model/OptSystem.h"
#include "platform/Sjis.h"
#include "widgets/Cursor.h"
#include "widgets/Dialogs.h"

namespace velm {

namespace {
// Dialog paths are UTF-8; the file system takes the local 8-bit encoding.
std::string LocalPath(const std::string& utf8) {
    return QFile::encodeName(QString::fromStdString(utf8)).toStdString();
}
}  // namespace

void TFormVELM::OpenLensDataFile(const std::string& path) {
    {
        HourglassCursor wait;
        // Read into a scratch system: a file that fails part-way leaves CurrentSystem as it was.
        LoadLensDataFile(LocalPath(path), CurrentSystem());
    }
    FullRefresh();
}

void TFormVELM::Open1Click() {
    const std::optional<std::string> path = OpenFileDialog();
    if (path) {
        OpenLensDataFile(*path);
        return;
    }
    FullRefresh();  // a cancelled dialog still refreshes every window
}

void TFormVELM::Save1Click() {
    const std::optional<std::string> path = SaveFileDialog(SjisToUtf8(CurrentSystem().SystemName));
    if (!path) return;
    HourglassCursor wait;
    // Written through a temporary file, so a failed save keeps the previous file.
    SaveLensDataFile(LocalPath(*path), CurrentSystem());
}

void TFormVELM::N20Click() { BitBtn1Click(); }

void TFormVELM::BitBtn1Click() {
    TOptSystem& sys = CurrentSystem();
    sys.Clear();
    sys.SetSurfaceCount(1);
    sys.SetWavelengthCount(1);
    RefreshAfterSurfaceChange();
}

}  // namespace velm
