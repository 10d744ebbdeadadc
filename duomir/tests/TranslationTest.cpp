// The toolkit's standard buttons are in Japanese, as the calculator is.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <string>

#include "Translation.h"

TEST(ToolkitTranslation, MessageBoxButtonsSpeakJapanese) {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ja.qm"))
        GTEST_SKIP() << "Qt's Japanese translation is not installed";
    QTranslator* translator = duomir::InstallToolkitTranslation();
    ASSERT_NE(translator, nullptr);
    QMessageBox box(QMessageBox::Critical, "Duomir", "?", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "キャンセル");
    QCoreApplication::removeTranslator(translator);
    delete translator;
}
