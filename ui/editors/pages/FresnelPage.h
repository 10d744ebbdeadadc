#pragma once
#include "editors/pages/EditorPage.h"

namespace velm {

// "フレネル面": Fresnel kind (0..3), zero-zone height and pitch of surfaces 1..N.
class FresnelPage : public EditorPage {
public:
    explicit FresnelPage(StringGrid* grid);

    StringGrid* Grid;

    void Show(TOptSystem& sys);
    void Apply(TOptSystem& sys) override;
};

}  // namespace velm
