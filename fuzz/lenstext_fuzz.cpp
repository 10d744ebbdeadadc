// Lens text file reader: any bytes either load or end with an input-output error
// naming the file; a loaded system written as text reads back and writes the same
// text again (numbers keep their 15 written digits), and its binary form loads.
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzCheck.h"
#include "model/LensDataFile.h"
#include "model/LensTextFile.h"
#include "model/OptSystem.h"
#include "platform/Errors.h"

using namespace velm;
using velmfuzz::Expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    // Kept between runs: a successful load assigns every field.
    static TOptSystem* const system = new TOptSystem;
    static TOptSystem* const again = new TOptSystem;
    try {
        LoadLensTextBytes(bytes, "fuzz.txt", *system);
    } catch (const EInOutError& e) {
        velmfuzz::ExpectNamesFile(e, "fuzz.txt");
        return 0;
    }

    const std::vector<uint8_t> text = LensTextBytes(*system);
    try {
        LoadLensTextBytes(text, "saved.txt", *again);
    } catch (const EInOutError& e) {
        velmfuzz::Fail(std::string("a saved text file does not load back: ") + e.what());
    }
    Expect(LensTextBytes(*again) == text, "save, load and save again changes the text file");

    try {
        LoadLensDataBytes(LensDataBytes(*system), "saved.lns", *again);
    } catch (const EInOutError& e) {
        velmfuzz::Fail(std::string("the binary form of a loaded text file does not load: ") + e.what());
    }
    return 0;
}
