#include "widgets/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <exception>
#include <string>

#include "platform/Errors.h"
#include "platform/FpGuard.h"
#include "platform/Messages.h"
#include "widgets/Text.h"

namespace velm {
namespace {

DialogHook& Hook() {
    static DialogHook hook;
    return hook;
}

// Depth of the handlers that may show no box (repaints, activations, follow-ups).
int& QuietDepth() {
    static int depth = 0;
    return depth;
}

// What a box answers when it may not be shown: OK for messages, Cancel otherwise.
DialogAnswer UnshownAnswer(const DialogRequest& r) {
    switch (r.kind) {
        case DialogKind::Information:
        case DialogKind::Error: return {DialogButton::Ok, {}};
        default: return {DialogButton::Cancel, {}};
    }
}

QWidget* DialogParent() { return QApplication::activeWindow(); }

DialogAnswer FromMessageBox(QMessageBox::StandardButton b) {
    switch (b) {
        case QMessageBox::Ok: return {DialogButton::Ok, {}};
        case QMessageBox::Yes: return {DialogButton::Yes, {}};
        case QMessageBox::No: return {DialogButton::No, {}};
        case QMessageBox::Cancel: return {DialogButton::Cancel, {}};
        default: return {DialogButton::None, {}};
    }
}

DialogAnswer RealDialog(const DialogRequest& r) {
    const QString caption = ToQ(r.caption);
    const QString text = ToQ(r.text);
    switch (r.kind) {
        case DialogKind::Information:
            QMessageBox::information(DialogParent(), caption, text);
            return {DialogButton::Ok, {}};
        case DialogKind::Error:
            QMessageBox::critical(DialogParent(), caption, text);
            return {DialogButton::Ok, {}};
        case DialogKind::Confirmation: {
            QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
            if (r.buttons == ConfirmButtons::YesNoCancel) buttons |= QMessageBox::Cancel;
            if (r.buttons == ConfirmButtons::OkCancel) buttons = QMessageBox::Ok | QMessageBox::Cancel;
            const auto b = QMessageBox::question(DialogParent(), caption, text, buttons);
            return FromMessageBox(b);
        }
        case DialogKind::Input: {
            bool ok = false;
            const QString s = QInputDialog::getText(DialogParent(), caption, text, QLineEdit::Normal,
                                                    ToQ(r.defaultValue), &ok);
            if (!ok) return {DialogButton::Cancel, {}};
            return {DialogButton::Ok, FromQ(s)};
        }
        case DialogKind::OpenFile: {
            const QString path = QFileDialog::getOpenFileName(DialogParent(), caption);
            if (path.isEmpty()) return {DialogButton::Cancel, {}};
            return {DialogButton::Ok, FromQ(path)};
        }
        case DialogKind::SaveFile: {
            const QString path = QFileDialog::getSaveFileName(DialogParent(), caption, ToQ(r.defaultValue));
            if (path.isEmpty()) return {DialogButton::Cancel, {}};
            return {DialogButton::Ok, FromQ(path)};
        }
    }
    return {DialogButton::None, {}};
}

}  // namespace

void SetDialogHook(DialogHook hook) { Hook() = std::move(hook); }

DialogAnswer RunDialog(const DialogRequest& request) {
    if (QuietDepth() > 0) return UnshownAnswer(request);
    // The toolkit's own code raises floating-point flags while the box is open (the
    // file dialog an invalid operation): they are no fault of the command that waits.
    FpFlagScope keep;
    if (Hook()) return Hook()(request);
    return RealDialog(request);
}

void MessageInfo(const std::string& text, const std::string& caption) {
    DialogRequest r;
    r.kind = DialogKind::Information;
    r.caption = caption;
    r.text = text;
    RunDialog(r);
}

DialogButton MessageConfirm(const std::string& text, ConfirmButtons buttons, const std::string& caption) {
    DialogRequest r;
    r.kind = DialogKind::Confirmation;
    r.caption = caption;
    r.text = text;
    r.buttons = buttons;
    const DialogButton b = RunDialog(r).button;
    if (b == DialogButton::None) return buttons == ConfirmButtons::YesNo ? DialogButton::No : DialogButton::Cancel;
    return b;
}

void ShowError(const std::string& message) {
    DialogRequest r;
    r.kind = DialogKind::Error;
    r.caption = "VELM";
    r.text = message;
    RunDialog(r);
}

std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                    const std::string& defaultValue) {
    DialogRequest r;
    r.kind = DialogKind::Input;
    r.caption = caption;
    r.text = prompt;
    r.defaultValue = defaultValue;
    const DialogAnswer a = RunDialog(r);
    if (a.button != DialogButton::Ok) return std::nullopt;
    return a.text;
}

std::optional<std::string> OpenFileDialog(const std::string& caption) {
    DialogRequest r;
    r.kind = DialogKind::OpenFile;
    r.caption = caption;
    const DialogAnswer a = RunDialog(r);
    if (a.button != DialogButton::Ok || a.text.empty()) return std::nullopt;
    return a.text;
}

std::optional<std::string> SaveFileDialog(const std::string& presetFileName, const std::string& caption) {
    DialogRequest r;
    r.kind = DialogKind::SaveFile;
    r.caption = caption;
    r.defaultValue = presetFileName;
    const DialogAnswer a = RunDialog(r);
    if (a.button != DialogButton::Ok || a.text.empty()) return std::nullopt;
    return a.text;
}

namespace {

CommandObserver& Observer() {
    static CommandObserver observer;
    return observer;
}

int& CommandDepth() {
    static int depth = 0;
    return depth;
}

// Runs `step` and keeps the first error message.
void Catching(const std::function<void()>& step, std::string& error) {
    try {
        step();
    } catch (const std::exception& e) {
        if (error.empty()) error = e.what();
    } catch (...) {
        if (error.empty()) error = "Unknown error";
    }
}

}  // namespace

void SetCommandObserver(CommandObserver observer) { Observer() = std::move(observer); }

bool InNestedCommand() { return CommandDepth() > 1; }

void RunCommand(const std::function<void()>& command) {
    // Errors must not cross Qt's signal dispatch: catch everything here.
    const bool outermost = CommandDepth() == 0;
    const CommandObserver observer = outermost ? Observer() : CommandObserver{};
    std::string error;
    ++CommandDepth();
    if (observer.Before) Catching(observer.Before, error);
    if (error.empty())
        Catching(
            [&] {
                FpGuard guard;
                command();
                guard.Check();
            },
            error);
    if (observer.After) Catching(observer.After, error);
    --CommandDepth();
    if (!error.empty()) ShowError(error);
}

void RunQuietly(const std::function<void()>& handler) {
    ++QuietDepth();
    SwallowFaults(handler);
    --QuietDepth();
}

bool Quiet() { return QuietDepth() > 0; }

void InstallMessageSink() {
    SetMessageSink([](const std::string& text) { MessageInfo(text); });
}

}  // namespace velm
