// The toolkit's own texts (standard buttons, file dialogs) are in Japanese, as the program is.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <algorithm>
#include <string>
#include <vector>

#include "app/Application.h"

namespace velm::test {
namespace {

TEST(ToolkitTranslation, StandardButtonsAndFileDialogsSpeakJapanese) {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ja.qm"))
        GTEST_SKIP() << "Qt's Japanese translation is not installed";
    QTranslator* translator = InstallToolkitTranslation();
    ASSERT_NE(translator, nullptr);

    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().toStdString(), "キャンセル");
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text().toStdString(), "保存");
    QMessageBox message(QMessageBox::Question, "VELM", "?", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(message.button(QMessageBox::No)->text().toStdString(), "いいえ(&N)");

    // The toolkit's own file dialog (the one used where the desktop offers none).
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text().toStdString(), "開く(&O)");
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), "キャンセル");
    std::vector<std::string> labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) labels.push_back(label->text().toStdString());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "ファイル名(&N):"), labels.end());

    QCoreApplication::removeTranslator(translator);
    delete translator;
}

}  // namespace
}  // namespace velm::test
