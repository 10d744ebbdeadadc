#pragma once
#include <memory>

#include "design/GridMirror.h"
#include "design/SpotOptimisation.h"
#include "widgets/Form.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace velm {

class SpinButton;
class SpinEdit;
class StringGrid;
class TDlsRunPanel;
class TSpotData;

// "スポットでの最適化": optimises the curvatures for small spots of the spot diagram
// (field points 1..3, every line) together with up to nine aberrations. The equations,
// the solve and the step are the core's TSpotOptimisation; the spot rays are those of
// the spot diagram window.
class TSPCForm : public TForm {
    Q_OBJECT
public:
    explicit TSPCForm(QWidget* parent = nullptr);
    ~TSPCForm() override;

    QPushButton* Button1;        // "データのセット"
    QPushButton* Button2;        // "最適化実行"
    QLabel* Label1;              // "繰返し回数"
    SpinEdit* SpinEdit1;         // 1..100
    QGroupBox* RadioGroup1;      // "最適化法"
    QRadioButton* RadioButton1;  // "最小二乗法"
    QRadioButton* RadioButton2;  // "ＱＲ分解"
    QRadioButton* RadioButton3;  // "減衰最小二乗法", chosen when the window opens
    QPushButton* Button3;        // "初期データに戻す"
    QLabel* Label2;              // "■現在のデータを初期データにする"
    QPushButton* Button4;        // "保存"
    QLabel* Label3;              // "■ダブルクリックで曲率固定"
    StringGrid* StringGrid1;
    QLabel* Label4;              // "最適化に使われる収差"
    SpinEdit* SpinEdit2;         // K, 0..9
    QPlainTextEdit* Memo1;
    QLabel* Label5;              // "曲率増分"
    QLineEdit* Edit1;
    SpinButton* SpinButton1;
    QLabel* Label6;              // "ダンピングファクター"
    QLineEdit* Edit2;
    SpinButton* SpinButton2;
    QLabel* Label7;              // "入射角"
    SpinEdit* SpinEdit3;         // whole degrees 0..180
    SpinButton* SpinButton3;     // tenths
    QLabel* Label8;              // ":" and the angle
    QLabel* Label9;              // "■スポットの入射角と合わせる"
    QLabel* Label10;             // "焦点距離増分"
    QLineEdit* Edit3;
    SpinButton* SpinButton4;
    QLabel* Label11;             // "BFL増分"
    QLineEdit* Edit4;
    SpinButton* SpinButton5;
    // Weights by index 0 (spot) and 3..9; entries 1 and 2 are null.
    QLabel* WeightLabels[10];
    QLineEdit* WeightEdits[10];
    SpinButton* WeightSpinButtons[10];
    QCheckBox* CheckBox1;        // "数値データをグリッドに表示"
    TDlsRunPanel* DlsPanel;      // the damped least-squares run: its choices, cycles, progress, stop

    std::unique_ptr<TSpotOptimisation> Optimisation;
    int FieldAngleTenths = 0;  // 0..9

    void FormCreate();
    void Button1Click();  // set data
    void Button2Click();  // optimise
    void Button3Click();  // back to initial data
    void Button4Click();  // save as initial data
    void StringGrid1DblClick();
    void SpinEdit2Change();  // K
    void SpinEdit3Change();  // whole degrees
    void SpinButton1UpClick();
    void SpinButton1DownClick();
    void SpinButton2UpClick();
    void SpinButton2DownClick();
    void SpinButton3UpClick();
    void SpinButton3DownClick();
    void SpinButton4UpClick();
    void SpinButton4DownClick();
    void SpinButton5UpClick();
    void SpinButton5DownClick();
    void WeightUpClick(int index);
    void WeightDownClick(int index);

    // Whether the field of aberration equation j (1..9) is shown for the current K.
    bool AberrationFieldVisible(int j) const;

private:
    // The increment and weight fields; the damping field keeps the text its own spin
    // buttons wrote.
    void ShowFields();
    void ShowAngle();
    void ShowAberrationChoice();
    bool OptimisationCycle(SolveMethod method);
    // "最適化実行" with "減衰最小二乗法": one run of the cycles asked for, then the windows
    // that show the new data.
    void DampedLeastSquaresRun();
    // The spot diagram window shows the current system with its own grid.
    void RedrawSpotDiagram();
    GridMirror mirror_;
    std::unique_ptr<TSpotData> ownSpots_;  // the spot rays while the spot diagram window is absent
};

}  // namespace velm
