#pragma once
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class QAbstractButton;

namespace velm {

// Base of the program's windows other than the main window: a top-level window,
// created hidden, that hides when closed, with the program's 12-pixel font.
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);

    // Caption in UTF-8 (model names: SjisToQ first).
    void SetCaption(const std::string& utf8);
    std::string Caption() const;
    // Show, raise and activate (the form library's Show).
    void ShowForm();

    // Run when the window is shown and when it becomes the active window; a window
    // declares its own FormShow / FormActivate to use them. They raise no box: errors
    // are swallowed (RunQuietly).
    virtual void FormShow() {}
    virtual void FormActivate() {}

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
};

// Connects a button's click to a handler run as a command.
void OnClick(QAbstractButton* button, std::function<void()> handler);

// The caption colour of a button (editors turn "データ確定" red while edits are pending).
void SetCaptionColor(QAbstractButton* button, uint32_t bgr);
uint32_t CaptionColor(const QAbstractButton* button);

// The program's font: the system UI font at 12 pixels.
QFont ProgramFont();

}  // namespace velm
