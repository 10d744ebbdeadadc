#pragma once
// Shared helpers of the fuzz targets: a failed property ends the run with a message,
// which libFuzzer reports as a crash and keeps the input that caused it.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace velmfuzz {

[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "FUZZ PROPERTY FAILED: %s\n", what.c_str());
    std::abort();
}

inline void Expect(bool ok, const std::string& what) {
    if (!ok) Fail(what);
}

// A message box shows the message up to its first zero byte: a message must hold
// no control characters (the tab aside) and stay short enough to read.
inline void ExpectClearMessage(const std::exception& e) {
    const std::string message = e.what();
    for (unsigned char c : message)
        if ((c < 0x20 && c != '\t') || c == 0x7F) Fail("control character in the message: " + message);
    if (message.size() > 400) Fail("message of " + std::to_string(message.size()) + " bytes: " + message);
}

// A reader's error must say which file it is about.
inline void ExpectNamesFile(const std::exception& e, const std::string& fileName) {
    ExpectClearMessage(e);
    const std::string message = e.what();
    if (message.find(fileName) == std::string::npos) Fail("error without the file name: " + message);
}

}  // namespace velmfuzz
