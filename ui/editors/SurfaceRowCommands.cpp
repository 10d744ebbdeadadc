#include "editors/SurfaceRowCommands.h"

#include "app/RefreshChain.h"
#include "model/OptSystem.h"
#include "model/SurfaceEdit.h"
#include "widgets/Dialogs.h"

namespace velm {

void DeleteSurfaceOfRow(int row) {
    TOptSystem& sys = CurrentSystem();
    const int n = sys.GetSurfaceCount();
    if (row < 2 || row > n + 1) return;
    if (MessageConfirm("光学面を削除します。", ConfirmButtons::YesNoCancel) != DialogButton::Yes) return;
    if (n == 1) {
        MessageInfo("この面は削除できません。");
        return;
    }
    DeleteSurface(sys, MergeSystem(), row - 1);
    RefreshAfterSurfaceChange();
}

void InsertSurfaceAtRow(int row) {
    TOptSystem& sys = CurrentSystem();
    const int n = sys.GetSurfaceCount();
    if (row < 1 || row > n) return;
    if (MessageConfirm("光学面を挿入します。", ConfirmButtons::YesNoCancel) != DialogButton::Yes) return;
    InsertSurface(sys, MergeSystem(), row);
    RefreshAfterSurfaceChange();
}

}  // namespace velm
