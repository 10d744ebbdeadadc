// The largest system the model holds (64 surfaces, ten lines, 32 aspheric and 32
// arbitrary-order terms on every surface) opened, saved and shown in every window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <iterator>

#include "DialogScript.h"
#include "analysis/CoefficientForm.h"
#include "analysis/CurveForm.h"
#include "analysis/LataralForm.h"
#include "analysis/DiffractionForm.h"
#include "analysis/MTFform.h"
#include "analysis/ParAxialDataForm.h"
#include "analysis/SpotForm.h"
#include "app/MainWindow.h"
#include "app/Registry.h"
#include "design/BendAbeForm.h"
#include "design/BendingForm.h"
#include "design/BendingForm2.h"
#include "design/LSMForm.h"
#include "design/SPCForm.h"
#include "drawing/D3Vew.h"
#include "drawing/PlanForm.h"
#include "editors/ApertureForm.h"
#include "editors/AsphericalDataGrid.h"
#include "editors/CoAxialForm.h"
#include "editors/DataGridForm.h"
#include "editors/MediumGridForm.h"
#include "editors/UnitedDataForm.h"
#include "model/LensDataFile.h"
#include "model/OptSystem.h"
#include "model/SurfaceEntry.h"
#include "platform/Parse.h"
#include "trace/D3Ray.h"
#include "trace/Paraxial.h"
#include "trace/RayTrace.h"
#include "widgets/SpinEdit.h"

using namespace velm;
using velm::test::DialogScript;

namespace {

const char* const kParaxialFailed = "近軸追跡が出来ませんでした。光学データを確認して下さい。";

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Values written as short decimals, so that an editor's text shows them exactly.
Real Dec(const char* text) { return StrToFloat(text); }

// Weak meniscus elements in air, every surface with the full set of terms (tiny
// coefficients, so the sag stays that of the sphere), the stop in the middle.
void BuildLargest(TOptSystem& sys) {
    sys.Clear();
    sys.SystemName = "Largest";
    sys.SetSurfaceCount(MaxSurfaces);
    sys.SetWavelengthCount(MaxWavelengths);
    for (int k = 1; k <= MaxSurfaces; ++k) {
        TOpticalSurface& s = sys.Surface(k);
        s.SetRadiusValue(k % 2 ? Dec("400") : Dec("-400"));
        s.Diameter = Dec("20");
        s.AsphericKind = 1;
        s.TraceMethod = 1;
        s.AsphericTermCount = MaxTerms;
        s.FreeformOn = 1;
        s.FreeformTermCount = MaxTerms;
        for (int j = 1; j <= MaxTerms; ++j) {
            // Term j of the even asphere is a h^2j: 1E-10 at the rim for every j.
            s.AsphericCoef[j] = Dec(("1E-" + std::to_string(2 * j + 10)).c_str());
            s.FreeformCoef[j] = Dec("1E-12");
            s.FreeformYPower[j] = (j - 1) % 4;
            s.FreeformZPower[j] = 2 * ((j - 1) / 4 % 2);
        }
        TOpticalMedium& m = sys.Medium(k);
        m.Thickness = k % 2 ? Dec("1") : Dec("0.5");
        for (int l = 0; l < MaxWavelengths; ++l) m.Index[l] = k % 2 ? Dec("1.5") + l * Dec("0.001") : 1;
        m.GlassName = k % 2 ? "G" : "air";
    }
    sys.StopSurface = 32;
}

class LargestSystem : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        main = Windows().FormVELM;
        BuildLargest(source);
        // The paraxial data a 64-surface system can have: those of its first 63 surfaces.
        source.SetSurfaceCount(63);
        ASSERT_TRUE(ComputeParaxial(source, MergeSystem()));
        source.ImageDistance = source.BackFocus[0];
        source.SetSurfaceCount(MaxSurfaces);
        path = dir.filePath("largest.lns").toStdString();
        SaveLensDataFile(path, source);
        dialogs.AnswerText(path);
        main->Open1->trigger();
        ASSERT_TRUE(dialogs.Errors().empty()) << dialogs.Errors().front();
        dialogs.Clear();
    }

    // Shows a window and presses its buttons: no error box, only the expected messages.
    void Press(QWidget* window, std::initializer_list<QPushButton*> buttons) {
        window->show();
        QApplication::processEvents();
        for (QPushButton* b : buttons) b->click();
        QApplication::processEvents();
        EXPECT_TRUE(dialogs.Errors().empty()) << window->objectName().toStdString() << ": " << dialogs.Errors().front();
        for (const std::string& m : dialogs.Messages())
            EXPECT_EQ(m, kParaxialFailed) << window->objectName().toStdString();
        dialogs.Clear();
        window->hide();
    }

    QTemporaryDir dir;
    DialogScript dialogs;
    TFormVELM* main = nullptr;
    TOptSystem source;
    std::string path;
};

TEST_F(LargestSystem, OpensSavesAndTraces) {
    EXPECT_EQ(CurrentSystem().GetSurfaceCount(), MaxSurfaces);
    EXPECT_EQ(CurrentSystem().WavelengthCount, MaxWavelengths);
    EXPECT_EQ(main->SpinEdit1->Value(), MaxSurfaces);
    const std::string copy = dir.filePath("copy.lns").toStdString();
    dialogs.AnswerText(copy);
    main->Save1->trigger();
    ASSERT_TRUE(dialogs.Errors().empty()) << dialogs.Errors().front();
    EXPECT_EQ(FileBytes(copy), FileBytes(path));

    // A real ray of every line passes all 64 surfaces.
    TOptSystem& sys = CurrentSystem();
    for (int line = 0; line <= sys.LastLine; ++line) {
        TD3Ray ray;
        ray.Reset();
        ray.PupilPos = sys.EntrancePupilPos;
        ray.SetParallel(3);
        EXPECT_TRUE(TraceRay(sys, ray, line)) << "line " << line;
        EXPECT_TRUE(std::isfinite(ray.Pos.y));
    }
}

TEST_F(LargestSystem, ParaxialTraceReportsItsFailureWhereverItRuns) {
    // The paraxial window, the editors' trace buttons and the main window's.
    struct Case {
        QWidget* window;
        QPushButton* button;
    };
    const WindowRegistry& w = Windows();
    for (const Case& c : {Case{w.ParAxialDataForm, w.ParAxialDataForm->BitBtn1},
                          Case{w.ParAxialDataForm, w.ParAxialDataForm->BitBtn6},
                          Case{w.DataGridForm, w.DataGridForm->BitBtn7},
                          Case{w.MediumGridForm, w.MediumGridForm->BitBtn4},
                          Case{w.AsphericalDataGrid, w.AsphericalDataGrid->BitBtn9},
                          Case{w.UnitedDataForm, w.UnitedDataForm->BitBtn18}}) {
        c.window->show();
        c.button->click();
        EXPECT_TRUE(dialogs.Errors().empty()) << c.window->objectName().toStdString();
        EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{kParaxialFailed}) << c.window->objectName().toStdString();
        dialogs.Clear();
        c.window->hide();
    }
    // The stored results of the file stay.
    EXPECT_EQ(CurrentSystem().BackFocus[0], source.BackFocus[0]);
}

TEST_F(LargestSystem, EditorsShowAndApplyEveryTerm) {
    const WindowRegistry& w = Windows();
    Press(w.DataGridForm, {w.DataGridForm->BitBtn1, w.DataGridForm->BitBtn3});
    Press(w.MediumGridForm, {w.MediumGridForm->BitBtn1, w.MediumGridForm->BitBtn2});
    Press(w.AsphericalDataGrid, {w.AsphericalDataGrid->BitBtn1, w.AsphericalDataGrid->BitBtn2,
                                 w.AsphericalDataGrid->BitBtn3, w.AsphericalDataGrid->BitBtn4,
                                 w.AsphericalDataGrid->BitBtn5, w.AsphericalDataGrid->BitBtn6,
                                 w.AsphericalDataGrid->BitBtn7, w.AsphericalDataGrid->BitBtn8});
    Press(w.CoAxialForm, {w.CoAxialForm->BitBtn1, w.CoAxialForm->BitBtn2});
    Press(w.ApertureForm, {w.ApertureForm->BitBtn1, w.ApertureForm->BitBtn2});
    Press(w.UnitedDataForm, {w.UnitedDataForm->BitBtn1, w.UnitedDataForm->BitBtn3, w.UnitedDataForm->BitBtn4,
                             w.UnitedDataForm->BitBtn7, w.UnitedDataForm->BitBtn16, w.UnitedDataForm->BitBtn17,
                             w.UnitedDataForm->BitBtn8, w.UnitedDataForm->BitBtn9});
    // Showing and applying every grid kept every term of every surface.
    const TOptSystem& sys = CurrentSystem();
    for (int k = 1; k <= MaxSurfaces; ++k) {
        const TOpticalSurface &s = sys.Surface(k), &o = source.Surface(k);
        ASSERT_EQ(s.AsphericTermCount, MaxTerms);
        ASSERT_EQ(s.FreeformTermCount, MaxTerms);
        for (int j = 1; j <= MaxTerms; ++j) {
            EXPECT_EQ(s.AsphericCoef[j], o.AsphericCoef[j]) << k << " " << j;
            EXPECT_EQ(s.FreeformCoef[j], o.FreeformCoef[j]) << k << " " << j;
            EXPECT_EQ(s.FreeformYPower[j], o.FreeformYPower[j]);
            EXPECT_EQ(s.FreeformZPower[j], o.FreeformZPower[j]);
        }
        EXPECT_EQ(s.Curvature, o.Curvature);
        EXPECT_EQ(sys.Medium(k).Index[9], source.Medium(k).Index[9]);
    }
}

TEST_F(LargestSystem, AnalysisAndDrawingWindowsCompute) {
    const WindowRegistry& w = Windows();
    Press(w.CoefficientForm, {w.CoefficientForm->BitBtn1});
    Press(w.CurveForm, {w.CurveForm->SACurveButton, w.CurveForm->ASButton, w.CurveForm->DISButton,
                        w.CurveForm->MAGButton});
    Press(w.LataralForm, {w.LataralForm->LateralButton});
    Press(w.SpotForm, {w.SpotForm->SpotButton2});
    Press(w.MTFform, {w.MTFform->Button1});
    // The default pupil sampling: the automatic choice would trace this system's spread
    // spot at up to 256 samples, which tells nothing more about the window here.
    w.DiffractionForm->SamplingComboBox->setCurrentText("64");
    Press(w.DiffractionForm, {w.DiffractionForm->CalcButton});
    w.DiffractionForm->SamplingComboBox->setCurrentIndex(0);
    Press(w.PlanForm, {w.PlanForm->Button3, w.PlanForm->Button2});
    Press(w.D3Vew, {w.D3Vew->BitBtn1});
    Press(w.D3Vew, {w.D3Vew->Button1});
    Press(w.D3Vew, {w.D3Vew->Button2});
}

TEST_F(LargestSystem, DesignWindowsCompute) {
    const WindowRegistry& w = Windows();
    Press(w.BendingForm, {w.BendingForm->Button1, w.BendingForm->Button3});
    Press(w.BendingForm2, {w.BendingForm2->Button1, w.BendingForm2->Button3});
    Press(w.BendAbeForm, {});
    Press(w.LSMForm, {w.LSMForm->Button6});
    Press(w.SPCForm, {w.SPCForm->Button1});
}

}  // namespace
