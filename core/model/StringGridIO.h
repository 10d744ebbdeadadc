#pragma once
#include <string>
#include <vector>

#include "model/StringTable.h"

namespace velm {

// Fills a string table from a delimited text file, one line per row. Every field
// followed by a delimiter goes to columns 0, 1, 2, ... in order, the cells after
// them are emptied, and the text after the last delimiter of a line lands in the
// table's last column. Lines beyond the table's rows are not read.
class TStringGridIO {
public:
    TStringTable* TargetGrid = nullptr;
    // Size the table to the file first: one row per line, one column more than the
    // largest number of delimiters in a line.
    bool Stretch = false;

    // Reads the file as text lines (CR, LF or CR LF end a line); the bytes are kept
    // as they are. EInOutError when the file cannot be read. With stripQuotes a
    // field of two or more characters enclosed in double quotes loses the quotes.
    void LoadFromFile(const std::string& fileName, char delimiter, bool stripQuotes);
    // The same from lines already read.
    void LoadFromLines(const std::vector<std::string>& lines, char delimiter, bool stripQuotes);
    // Empties every cell of the target table.
    void ClearGrid();
};

// The lines of a text file, without their line ends. EInOutError when it cannot be read.
std::vector<std::string> ReadTextLines(const std::string& fileName);
// The lines of a text already in memory (CR, LF or CR LF end a line).
std::vector<std::string> SplitTextLines(const std::string& text);

}  // namespace velm
