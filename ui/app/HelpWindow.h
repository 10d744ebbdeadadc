#pragma once
#include "widgets/Form.h"

class QTextBrowser;

namespace velm {

// The program's help: one page describing the windows and how they work together.
class THelpForm : public TForm {
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);
    QTextBrowser* Browser;
};

}  // namespace velm
