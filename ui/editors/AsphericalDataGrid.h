#pragma once
#include <QString>
#include <memory>

#include "widgets/Form.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace velm {

class StringGrid;
class AsphericPage;
class FreeformPage;
class CylinderPage;
class FresnelPage;

// "非球面": conic and polynomial aspheric terms, the arbitrary-order surface, and
// cylinder and Fresnel surfaces, on three pages.
class TAsphericalDataGrid : public TForm {
    Q_OBJECT
public:
    explicit TAsphericalDataGrid(QWidget* parent = nullptr);
    ~TAsphericalDataGrid() override;

    QTabWidget* PageControl1;
    // Page "非球面係数".
    StringGrid* DataGrid;
    QPushButton* BitBtn1;  // "表示"
    QPushButton* BitBtn2;  // "データ確定"
    QPushButton* BitBtn9;  // "近軸追跡"
    // Page "任意次数曲面".
    StringGrid* StringGrid1;
    StringGrid* StringGrid2;  // Yの冪乗
    StringGrid* StringGrid3;  // Zの冪乗
    StringGrid* StringGrid4;  // 係数
    QPushButton* BitBtn3;  // "表示"
    QPushButton* BitBtn4;  // "確定"
    // Page "円筒面など".
    StringGrid* StringGrid5;  // 円筒面
    StringGrid* StringGrid6;  // フレネル面
    QPushButton* BitBtn5;   // "表示" (cylinder)
    QPushButton* BitBtn6;   // "データ確定" (cylinder)
    QPushButton* BitBtn7;   // "表示" (Fresnel)
    QPushButton* BitBtn8;   // "確定" (Fresnel)
    QPushButton* BitBtn10;  // "近軸追跡"

    std::unique_ptr<AsphericPage> Aspheric;
    std::unique_ptr<FreeformPage> Freeform;
    std::unique_ptr<CylinderPage> Cylinder;
    std::unique_ptr<FresnelPage> Fresnel;

    void FormCreate() {}
    void BitBtn1Click();   // show page 1
    void BitBtn2Click();   // apply page 1
    void BitBtn3Click();   // show page 2
    void BitBtn4Click();   // apply page 2
    void BitBtn5Click();   // show the cylinder grid
    void BitBtn6Click();   // apply the cylinder grid
    void BitBtn7Click();   // show the Fresnel grid
    void BitBtn8Click();   // apply the Fresnel grid
    void BitBtn9Click();   // apply page 1 and trace
    void BitBtn10Click();  // trace

    // The main window's RefreshAll: every page shown again.
    void RefreshFromModel();

private:
    void SetShownCaption();
};

}  // namespace velm
