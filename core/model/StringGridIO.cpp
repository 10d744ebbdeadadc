/*
 * Turns delimited text into the cells of a TStringTable. LoadFromFile reads the whole file as
 * bytes, splits it into lines and passes them to LoadFromLines, which optionally resizes the table
 * and then fills it row by row. Every member is a no-op while TargetGrid is null; in LoadFromFile
 * that means the file is not even opened.
 */
#include "model/StringGridIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Errors.h"
#include "platform/ForeignText.h"

namespace velm {
namespace {

std::string Stripped(const std::string& field, bool stripQuotes) {
    // A lone '"' is kept as it is, and "" becomes the empty string.
    if (stripQuotes && field.size() > 1 && field.front() == '"' && field.back() == '"')
        return field.substr(1, field.size() - 2);
    return field;
}

std::string TextBefore(const std::string& line, char delimiter) {
    const size_t p = line.find(delimiter);
    // With no delimiter the result is empty, not the whole line. This is what sends a line without
    // delimiters to the last column only.
    return p == std::string::npos ? std::string() : line.substr(0, p);
}

}  // namespace

std::vector<std::string> ReadTextLines(const std::string& fileName) {
    // Binary mode keeps the CR bytes, so SplitForeignLines sees every kind of line end.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        throw EInOutError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw EInOutError("Read error on \"" + fileName + "\"");
    return SplitTextLines(text);
}

std::vector<std::string> SplitTextLines(const std::string& text) { return SplitForeignLines(text); }

void TStringGridIO::LoadFromFile(const std::string& fileName, char delimiter, bool stripQuotes) {
    if (!TargetGrid) return;
    LoadFromLines(ReadTextLines(fileName), delimiter, stripQuotes);
}

void TStringGridIO::LoadFromLines(const std::vector<std::string>& lines, char delimiter, bool stripQuotes) {
    if (!TargetGrid) return;
    TStringTable& grid = *TargetGrid;
    // Example: the lines "a,b,c" and "d" give 2 delimiters at most, so the table becomes 3 columns
    // by 2 rows. Clear runs first because SetSize keeps the text of the overlapping cells.
    if (Stretch) {
        size_t delimiters = 0;
        for (const std::string& line : lines)
            delimiters = std::max<size_t>(delimiters, std::count(line.begin(), line.end(), delimiter));
        grid.Clear();
        grid.SetSize(static_cast<int>(delimiters + 1), static_cast<int>(lines.size()));
    }
    const int cols = grid.ColCount();
    if (cols == 0) return;
    // Rows past the last line keep their old text unless Stretch has cleared them.
    for (int i = 0; i < static_cast<int>(lines.size()) && i < grid.RowCount(); ++i) {
        std::string line = lines[i];
        // A one-column table holds the whole line: it is both the first and the last column.
        std::string field = cols == 1 ? line : TextBefore(line, delimiter);
        for (int col = 0; col <= cols - 2; ++col) {
            grid.SetCell(col, i, Stripped(field, stripQuotes));
            const size_t p = line.find(delimiter);
            if (p != std::string::npos) line.erase(0, p + 1);
            // Trace for "a,b" with 3 columns: column 0 gets "a". The line becomes "b", TextBefore
            // gives "", so column 1 is emptied, and the rest, "b", reaches the last column.
            field = col < cols - 2 ? TextBefore(line, delimiter) : line;
        }
        grid.SetCell(cols - 1, i, Stripped(field, stripQuotes));
    }
}

void TStringGridIO::ClearGrid() {
    if (TargetGrid) TargetGrid->Clear();
}

}  // namespace velm
