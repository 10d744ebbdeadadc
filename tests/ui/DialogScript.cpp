#include "DialogScript.h"

namespace velm::test {

DialogAnswer DefaultAnswer(const DialogRequest& request) {
    switch (request.kind) {
        case DialogKind::Information:
        case DialogKind::Error: return {DialogButton::Ok, {}};
        case DialogKind::Confirmation:
            // Unscripted, a test goes on without saving its changes, as it did before the question existed.
            if (request.text == SaveQuestion) return {DialogButton::No, {}};
            return {request.buttons == ConfirmButtons::YesNo ? DialogButton::No : DialogButton::Cancel, {}};
        default: return {DialogButton::Cancel, {}};
    }
}

void InstallDefaultDialogAnswers() { SetDialogHook(DefaultAnswer); }

DialogScript::DialogScript() {
    SetDialogHook([this](const DialogRequest& r) {
        shown_.push_back(r);
        if (r.kind == DialogKind::Confirmation && r.text == SaveQuestion) {
            if (saveAnswers_.empty()) return DefaultAnswer(r);
            const DialogButton b = saveAnswers_.front();
            saveAnswers_.pop_front();
            return DialogAnswer{b, {}};
        }
        if (answers_.empty()) return DefaultAnswer(r);
        DialogAnswer a = answers_.front();
        answers_.pop_front();
        return a;
    });
}

DialogScript::~DialogScript() { InstallDefaultDialogAnswers(); }

void DialogScript::Answer(DialogButton button, const std::string& text) { answers_.push_back({button, text}); }

std::vector<DialogRequest> DialogScript::ShownOf(DialogKind kind) const {
    std::vector<DialogRequest> out;
    for (const auto& r : shown_)
        if (r.kind == kind) out.push_back(r);
    return out;
}

std::vector<std::string> DialogScript::Errors() const {
    std::vector<std::string> out;
    for (const auto& r : ShownOf(DialogKind::Error)) out.push_back(r.text);
    return out;
}

std::vector<std::string> DialogScript::Messages() const {
    std::vector<std::string> out;
    for (const auto& r : ShownOf(DialogKind::Information)) out.push_back(r.text);
    return out;
}

}  // namespace velm::test
