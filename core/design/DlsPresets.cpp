#include "design/DlsPresets.h"

namespace velm {

namespace {

constexpr int kFocalTarget = 0;     // "焦点距離"
constexpr int kBackFocusTarget = 3;  // "ＢＦＬ"

}  // namespace

TDlsSettings SpotMeritSettings(const TOptSystem& start, const TDlsSpotOptions& o) {
    TDlsSettings s;
    s.Variables = FreeSurfaceVariables(start, o.Fixed, o.VaryThickness, o.VaryConic);
    s.FieldAngle = o.FieldAngle;
    s.FieldFractions = o.FieldFractions;
    s.LastSpaceToFocus = o.LastSpaceToFocus;
    s.MaxCycles = o.Cycles;
    s.Operands.push_back({DlsOperandKind::SpotRays, 0, 0, 1, false});
    if (start.Afocal != 1) {
        // A given focal length is the target; none holds the start's.
        if (o.FocalLength != 0)
            s.Operands.push_back({DlsOperandKind::FocalLength, 0, o.FocalLength, 1, false});
        else
            s.Operands.push_back({DlsOperandKind::FocalLength, 0, 0, 1, true});
    }
    if (o.MinThickness > 0) {
        s.Operands.push_back({DlsOperandKind::MinCentreThickness, 0, o.MinThickness, 1, false});
        s.Operands.push_back({DlsOperandKind::MinEdgeThickness, 0, o.MinThickness, 1, false});
    }
    if (o.MinBackFocus > 0) s.Operands.push_back({DlsOperandKind::MinBackFocus, 0, o.MinBackFocus, 1, false});
    return s;
}

TDlsSettings CorrectionMeritSettings(const TOptSystem& start, Real fieldAngle, const std::array<double, 14>& weights,
                                     Real focalChange, Real backFocusChange, const std::vector<bool>& fixed,
                                     int cycles) {
    TDlsSettings s;
    s.Variables = FreeSurfaceVariables(start, fixed, false, false);
    s.FieldAngle = fieldAngle;
    s.MaxCycles = cycles;
    for (int t = 0; t < 14; ++t) {
        TDlsOperand op{DlsOperandKind::CorrectionTarget, t, 0, weights[t], false};
        if (t == kFocalTarget || t == kBackFocusTarget) {
            op.FromStart = true;
            op.Target = t == kFocalTarget ? focalChange : backFocusChange;
        }
        s.Operands.push_back(op);
    }
    return s;
}

}  // namespace velm
