#pragma once
// Reads back the first worksheet of an .xlsx workbook, as a spreadsheet application would
// open it: the zip container (stored or deflated entries), the shared strings and the cells
// of xl/worksheets/sheet1.xml. Enough to check what the exports wrote, not a general reader.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/Spreadsheet.h"

namespace velm::test {

struct XlsxCell {
    bool IsText = false;
    double Number = 0;
    std::string Text;
};
using XlsxCells = std::map<std::pair<int, int>, XlsxCell>;  // (row, column), both from 1

class XlsxReader {
public:
    explicit XlsxReader(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + path);
        zip_.assign(std::istreambuf_iterator<char>(in), {});
        ReadDirectory();
    }

    bool HasEntry(const std::string& name) const { return entries_.count(name) != 0; }

    std::string Entry(const std::string& name) const {
        auto it = entries_.find(name);
        if (it == entries_.end()) throw std::runtime_error("no entry " + name);
        const Info& e = it->second;
        const size_t local = e.offset;
        if (U32(local) != 0x04034b50) throw std::runtime_error("bad local header of " + name);
        const size_t data = local + 30 + U16(local + 26) + U16(local + 28);
        if (data + e.packed > zip_.size()) throw std::runtime_error("truncated entry " + name);
        if (e.method == 0) return zip_.substr(data, e.size);
        if (e.method != 8) throw std::runtime_error("unknown compression of " + name);
        std::string out(e.size, '\0');
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::runtime_error("inflateInit2");
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip_.data() + data));
        z.avail_in = static_cast<uInt>(e.packed);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (rc != Z_STREAM_END || z.total_out != e.size) throw std::runtime_error("cannot inflate " + name);
        return out;
    }

    // Cells of the first worksheet: numbers as numbers, shared and inline strings as texts.
    XlsxCells FirstSheet() const {
        std::vector<std::string> shared;
        if (HasEntry("xl/sharedStrings.xml")) {
            const std::string s = Entry("xl/sharedStrings.xml");
            for (size_t p = s.find("<si>"); p != std::string::npos; p = s.find("<si>", p + 1))
                shared.push_back(Unescape(TextOf(s.substr(p, s.find("</si>", p) - p))));
        }
        XlsxCells cells;
        const std::string sheet = Entry("xl/worksheets/sheet1.xml");
        for (size_t p = sheet.find("<c "); p != std::string::npos; p = sheet.find("<c ", p + 1)) {
            const size_t tagEnd = sheet.find('>', p);
            const std::string tag = sheet.substr(p, tagEnd - p);
            const bool empty = sheet[tagEnd - 1] == '/';
            const size_t close = empty ? tagEnd : sheet.find("</c>", tagEnd);
            const std::string body = empty ? std::string() : sheet.substr(tagEnd + 1, close - tagEnd - 1);
            const std::string ref = Attribute(tag, "r"), type = Attribute(tag, "t");
            XlsxCell c;
            if (type == "s") {
                c.IsText = true;
                c.Text = shared.at(std::stoul(Between(body, "<v>", "</v>")));
            } else if (type == "inlineStr" || type == "str") {
                c.IsText = true;
                c.Text = Unescape(type == "str" ? Between(body, "<v>", "</v>") : TextOf(body));
            } else if (body.find("<v>") != std::string::npos) {
                c.Number = std::strtod(Between(body, "<v>", "</v>").c_str(), nullptr);
            } else {
                continue;  // a cell with a format only holds no value
            }
            cells[Position(ref)] = c;
        }
        return cells;
    }

private:
    struct Info {
        uint16_t method = 0;
        size_t packed = 0, size = 0, offset = 0;
    };

    uint16_t U16(size_t p) const {
        if (p + 2 > zip_.size()) throw std::runtime_error("truncated zip");
        return static_cast<uint16_t>(static_cast<unsigned char>(zip_[p]) | static_cast<unsigned char>(zip_[p + 1]) << 8);
    }
    uint32_t U32(size_t p) const { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }

    void ReadDirectory() {
        if (zip_.size() < 22) throw std::runtime_error("not a zip file");
        size_t end = zip_.size() - 22;
        while (U32(end) != 0x06054b50) {
            if (end == 0) throw std::runtime_error("no zip directory");
            --end;
        }
        const int count = U16(end + 10);
        size_t p = U32(end + 16);
        for (int i = 0; i < count; ++i) {
            if (U32(p) != 0x02014b50) throw std::runtime_error("bad zip directory");
            Info e;
            e.method = U16(p + 10);
            e.packed = U32(p + 20);
            e.size = U32(p + 24);
            e.offset = U32(p + 42);
            const size_t nameLength = U16(p + 28);
            entries_[zip_.substr(p + 46, nameLength)] = e;
            p += 46 + nameLength + U16(p + 30) + U16(p + 32);
        }
    }

    static std::string Between(const std::string& s, const std::string& open, const std::string& close) {
        const size_t a = s.find(open);
        if (a == std::string::npos) return "";
        const size_t b = s.find(close, a + open.size());
        return s.substr(a + open.size(), b - a - open.size());
    }
    // The text of every <t> element of a shared or inline string (rich text has several).
    static std::string TextOf(const std::string& s) {
        std::string out;
        for (size_t p = s.find("<t"); p != std::string::npos; p = s.find("<t", p + 1)) {
            if (s[p + 2] != '>' && s[p + 2] != ' ') continue;
            const size_t start = s.find('>', p) + 1;
            out += s.substr(start, s.find("</t>", start) - start);
        }
        return out;
    }
    static std::string Attribute(const std::string& tag, const std::string& name) {
        const std::string key = " " + name + "=\"";
        const size_t a = tag.find(key);
        if (a == std::string::npos) return "";
        const size_t start = a + key.size();
        return tag.substr(start, tag.find('"', start) - start);
    }
    static std::string Unescape(const std::string& s) {
        static const std::pair<const char*, char> entities[] = {
            {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
        std::string out;
        for (size_t i = 0; i < s.size();) {
            bool replaced = false;
            if (s[i] == '&')
                for (const auto& [word, ch] : entities)
                    if (s.compare(i, std::char_traits<char>::length(word), word) == 0) {
                        out += ch;
                        i += std::char_traits<char>::length(word);
                        replaced = true;
                        break;
                    }
            if (!replaced) out += s[i++];
        }
        return out;
    }
    // "AB12" -> (12, 28).
    static std::pair<int, int> Position(const std::string& ref) {
        int col = 0;
        size_t i = 0;
        while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') col = col * 26 + (ref[i++] - 'A' + 1);
        return {std::atoi(ref.c_str() + i), col};
    }

    std::string zip_;
    std::map<std::string, Info> entries_;
};

// What a spreadsheet application finds in the file: every cell the export set, at its row
// and column, numbers as numbers and texts as texts, and nothing else.
inline void ExpectWorkbookHoldsTheSheet(const std::filesystem::path& file, const SpreadsheetSheet& sheet) {
    const XlsxCells cells = XlsxReader(file.string()).FirstSheet();
    ASSERT_EQ(cells.size(), sheet.Cells().size());
    for (const auto& [at, cell] : sheet.Cells()) {
        auto it = cells.find(at);
        ASSERT_NE(it, cells.end()) << "row " << at.first << " column " << at.second;
        EXPECT_EQ(it->second.IsText, cell.IsText) << "row " << at.first << " column " << at.second;
        if (cell.IsText)
            EXPECT_EQ(it->second.Text, cell.Text);
        else
            EXPECT_DOUBLE_EQ(it->second.Number, cell.Number) << "row " << at.first << " column " << at.second;
    }
}

}  // namespace velm::test
