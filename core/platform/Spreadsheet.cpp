#include "platform/Spreadsheet.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>

#include "platform/Errors.h"
#include "platform/Messages.h"

namespace velm {

namespace fs = std::filesystem;

const char* const WorkbookNotOpenedMessage = "表計算ファイルを開くアプリケーションが見つかりません。ファイルの保存先：";

namespace {

// ---------------------------------------------------------------- export folder

fs::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::error_code ec;
    return fs::current_path(ec);
}

// XDG_DOCUMENTS_DIR from the environment or from the user's user-dirs.dirs.
fs::path DocumentsFolder() {
    if (const char* d = std::getenv("XDG_DOCUMENTS_DIR"); d && *d) return d;
    const fs::path home = HomeFolder();
    fs::path config = home / ".config";
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c) config = c;
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) value = home.string() + value.substr(5);
        if (!value.empty() && value != home.string() && value != home.string() + "/") return value;
        break;
    }
    std::error_code ec;
    if (fs::is_directory(home / "Documents", ec)) return home / "Documents";
    return {};
}

fs::path DefaultExportFolder() {
    const fs::path docs = DocumentsFolder();
    if (!docs.empty()) {
        std::error_code ec;
        fs::create_directories(docs / "VELM", ec);
        if (fs::is_directory(docs / "VELM", ec)) return docs / "VELM";
    }
    return HomeFolder();
}

// ---------------------------------------------------------------- desktop opener

// Runs xdg-open in a detached grandchild so the program never waits for the viewer;
// its exit status comes back through a pipe. A launcher still running after a few
// seconds has found an application.
bool DefaultOpenFile(const fs::path& file) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string arg = file.string();
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        if (fork() != 0) _exit(0);  // the grandchild goes on, adopted by init
        const pid_t opener = fork();
        if (opener == 0) {
            close(fds[1]);
            const int devnull = open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                dup2(devnull, 0);
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            execlp("xdg-open", "xdg-open", arg.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        unsigned char result = 1;
        if (opener > 0 && waitpid(opener, &status, 0) == opener && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            result = 0;
        [[maybe_unused]] ssize_t n = write(fds[1], &result, 1);
        _exit(0);
    }
    close(fds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    pollfd p{fds[0], POLLIN, 0};
    bool opened = true;  // still launching after the wait: an application took it
    if (poll(&p, 1, 3000) > 0) {
        unsigned char result = 1;
        opened = read(fds[0], &result, 1) == 1 && result == 0;
    }
    close(fds[0]);
    return opened;
}

SpreadsheetHooks& Hooks() {
    static SpreadsheetHooks hooks = DefaultSpreadsheetHooks();
    return hooks;
}

fs::path ExportFolder() {
    fs::path folder = Hooks().ExportFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) throw EInOutError("Cannot create folder " + folder.string());
    return folder;
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

SpreadsheetHooks DefaultSpreadsheetHooks() { return {&DefaultExportFolder, &DefaultOpenFile}; }

void SetSpreadsheetHooks(SpreadsheetHooks hooks) {
    const SpreadsheetHooks defaults = DefaultSpreadsheetHooks();
    if (!hooks.ExportFolder) hooks.ExportFolder = defaults.ExportFolder;
    if (!hooks.OpenFile) hooks.OpenFile = defaults.OpenFile;
    Hooks() = std::move(hooks);
}

// ---------------------------------------------------------------- sheet

void SpreadsheetSheet::Check(int row, int col) const {
    // The limits of an .xlsx worksheet.
    if (row < 1 || row > 1048576 || col < 1 || col > 16384) throw ERangeError();
}

void SpreadsheetSheet::SetNumber(int row, int col, double value) {
    Check(row, col);
    Cell& c = cells_[{row, col}];
    c.IsText = false;
    c.Number = value;
    c.Text.clear();
    changed_ = true;
}

void SpreadsheetSheet::SetText(int row, int col, const std::string& utf8) {
    Check(row, col);
    Cell& c = cells_[{row, col}];
    c.IsText = true;
    c.Number = 0;
    c.Text = utf8;
    changed_ = true;
}

void SpreadsheetSheet::ClearCell(int row, int col) {
    Check(row, col);
    if (cells_.erase({row, col}) != 0) changed_ = true;
}

const SpreadsheetSheet::Cell* SpreadsheetSheet::Find(int row, int col) const {
    const auto it = cells_.find({row, col});
    return it == cells_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- book

SpreadsheetBook::SpreadsheetBook(fs::path path) : path_(std::move(path)) { sheets_.emplace_back("Sheet1"); }

SpreadsheetSheet& SpreadsheetBook::Worksheets(int index) {
    if (index < 1 || index > static_cast<int>(sheets_.size())) throw ERangeError();
    auto it = sheets_.begin();
    std::advance(it, index - 1);
    return *it;
}

bool SpreadsheetBook::Changed() const {
    for (const SpreadsheetSheet& s : sheets_)
        if (s.Changed()) return true;
    return false;
}

void SpreadsheetBook::Save() {
    const fs::path temp = fs::path(path_.string() + ".part");
    lxw_workbook* wb = workbook_new(temp.c_str());
    if (!wb) throw EInOutError("Cannot create file " + path_.string());
    lxw_error err = LXW_NO_ERROR;
    for (const SpreadsheetSheet& s : sheets_) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, s.Name().c_str());
        if (!ws) {
            err = LXW_ERROR_MEMORY_MALLOC_FAILED;
            break;
        }
        for (const auto& [rc, cell] : s.Cells()) {
            const auto row = static_cast<lxw_row_t>(rc.first - 1);
            const auto col = static_cast<lxw_col_t>(rc.second - 1);
            const lxw_error e = cell.IsText ? worksheet_write_string(ws, row, col, cell.Text.c_str(), nullptr)
                                            : worksheet_write_number(ws, row, col, cell.Number, nullptr);
            if (e != LXW_NO_ERROR && err == LXW_NO_ERROR) err = e;
        }
    }
    const lxw_error closeErr = workbook_close(wb);
    if (err == LXW_NO_ERROR) err = closeErr;
    std::error_code ec;
    if (err != LXW_NO_ERROR) {
        fs::remove(temp, ec);
        throw EInOutError(std::string("Cannot write file ") + path_.string() + ": " + lxw_strerror(err));
    }
    fs::rename(temp, path_, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw EInOutError("Cannot write file " + path_.string());
    }
    for (SpreadsheetSheet& s : sheets_) s.MarkWritten();
}

// ---------------------------------------------------------------- application

std::unique_ptr<SpreadsheetApplication> SpreadsheetApplication::Create() {
    return std::unique_ptr<SpreadsheetApplication>(new SpreadsheetApplication);
}

SpreadsheetBook& SpreadsheetApplication::WorkbooksAdd() {
    const fs::path folder = ExportFolder();
    const std::string stem = "VELM-" + Timestamp();
    fs::path path;
    for (int k = 1;; ++k) {
        path = folder / (stem + (k == 1 ? "" : "-" + std::to_string(k)) + ".xlsx");
        std::error_code ec;
        bool taken = fs::exists(path, ec);
        for (const SpreadsheetBook& b : books_) taken = taken || b.Path() == path;
        if (!taken) break;
    }
    books_.emplace_back(path);
    return books_.back();
}

void SpreadsheetApplication::Update() {
    for (SpreadsheetBook& b : books_) {
        if (!b.Changed()) continue;
        b.Save();
        if (visible_ && !Hooks().OpenFile(b.Path()))
            ShowMessage(std::string(WorkbookNotOpenedMessage) + "\n" + b.Path().string());
    }
}

void StartVisibleWorkbook(std::unique_ptr<SpreadsheetApplication>& app, SpreadsheetBook*& book,
                          SpreadsheetSheet*& sheet) {
    auto started = SpreadsheetApplication::Create();
    started->DisplayAlerts = false;
    SpreadsheetBook& newBook = started->WorkbooksAdd();
    SpreadsheetSheet& newSheet = newBook.Worksheets(1);
    started->SetVisible(true);
    app = std::move(started);
    book = &newBook;
    sheet = &newSheet;
}

}  // namespace velm
