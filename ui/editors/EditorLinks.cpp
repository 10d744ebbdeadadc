#include "editors/EditorLinks.h"

#include <QLineEdit>

#include "analysis/SpotForm.h"
#include "app/Registry.h"
#include "drawing/D3Vew.h"
#include "drawing/PlanForm.h"
#include "editors/GlassDataForm.h"
#include "model/OptSystem.h"
#include "platform/Format.h"
#include "platform/Parse.h"
#include "widgets/StringGrid.h"

namespace velm {

void GiveObjectDistanceToViews(Real objectDistance) {
    WindowRegistry& w = Windows();
    if (w.PlanForm) w.PlanForm->SetObjectPointX(objectDistance);
    if (w.D3Vew) w.D3Vew->SetObjectPointX(objectDistance);
}

void GiveObjectDistanceTextToSpot(const std::string& text) {
    WindowRegistry& w = Windows();
    if (w.SpotForm) w.SpotForm->Edit3->setText(QString::fromStdString(text));
}

void GiveImageDistanceTextToSpot(const std::string& text) {
    WindowRegistry& w = Windows();
    if (w.SpotForm) w.SpotForm->Edit15->setText(QString::fromStdString(text));
}

void SetGlassTargetMedium(int medium) {
    if (auto* g = Windows().GlassDataForm) g->TargetMedium = medium;
}

void ShowGlassWindow() {
    if (auto* g = Windows().GlassDataForm) g->ShowForm();
}

std::string ObjectDistanceText(Real objectDistance) {
    return objectDistance <= InfiniteObjectDistance ? std::string("INFINITY") : FloatToStr(objectDistance);
}

}  // namespace velm
