// Commands report their own faults only: floating-point flags that the toolkit raises
// while a dialog is open are no error of the command, and a window's repaint or
// activation never raises a box (it would come back each time the box closed).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cfenv>
#include <string>

#include "DialogScript.h"
#include "app/MainWindow.h"
#include "app/Registry.h"
#include "drawing/D3Vew.h"
#include "drawing/PlanForm.h"
#include "editors/UnitedDataForm.h"
#include "platform/Errors.h"
#include "widgets/Dialogs.h"
#include "widgets/StringGrid.h"

namespace velm::test {
namespace {

std::string Example(const char* file) { return std::string(VELM_EXAMPLES_DIR) + "/" + file; }

// A dialog whose own code raises the invalid-operation flag while the command waits, as
// the toolkit's file dialog does on a real display, and is then cancelled.
DialogAnswer RaisingDialog(const DialogRequest& r) {
    std::feraiseexcept(FE_INVALID);
    return DefaultAnswer(r);
}

// Errors shown while `command` runs with every box answered by RaisingDialog.
std::vector<std::string> ErrorsWithRaisingDialogs(const std::function<void()>& command) {
    std::vector<std::string> errors;
    SetDialogHook([&](const DialogRequest& r) {
        if (r.kind == DialogKind::Error) errors.push_back(r.text);
        return RaisingDialog(r);
    });
    RunCommand(command);
    InstallDefaultDialogAnswers();
    return errors;
}

TEST(FalseErrors, FileCommandsCancelledInADialogThatRaisesFlagsReportNothing) {
    TFormVELM& main = *Windows().FormVELM;
    main.OpenLensDataFile(Example("cooke-triplet.lns"));
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"開く", [&] { main.Open1->trigger(); }},
        {"保存", [&] { main.Save1->trigger(); }},
        {"合成", [&] { main.N8->trigger(); }},
        {"テキスト 開く", [&] { main.Open2->trigger(); }},
        {"テキスト 保存", [&] { main.Save2->trigger(); }},
        {"テキスト 合成", [&] { main.N23->trigger(); }},
        {"平面図 画像保存", [] { Windows().PlanForm->SavePictureButton->click(); }},
        {"ワイヤーフレーム 画像保存", [] { Windows().D3Vew->SavePictureButton->click(); }},
    };
    for (const auto& [name, command] : commands)
        EXPECT_TRUE(ErrorsWithRaisingDialogs(command).empty()) << name;
}

TEST(FalseErrors, GenuineFaultsAroundADialogAreStillReported) {
    auto overflowAfterDialog = [] {
        OpenFileDialog();
        volatile long double big = 1e4000L;
        volatile long double r = big * big;
        (void)r;
    };
    EXPECT_EQ(ErrorsWithRaisingDialogs(overflowAfterDialog), std::vector<std::string>{EOverflow().what()});
    // A fault raised before the dialog is not forgotten by it.
    auto divideBeforeDialog = [] {
        volatile long double zero = 0;
        volatile long double r = 1 / zero;
        (void)r;
        OpenFileDialog();
    };
    EXPECT_EQ(ErrorsWithRaisingDialogs(divideBeforeDialog), std::vector<std::string>{EZeroDivide().what()});
}

// The real file dialog in its own event loop: a timer inside the loop raises the flag
// and cancels the dialog; any message box that appears is recorded and closed.
TEST(FalseErrors, RealFileDialogEventLoopRaisingFlagsReportsNothing) {
    TFormVELM& main = *Windows().FormVELM;
    SetDialogHook({});
    int fileDialogs = 0;
    QStringList boxes;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<QFileDialog*>(modal)) {
            ++fileDialogs;
            std::feraiseexcept(FE_INVALID);
            d->reject();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            box->reject();
        }
    });
    watcher.start();
    main.Open1->trigger();
    watcher.stop();
    InstallDefaultDialogAnswers();
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("; ").toStdString();
}

// Cooke triplet, a thickness far beyond any picture: the plan view's redraw cannot finish,
// and neither showing nor activating nor painting the window raises a box.
TEST(FalseErrors, PlanViewOfAnOversizeSystemRedrawsWithoutABox) {
    TFormVELM& main = *Windows().FormVELM;
    main.OpenLensDataFile(Example("cooke-triplet.lns"));
    TUnitedDataForm& united = *Windows().UnitedDataForm;
    DialogScript dialogs;
    united.BasicDataGrid->SimulateEdit(3, 5, "1e400");
    united.BasicDataGrid->SimulateEnter();
    ASSERT_TRUE(dialogs.Errors().empty());
    for (QWidget* view : {static_cast<QWidget*>(Windows().PlanForm), static_cast<QWidget*>(Windows().D3Vew)}) {
        main.N21->trigger();
        main.N31->trigger();
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(view, &activate);
        view->grab();  // a real paint of every box of the window
    }
    Windows().PlanForm->Button1Click();
    EXPECT_TRUE(dialogs.Errors().empty()) << dialogs.Errors().front();
    EXPECT_EQ(Windows().PlanForm->Caption(), "構成図/Cooke triplet f50 F4");
    // The commands the user starts still report: the wire frame's "再表示".
    RunCommand([] { Windows().D3Vew->BitBtn1Click(); });
    EXPECT_EQ(dialogs.Errors().size(), 1u);
    Windows().PlanForm->hide();
    Windows().D3Vew->hide();
}

TEST(FalseErrors, QuietHandlersShowNoBoxesAndSwallowTheirErrors) {
    DialogScript dialogs;
    bool after = false;
    RunQuietly([&] {
        MessageInfo("shown?");
        EXPECT_FALSE(InputBox("c", "p", "d").has_value());
        throw ERangeError();
    });
    RunCommand([&] { after = true; });
    EXPECT_TRUE(after);
    EXPECT_TRUE(dialogs.Shown().empty());
}

}  // namespace
}  // namespace velm::test
