#include "design/OptimisationLinks.h"

#include "analysis/ParAxialDataForm.h"
#include "analysis/SpotForm.h"
#include "app/RefreshChain.h"
#include "app/Registry.h"
#include "design/LSMForm.h"
#include "editors/DataGridForm.h"

// Windows that join the program later are reached once their header is there.
#if __has_include("editors/UnitedDataForm.h")
#include "editors/UnitedDataForm.h"
#define VELM_HAS_UNITED_DATA_FORM 1
#endif
#if __has_include("design/BendingForm2.h")
#include "design/BendingForm2.h"
#define VELM_HAS_BENDING_FORM2 1
#endif

namespace velm {

void EditorsShowCurvatures() {
#ifdef VELM_HAS_UNITED_DATA_FORM
    if (auto* f = Windows().UnitedDataForm) {
        f->BitBtn2Click();
        return;
    }
#endif
    if (auto* f = Windows().DataGridForm) f->BitBtn2Click();
}

void EditorsApply() {
#ifdef VELM_HAS_UNITED_DATA_FORM
    if (auto* f = Windows().UnitedDataForm) {
        f->BitBtn3Click();
        return;
    }
#endif
    if (auto* f = Windows().DataGridForm) {
        f->BitBtn3Click();
        return;
    }
    RefreshAll();
}

void EditorsParaxialTrace() {
#ifdef VELM_HAS_UNITED_DATA_FORM
    if (auto* f = Windows().UnitedDataForm) {
        f->BitBtn18Click();
        return;
    }
#endif
    if (auto* f = Windows().DataGridForm) {
        f->BitBtn7Click();
        return;
    }
    if (auto* p = Windows().ParAxialDataForm) p->BitBtn1Click();
}

void EditorsShowRadii() {
#ifdef VELM_HAS_UNITED_DATA_FORM
    if (auto* f = Windows().UnitedDataForm) {
        f->BitBtn1Click();
        return;
    }
#endif
    if (auto* f = Windows().DataGridForm) f->BitBtn1Click();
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
