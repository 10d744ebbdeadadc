#pragma once
#include <functional>
#include <optional>
#include <string>

namespace velm {

// Every message box, input box and file dialog of the program goes through one
// replaceable hook. The default shows real Qt dialogs; tests install a hook that
// records what was asked and answers from a script, so nothing modal ever blocks.
// All texts are UTF-8.

enum class DialogKind { Information, Confirmation, Error, Input, OpenFile, SaveFile };

enum class DialogButton { None, Ok, Yes, No, Cancel };

// Button sets of the confirmation boxes.
enum class ConfirmButtons { YesNo, YesNoCancel, OkCancel };

struct DialogRequest {
    DialogKind kind = DialogKind::Information;
    std::string caption;
    std::string text;          // message or input prompt
    std::string defaultValue;  // input default, or the preset file name of a file dialog
    ConfirmButtons buttons = ConfirmButtons::YesNo;
};

struct DialogAnswer {
    DialogButton button = DialogButton::Ok;  // Cancel ends input boxes and file dialogs
    std::string text;                        // typed text or chosen path
};

using DialogHook = std::function<DialogAnswer(const DialogRequest&)>;
// An empty hook restores the real dialogs.
void SetDialogHook(DialogHook hook);
DialogAnswer RunDialog(const DialogRequest& request);

// Information box with an OK button. The caption defaults to the program's title.
void MessageInfo(const std::string& text, const std::string& caption = "VELM");
// Confirmation box; returns the button pressed (Cancel or No when closed).
DialogButton MessageConfirm(const std::string& text, ConfirmButtons buttons = ConfirmButtons::YesNo,
                            const std::string& caption = "確認");
// The error box of a failed command.
void ShowError(const std::string& message);
// Input box: the typed text, or nothing when cancelled.
std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                    const std::string& defaultValue);
// File dialogs (no filter, no default extension): the chosen path, or nothing when cancelled.
std::optional<std::string> OpenFileDialog(const std::string& caption = "");
std::optional<std::string> SaveFileDialog(const std::string& presetFileName,
                                          const std::string& caption = "");

// Runs a command started by the user: inside a floating-point fault guard, with
// any VelmError or std::exception shown in the error box; the program goes on.
// Every handler connected to a widget signal goes through this. Handlers that call
// other handlers call them directly, so an error ends the whole command.
void RunCommand(const std::function<void()>& command);

// Runs a handler that may raise no box: a repaint, a window's activation or showing,
// the redraw of a window that follows the current system. Its errors and
// floating-point faults are swallowed (what it drew stays), and every box it would
// show is skipped (messages answer OK, questions Cancel). Such a handler must not
// raise a box, or closing the box would activate the window and raise it again.
void RunQuietly(const std::function<void()>& handler);
// True inside RunQuietly.
bool Quiet();

// Runs around each command the user starts (the outermost RunCommand, never one
// nested in it): the undo history compares the system before and after here.
// `After` runs also when the command failed, before its error is shown.
struct CommandObserver {
    std::function<void()> Before;
    std::function<void()> After;
};
// An empty observer removes it.
void SetCommandObserver(CommandObserver observer);
// The running command was started inside another one (from the events a long
// computation lets through while it runs).
bool InNestedCommand();

// Routes the information messages of computations (velm::ShowMessage) to MessageInfo.
void InstallMessageSink();

}  // namespace velm
