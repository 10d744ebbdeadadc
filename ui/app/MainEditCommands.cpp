// The main window's "編集" menu: undo and redo of every change of the system.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/EditRecorder.h"
#include "app/MainWindow.h"
#include "app/RefreshChain.h"
#include "widgets/Dialogs.h"

namespace velm {

void TFormVELM::BuildEditMenu() {
    EditMenu1 = new QMenu(QString::fromUtf8("編集"), this);
    EditMenu1->setObjectName("EditMenu1");
    EditMenu1->menuAction()->setObjectName("EditMenu1Item");
    menuBar()->addMenu(EditMenu1);
    auto item = [this](const char* name, const char* caption, QList<QKeySequence> keys, void (TFormVELM::*handler)()) {
        auto* action = new QAction(QString::fromUtf8(caption), this);
        action->setObjectName(name);
        action->setShortcuts(keys);
        // The keys work from every window of the program, not only from the main window.
        action->setShortcutContext(Qt::ApplicationShortcut);
        EditMenu1->addAction(action);
        connect(action, &QAction::triggered, this, [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
        return action;
    };
    Undo1 = item("Undo1", "元に戻す", {QKeySequence(Qt::CTRL | Qt::Key_Z)}, &TFormVELM::Undo1Click);
    Redo1 = item("Redo1", "やり直し", {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
                 &TFormVELM::Redo1Click);
    UpdateUndoItems();
}

void TFormVELM::UpdateUndoItems() {
    Undo1->setEnabled(CanUndoSystemChange());
    Redo1->setEnabled(CanRedoSystemChange());
}

// The system changed as a whole: every window follows as after an open. Never
// in the middle of a running computation, whose system would change under it.
void TFormVELM::Undo1Click() {
    if (!InNestedCommand() && UndoSystemChange()) RefreshAfterUndo();
}

void TFormVELM::Redo1Click() {
    if (!InNestedCommand() && RedoSystemChange()) RefreshAfterUndo();
}

}  // namespace velm
