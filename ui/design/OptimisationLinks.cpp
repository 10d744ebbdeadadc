#include "design/OptimisationLinks.h"

#include "analysis/SpotForm.h"
#include "app/Registry.h"
#include "design/LSMForm.h"
#include "editors/UnitedDataForm.h"

// Windows that join the program later are reached once their header is there.
#if __has_include("design/BendingForm2.h")
#include "design/BendingForm2.h"
#define VELM_HAS_BENDING_FORM2 1
#endif

namespace velm {

void EditorsShowCurvatures() {
    if (auto* f = Windows().UnitedDataForm) f->BitBtn2Click();
}

void EditorsApply() {
    if (auto* f = Windows().UnitedDataForm) f->BitBtn3Click();
}

void EditorsParaxialTrace() {
    if (auto* f = Windows().UnitedDataForm) f->BitBtn18Click();
}

void EditorsShowRadii() {
    if (auto* f = Windows().UnitedDataForm) f->BitBtn1Click();
}

void LongitudinalBendingShow() {
#ifdef VELM_HAS_BENDING_FORM2
    if (auto* f = Windows().BendingForm2) f->Button1Click();
#endif
}

TSpotForm* SpotDiagramWindow() { return Windows().SpotForm; }

void CorrectionBackToFirstData() {
    if (auto* f = Windows().LSMForm) f->Button9Click();
}

void CorrectionTakeCurrentAsFirst() {
    if (auto* f = Windows().LSMForm) f->Button10Click();
}

}  // namespace velm
