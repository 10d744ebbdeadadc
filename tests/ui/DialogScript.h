#pragma once
// Scripted answers for the program's message boxes, input boxes and file
// dialogs, and a record of what was shown. Nothing modal opens in a test.
#include <deque>
#include <string>
#include <vector>

#include "widgets/Dialogs.h"

namespace velm::test {

// Outside a DialogScript every box is recorded nowhere and answered with its
// neutral answer: OK to messages, No/Cancel to confirmations (No to "保存しますか？":
// go on without saving), Cancel to input boxes and file dialogs.
DialogAnswer DefaultAnswer(const DialogRequest& request);
void InstallDefaultDialogAnswers();

class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // Queue the next answers, used in order; without one the default answer is given.
    void Answer(DialogButton button, const std::string& text = "");
    void AnswerYes() { Answer(DialogButton::Yes); }
    void AnswerNo() { Answer(DialogButton::No); }
    void AnswerCancel() { Answer(DialogButton::Cancel); }
    void AnswerText(const std::string& text) { Answer(DialogButton::Ok, text); }  // input box or file dialog
    // "保存しますか？" before open, new and close has answers of its own, so that scripts
    // written for the boxes after it stay as they are; unscripted it answers No.
    void AnswerSaveQuestion(DialogButton button) { saveAnswers_.push_back(button); }

    const std::vector<DialogRequest>& Shown() const { return shown_; }
    // Requests of one kind, and the texts of the error boxes.
    std::vector<DialogRequest> ShownOf(DialogKind kind) const;
    std::vector<std::string> Errors() const;
    std::vector<std::string> Messages() const;  // information boxes
    void Clear() { shown_.clear(); }

private:
    std::vector<DialogRequest> shown_;
    std::deque<DialogAnswer> answers_;
    std::deque<DialogButton> saveAnswers_;
};

// The question asked before a command drops changes not yet saved.
inline const char* const SaveQuestion = "保存しますか？";

}  // namespace velm::test
