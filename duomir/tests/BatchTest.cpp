#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <sstream>

#include "Batch.h"
#include "MainForm.h"

namespace {

const std::vector<std::string> kInitialValues = {"-1500", "-784",    "-505",     "2000.0",
                                                 "653.3333", "1",    "0.32667",  "0.074167",
                                                 "0.0013333", "0.0005"};

struct BatchRun {
    int status;
    std::string out, err;
};

BatchRun RunInProcess(const std::vector<std::string>& values) {
    std::ostringstream out, err;
    const int status = duomir::RunBatch(values, out, err);
    return {status, out.str(), err.str()};
}

// The real program, started with no display at all.
BatchRun RunProgram(const std::vector<std::string>& values) {
    QStringList args{"--batch"};
    for (const std::string& v : values) args << QString::fromStdString(v);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(env);
    process.start(DUOMIR_PATH, args);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// What the window shows after both buttons, with K1 K2 typed if given.
std::string WindowTexts(const char* K1 = nullptr, const char* K2 = nullptr) {
    TForm1 form;
    form.Button1->click();
    if (K1) form.Edit3->setText(K1);
    if (K2) form.Edit4->setText(K2);
    form.BitBtn1->click();
    return (TForm1::MemoText(form.Memo2) + TForm1::MemoText(form.Memo1)).toStdString();
}

}  // namespace

TEST(Batch, PrintsTheWindowsMemoTexts) {
    const std::string expected = WindowTexts();
    ASSERT_NE(expected.find("主鏡円錐係数=-0.136448\r\n"), std::string::npos);
    const BatchRun inProcess = RunInProcess(kInitialValues);
    EXPECT_EQ(inProcess.status, 0);
    EXPECT_EQ(inProcess.out, expected);
    EXPECT_EQ(inProcess.err, "");

    const BatchRun program = RunProgram(kInitialValues);
    EXPECT_EQ(program.status, 0) << program.err;
    EXPECT_EQ(program.out, expected);
    EXPECT_EQ(program.err, "");
}

TEST(Batch, ConvertsTheGivenConicCoefficients) {
    std::vector<std::string> values = kInitialValues;
    values.push_back("1");
    values.push_back("0");
    const BatchRun run = RunProgram(values);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, WindowTexts("1", "0"));
    EXPECT_NE(run.out.find("主鏡係数2=-3.7037E-11\r\n"), std::string::npos);
}

TEST(Batch, BadValueGivesOneLineAndStatusOne) {
    std::vector<std::string> values = kInitialValues;
    values[9] = "0";  // u3
    BatchRun run = RunProgram(values);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "duomir: Floating point division by zero\n");

    values = kInitialValues;
    values.push_back("-0.1");
    values.push_back("x");
    run = RunProgram(values);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");  // nothing printed before everything is known
    EXPECT_EQ(run.err, "duomir: 'x' is not a valid floating point value\n");
}

TEST(Batch, WrongNumberOfValuesShowsUsage) {
    const BatchRun run = RunInProcess({"-1500", "-784"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("usage: duomir --batch", 0), 0u);
}
