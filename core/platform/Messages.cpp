#include "platform/Messages.h"

#include <cstdio>
#include <utility>

namespace velm {
namespace {
MessageSink& Sink() {
    static MessageSink sink;
    return sink;
}
}  // namespace

void SetMessageSink(MessageSink sink) { Sink() = std::move(sink); }

void ShowMessage(const std::string& text) {
    if (const MessageSink& sink = Sink()) {
        sink(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace velm
