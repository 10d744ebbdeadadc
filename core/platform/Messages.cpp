#include "platform/Messages.h"

#include <cstdio>
#include <set>
#include <utility>

namespace velm {
namespace {
MessageSink& Sink() {
    static MessageSink sink;
    return sink;
}

// Texts shown under the outermost ShowEachMessageOnce; null when none lives.
std::set<std::string>*& ShownOnce() {
    static std::set<std::string>* shown = nullptr;
    return shown;
}
}  // namespace

ShowEachMessageOnce::ShowEachMessageOnce() : outermost_(ShownOnce() == nullptr) {
    if (outermost_) ShownOnce() = new std::set<std::string>;
}

ShowEachMessageOnce::~ShowEachMessageOnce() {
    if (!outermost_) return;
    delete ShownOnce();
    ShownOnce() = nullptr;
}

void SetMessageSink(MessageSink sink) { Sink() = std::move(sink); }

void ShowMessage(const std::string& text) {
    if (std::set<std::string>* shown = ShownOnce(); shown && !shown->insert(text).second) return;
    if (const MessageSink& sink = Sink()) {
        sink(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace velm
