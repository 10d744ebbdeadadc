#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/OptSystem.h"
#include "platform/Real.h"

namespace velm {

// Line writer of the lens text file: one value per line, CR LF line ends,
// texts as their Shift-JIS bytes.
class TextWriter {
public:
    void WriteFloat(Real v);   // the 23-character form " 1.00000000000000E+0000"
    void WriteInteger(int v);  // plain decimal digits
    void WriteBoolean(uint8_t b);  // "TRUE" / "FALSE"
    void WriteText(const std::string& s);
    void WriteLineLabel(uint8_t line);  // "nd" .. "nt"; an empty line for anything else
    void WriteShape(uint8_t shape);     // "Round" .. "UpperOval"; an empty line for anything else
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    void WriteLine(const std::string& s);
    std::vector<uint8_t> bytes_;
};

// Line reader over a whole text file held in memory. Lines end with LF or CR LF.
// Reading past the last line, or a number line without a number, raises
// EInOutError naming the file and the line.
class TextReader {
public:
    TextReader(const std::vector<uint8_t>& bytes, std::string fileName);

    Real ReadFloat();
    // A decimal integer; the value is returned whole so that counts can be checked
    // before they are stored (the model keeps the low 8 bits of other integers).
    long long ReadInteger();
    uint8_t ReadByteInteger() { return static_cast<uint8_t>(ReadInteger() & 0xFF); }
    // The line "FALSE" is false, any other line true.
    uint8_t ReadBoolean();
    std::string ReadText();  // the line, cut to 255 bytes
    // Line labels and shape words: an unknown word leaves `field` as it was.
    void ReadLineLabel(uint8_t& field);
    void ReadShape(uint8_t& field);

    [[noreturn]] void Invalid(const std::string& what) const;
    int LineNumber() const { return lineNumber_; }

private:
    std::string NextLine();
    std::vector<std::string> lines_;
    std::string fileName_;
    int lineNumber_ = 0;  // 1-based number of the line read last
};

std::vector<uint8_t> LensTextBytes(const TOptSystem& system);

// Open: the file is read into a cleared scratch system; `target` changes only
// when the whole file was read. The slot table is not in the file: it keeps the
// cleared system's default.
void LoadLensTextFile(const std::string& path, TOptSystem& target);
// Merge read: like Load, but fields not in the file (the slot table, surfaces
// and media above the stored count, coefficients above the stored term counts)
// keep what `target` held.
void LoadLensTextFileOver(const std::string& path, TOptSystem& target);
// The same from the bytes of a whole file already in memory; `fileName` names the
// file in error messages.
void LoadLensTextBytes(const std::vector<uint8_t>& bytes, const std::string& fileName, TOptSystem& target);
void LoadLensTextBytesOver(const std::vector<uint8_t>& bytes, const std::string& fileName, TOptSystem& target);
// Written through a temporary file, so a failed save keeps the previous file.
void SaveLensTextFile(const std::string& path, const TOptSystem& system);

}  // namespace velm
