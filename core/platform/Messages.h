#pragma once
#include <functional>
#include <string>

namespace velm {

// Information messages that computations show to the user ("近軸追跡が出来ませんでした。…",
// "不定です。"). The windows install a sink that opens a message box; the command
// line prints to stderr; tests can collect them. Texts are UTF-8.
using MessageSink = std::function<void(const std::string&)>;
void SetMessageSink(MessageSink sink);
void ShowMessage(const std::string& text);

// While one lives, a text that was already shown is not shown again: a computation that
// repeats a failing step (eleven bending states, one evaluation per surface) reports it once.
// Guards nest; the outermost one decides.
class ShowEachMessageOnce {
public:
    ShowEachMessageOnce();
    ~ShowEachMessageOnce();
    ShowEachMessageOnce(const ShowEachMessageOnce&) = delete;
    ShowEachMessageOnce& operator=(const ShowEachMessageOnce&) = delete;

private:
    bool outermost_;
};

}  // namespace velm
