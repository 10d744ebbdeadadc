#include "widgets/Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>

#include "widgets/Colors.h"
#include "widgets/Dialogs.h"

namespace velm {

QFont ProgramFont() {
    QFont font = QApplication::font();
    font.setPixelSize(12);
    return font;
}

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) { setFont(ProgramFont()); }

void TForm::SetCaption(const std::string& utf8) { setWindowTitle(QString::fromStdString(utf8)); }

std::string TForm::Caption() const { return windowTitle().toStdString(); }

void TForm::ShowForm() {
    show();
    raise();
    activateWindow();
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    RunQuietly([this] { FormShow(); });
}

bool TForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) RunQuietly([this] { FormActivate(); });
    return QWidget::event(event);
}

void OnClick(QAbstractButton* button, std::function<void()> handler) {
    QObject::connect(button, &QAbstractButton::clicked, button, [h = std::move(handler)] { RunCommand(h); });
}

void SetCaptionColor(QAbstractButton* button, uint32_t bgr) {
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, ColorFromBGR(bgr));
    button->setPalette(p);
}

uint32_t CaptionColor(const QAbstractButton* button) {
    return BGRFromColor(button->palette().color(QPalette::ButtonText));
}

}  // namespace velm
