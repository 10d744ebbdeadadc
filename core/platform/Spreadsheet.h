#pragma once
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace velm {

// Spreadsheet export in the shape of the automation calls the bending windows make:
//   app = SpreadsheetApplication::Create(); app->DisplayAlerts = false;
//   book = &app->WorkbooksAdd(); sheet = &book->Worksheets(1); app->SetVisible(true);
//   sheet->SetNumber(row, col, v) / SetText(row, col, text); ... app->Update();
// Each workbook is a real .xlsx file in the export folder. Update() writes every workbook
// that changed (the same file again for a book that was written before) and, when the
// application is visible, shows it with the desktop's default application. When no
// application can open it, a message says where the file is.

class SpreadsheetSheet {
public:
    struct Cell {
        bool IsText = false;
        double Number = 0;
        std::string Text;  // UTF-8
    };
    using CellMap = std::map<std::pair<int, int>, Cell>;  // (row, column), both from 1

    explicit SpreadsheetSheet(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    // Cells[row, column] := value. Rows and columns count from 1; others raise ERangeError.
    void SetNumber(int row, int col, double value);
    void SetText(int row, int col, const std::string& utf8);
    // Cells[row, column] := Empty.
    void ClearCell(int row, int col);
    const Cell* Find(int row, int col) const;
    const CellMap& Cells() const { return cells_; }
    bool Changed() const { return changed_; }
    void MarkWritten() { changed_ = false; }

private:
    void Check(int row, int col) const;
    std::string name_;
    CellMap cells_;
    bool changed_ = true;
};

class SpreadsheetBook {
public:
    explicit SpreadsheetBook(std::filesystem::path path);
    // Worksheets[index], from 1; a new workbook has one worksheet. Others raise ERangeError.
    SpreadsheetSheet& Worksheets(int index);
    const std::filesystem::path& Path() const { return path_; }
    bool Changed() const;
    // Writes the whole workbook to Path() (through a temporary file); EInOutError on failure.
    void Save();

private:
    std::filesystem::path path_;
    std::list<SpreadsheetSheet> sheets_;
};

class SpreadsheetApplication {
public:
    static std::unique_ptr<SpreadsheetApplication> Create();

    bool DisplayAlerts = true;
    // A new workbook, named after the current time, in the export folder.
    SpreadsheetBook& WorkbooksAdd();
    void SetVisible(bool visible) { visible_ = visible; }
    bool Visible() const { return visible_; }
    // Writes the changed workbooks; a visible application then shows them.
    void Update();
    const std::list<SpreadsheetBook>& Workbooks() const { return books_; }

private:
    SpreadsheetApplication() = default;
    std::list<SpreadsheetBook> books_;
    bool visible_ = false;
};

// The start of every change-table export: an application without alerts, a new workbook
// and its first sheet, shown. The three are replaced only once all of it succeeded, so a
// failed start leaves the previous export as it was.
void StartVisibleWorkbook(std::unique_ptr<SpreadsheetApplication>& app, SpreadsheetBook*& book,
                          SpreadsheetSheet*& sheet);

// Replaceable connections to the desktop (tests put their own in place).
struct SpreadsheetHooks {
    // Folder the workbooks are written to; created when missing.
    std::function<std::filesystem::path()> ExportFolder;
    // Shows a written file with the desktop's default application; false when none can.
    std::function<bool(const std::filesystem::path&)> OpenFile;
};
void SetSpreadsheetHooks(SpreadsheetHooks hooks);  // empty members restore the defaults
SpreadsheetHooks DefaultSpreadsheetHooks();

// Message when a written workbook could not be shown; the path follows on the next line.
extern const char* const WorkbookNotOpenedMessage;

}  // namespace velm
