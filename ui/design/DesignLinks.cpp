/*
 * Links the design windows to windows that may be absent: confirmation goes through the data
 * editor when it exists and otherwise refreshes everything, and the correction and
 * spot-optimisation windows are compiled in only when their headers exist.
 */
#include "design/DesignLinks.h"

#include "app/RefreshChain.h"
#include "app/Registry.h"
#include "drawing/PlanForm.h"
#include "editors/DataGridForm.h"

// The correction windows join as soon as they are part of the program.
#if __has_include("design/LSMForm.h")
#include "design/LSMForm.h"
#define VELM_HAS_LSM_FORM 1
#endif
#if __has_include("design/SPCForm.h")
#include "design/SPCForm.h"
#define VELM_HAS_SPC_FORM 1
#endif

namespace velm {

void ConfirmThroughDataEditor(bool trace) {
    // When the data editor is absent, RefreshAll runs instead; trace only adds the BitBtn7 step.
    if (auto* f = Windows().DataGridForm) {
        f->BitBtn2Click();
        f->BitBtn3Click();
        if (trace) f->BitBtn7Click();
        return;
    }
    RefreshAll();
}

void RedrawPlanViewWithRays() {
    if (auto* f = Windows().PlanForm) {
        f->Button1Click();
        f->Button2Click();
    }
}

bool CorrectionWindowExists() {
#ifdef VELM_HAS_LSM_FORM
    return Windows().LSMForm != nullptr;
#else
    // Without the header the window can never exist, so its button stays disabled.
    return false;
#endif
}

void ShowCorrectionWindow() {
#ifdef VELM_HAS_LSM_FORM
    if (auto* f = Windows().LSMForm) f->ShowForm();
#endif
}

bool SpotOptimisationWindowExists() {
#ifdef VELM_HAS_SPC_FORM
    return Windows().SPCForm != nullptr;
#else
    return false;
#endif
}

void ShowSpotOptimisationWindow() {
#ifdef VELM_HAS_SPC_FORM
    if (auto* f = Windows().SPCForm) f->ShowForm();
#endif
}

}  // namespace velm
