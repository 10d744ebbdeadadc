#include "widgets/Controls.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velm {

QLabel* MakeLabel(QWidget* parent, const char* name, const char* utf8) {
    auto* label = new QLabel(QString::fromUtf8(utf8), parent);
    label->setObjectName(name);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* utf8) {
    auto* button = new QPushButton(QString::fromUtf8(utf8), parent);
    button->setObjectName(name);
    return button;
}

QGroupBox* MakeSolverChoice(QWidget* parent, const char* caption, QRadioButton*& normalEquations,
                            QRadioButton*& qr) {
    auto* group = new QGroupBox(QString::fromUtf8(caption), parent);
    group->setObjectName("RadioGroup1");
    normalEquations = new QRadioButton("最小二乗法", group);
    normalEquations->setObjectName("RadioButton1");
    qr = new QRadioButton("ＱＲ分解", group);
    qr->setObjectName("RadioButton2");
    normalEquations->setChecked(true);
    auto* radios = new QVBoxLayout(group);
    radios->addWidget(normalEquations);
    radios->addWidget(qr);
    return group;
}

QGroupBox* MakeSolverChoice(QWidget* parent, const char* caption, QRadioButton*& normalEquations,
                            QRadioButton*& qr, QRadioButton*& dampedLeastSquares) {
    QGroupBox* group = MakeSolverChoice(parent, caption, normalEquations, qr);
    dampedLeastSquares = new QRadioButton("減衰最小二乗法", group);
    dampedLeastSquares->setObjectName("RadioButton3");
    group->layout()->addWidget(dampedLeastSquares);
    return group;
}

}  // namespace velm
