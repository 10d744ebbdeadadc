#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/OptSystem.h"
#include "platform/Real.h"

namespace velm {

// Little-endian field writer of the lens data file: 10-byte x87 reals,
// single bytes, and 256-byte texts (length byte, Shift-JIS bytes, zero filler).
class BinaryWriter {
public:
    void WriteReal(Real v);
    void WriteByte(uint8_t b);
    void WriteText(const std::string& s);
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Reader over a whole file held in memory; every read is checked and a short
// file raises EInOutError naming the file.
class BinaryReader {
public:
    BinaryReader(std::vector<uint8_t> bytes, std::string fileName);
    Real ReadReal();
    uint8_t ReadByte();
    std::string ReadText();
    // Raise the invalid-data error for this file.
    [[noreturn]] void Invalid(const std::string& what) const;
    bool AtEnd() const { return pos_ == bytes_.size(); }
    size_t Position() const { return pos_; }
    // Take every 10-byte pattern as it is, infinities and NaNs too: for bytes the
    // program wrote from memory itself (an undo snapshot), never for a file.
    void AcceptAnyReal() { anyReal_ = true; }

private:
    void Need(size_t n);
    std::vector<uint8_t> bytes_;
    std::string fileName_;
    size_t pos_ = 0;
    bool anyReal_ = false;
};

std::vector<uint8_t> ReadWholeFile(const std::string& path);
// Write through a temporary file in the same folder renamed over the target,
// so a failed write never destroys the previous file.
void WriteWholeFileSafely(const std::string& path, const std::vector<uint8_t>& bytes);

std::vector<uint8_t> LensDataBytes(const TOptSystem& system);

// Open: the file is read into a cleared scratch system; `target` changes only
// when the whole file was read.
void LoadLensDataFile(const std::string& path, TOptSystem& target);
// Merge read: like Load, but fields not in the file keep what `target` held.
void LoadLensDataFileOver(const std::string& path, TOptSystem& target);
// The same from the bytes of a whole file already in memory; `fileName` names the
// file in error messages.
void LoadLensDataBytes(std::vector<uint8_t> bytes, const std::string& fileName, TOptSystem& target);
void LoadLensDataBytesOver(std::vector<uint8_t> bytes, const std::string& fileName, TOptSystem& target);
void SaveLensDataFile(const std::string& path, const TOptSystem& system);

}  // namespace velm
