#pragma once
#include <string>

#include "widgets/Form.h"

class QPlainTextEdit;
class QPushButton;

namespace velm {

struct ImportReport;

// "インポート結果": what an import of another program's lens file took and left out
// (glasses and where they came from, wavelengths and their lines, units, aperture,
// field, skipped commands). One window, owned by the main window, shown after every
// import with that import's report.
class TImportReportForm : public TForm {
    Q_OBJECT
public:
    explicit TImportReportForm(QWidget* owner);

    QPlainTextEdit* Memo1;  // the report, read-only
    QPushButton* Button1;   // "閉じる"

    // Shows the report of the import that just made `systemName` (UTF-8) the current system.
    void ShowReport(const ImportReport& report, const std::string& systemName);
    void Button1Click();
};

}  // namespace velm
