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

// A reader's error must say which file it is about.
inline void ExpectNamesFile(const std::exception& e, const std::string& fileName) {
    const std::string message = e.what();
    if (message.find(fileName) == std::string::npos) Fail("error without the file name: " + message);
}

}  // namespace velmfuzz
