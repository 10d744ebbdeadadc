#include "model/OptSystem.h"

#include "platform/Errors.h"

namespace velm {

const char* const LineLetters[10] = {"d", "C", "F", "g", "e", "h", "i", "r", "s", "t"};
const char* const DefaultLineNames[10] = {"nd", "nC", "nF", "ng", "ne", "nh", "ni", "nr", "ns", "nt"};
const int DisplayOrder[10] = {9, 8, 7, 1, 0, 4, 2, 3, 5, 6};

std::string WavelengthLabel(int n) {
    std::string label;
    for (int pos = 1; pos <= n; ++pos) {
        if (!label.empty()) label += ",";
        label += DefaultLineNames[LineAtDisplayPosition(pos, n)];
    }
    return label;
}

int DisplayPosition(int line, int n) {
    if (line < 0 || line >= n) return 0;
    int pos = 0;
    for (int k = 0; k < 10; ++k) {
        if (DisplayOrder[k] < n) ++pos;
        if (DisplayOrder[k] == line) return pos;
    }
    return 0;
}

int LineAtDisplayPosition(int pos, int n) {
    int p = 0;
    for (int k = 0; k < 10; ++k) {
        if (DisplayOrder[k] < n && ++p == pos) return DisplayOrder[k];
    }
    throw ERangeError();
}

TOptSystem::TOptSystem()
    : surfaces_(new TOpticalSurface[MaxSurfaces + 1]),
      media_(new TOpticalMedium[MaxSurfaces + 1]),
      objectSurface_(new TOpticalSurface),
      imageSurface_(new TOpticalSurface) {
    Clear();
}

void TOptSystem::Clear() {
    SystemName = "OptName";
    SetSurfaceCount(MaxSurfaces);
    WavelengthCount = 10;
    for (int i = 1; i <= GetSurfaceCount(); ++i) surfaces_[i].Clear();
    for (int i = 0; i <= GetSurfaceCount(); ++i) media_[i].Clear();
    for (int j = 1; j <= 10; ++j) LineIndex[j] = static_cast<uint8_t>(j - 1);
    LineIndex[0] = 0;
    FirstLine = 0;
    LastLine = 9;
    for (int j = 1; j <= 10; ++j) LineNames[j] = DefaultLineNames[j - 1];
    BeamDiameter = 0;
    StopSurface = 1;
    EntrancePupilPos = 0;
    ExitPupilPos = 0;
    objectSurface_->Clear();
    ObjectDistance = InfiniteObjectDistance;
    ImageDistance = 0;
    imageSurface_->Clear();
    for (int i = 0; i < 10; ++i) {
        BackFocus[i] = FrontFocus[i] = ImagePrincipal[i] = ObjectPrincipal[i] = FocalLength[i] = 0;
        SagBackFocus[i] = SagFrontFocus[i] = SagImagePrincipal[i] = SagObjectPrincipal[i] = SagFocalLength[i] = 0;
    }
    Afocal = NonCoaxial = SinMax = 0;
    RayRangeCheck = 1;
    ApertureInput = FishEye = CentralObscurationOn = 0;
}

void TOptSystem::Assign(const TOptSystem& s) {
    if (&s == this) return;
    SystemName = s.SystemName;
    SetSurfaceCount(s.GetSurfaceCount());
    WavelengthCount = s.WavelengthCount;
    for (int i = 1; i <= MaxSurfaces; ++i) surfaces_[i].Assign(s.surfaces_[i]);
    for (int i = 0; i <= MaxSurfaces; ++i) media_[i].Assign(s.media_[i]);
    for (int j = 1; j <= 10; ++j) {
        LineIndex[j] = s.LineIndex[j];
        LineNames[j] = s.LineNames[j];
    }
    FirstLine = s.FirstLine;
    LastLine = s.LastLine;
    BeamDiameter = s.BeamDiameter;
    StopSurface = s.StopSurface;
    EntrancePupilPos = s.EntrancePupilPos;
    ExitPupilPos = s.ExitPupilPos;
    objectSurface_->Assign(*s.objectSurface_);
    ObjectDistance = s.ObjectDistance;
    ImageDistance = s.ImageDistance;
    imageSurface_->Assign(*s.imageSurface_);
    for (int i = 0; i < 10; ++i) {
        BackFocus[i] = s.BackFocus[i];
        FrontFocus[i] = s.FrontFocus[i];
        ImagePrincipal[i] = s.ImagePrincipal[i];
        ObjectPrincipal[i] = s.ObjectPrincipal[i];
        FocalLength[i] = s.FocalLength[i];
        SagBackFocus[i] = s.SagBackFocus[i];
        SagFrontFocus[i] = s.SagFrontFocus[i];
        SagImagePrincipal[i] = s.SagImagePrincipal[i];
        SagObjectPrincipal[i] = s.SagObjectPrincipal[i];
        SagFocalLength[i] = s.SagFocalLength[i];
    }
    Afocal = s.Afocal;
    NonCoaxial = s.NonCoaxial;
    SinMax = s.SinMax;
    RayRangeCheck = s.RayRangeCheck;
    ApertureInput = s.ApertureInput;
    FishEye = s.FishEye;
}

TOpticalSurface& TOptSystem::Surface(int i) {
    if (i < 1 || i > MaxSurfaces) throw ERangeError();
    return surfaces_[i];
}
const TOpticalSurface& TOptSystem::Surface(int i) const {
    if (i < 1 || i > MaxSurfaces) throw ERangeError();
    return surfaces_[i];
}
TOpticalMedium& TOptSystem::Medium(int i) {
    if (i < 0 || i > MaxSurfaces) throw ERangeError();
    return media_[i];
}
const TOpticalMedium& TOptSystem::Medium(int i) const {
    if (i < 0 || i > MaxSurfaces) throw ERangeError();
    return media_[i];
}

TOpticalSurface& TOptSystem::SurfaceByNumber(int k) {
    if (k == 0) return *objectSurface_;
    if (k == GetSurfaceCount() + 1) return *imageSurface_;
    return Surface(k);
}

const TOpticalSurface& TOptSystem::SurfaceByNumber(int k) const { return const_cast<TOptSystem&>(*this).SurfaceByNumber(k); }

uint8_t TOptSystem::GetLineIndex(int slot) const {
    if (slot < 1 || slot > 10) throw ERangeError();
    return LineIndex[slot];
}
void TOptSystem::SetLineIndex(int slot, uint8_t line) {
    if (slot < 1 || slot > 10) throw ERangeError();
    LineIndex[slot] = line;
}
std::string TOptSystem::GetLineName(int slot) const {
    if (slot < 1 || slot > 10) throw ERangeError();
    return LineNames[slot];
}
void TOptSystem::SetLineName(int slot, const std::string& name) {
    if (slot < 1 || slot > 10) throw ERangeError();
    LineNames[slot] = CutTo255(name);
}

void TOptSystem::SetWavelengthCount(int n) {
    if (n < 1 || n > 10) throw ERangeError();
    WavelengthCount = static_cast<uint8_t>(n);
    LastLine = GetLineIndex(n);
}

bool TOptSystem::HasNonCoaxialSurface() const {
    auto flagged = [](const TOpticalSurface& s) {
        return s.AxisRotationOn == 1 || s.AxisShiftOn == 1 || s.DecenterOn == 1;
    };
    if (flagged(*objectSurface_)) return true;
    for (int i = 1; i <= GetSurfaceCount(); ++i)
        if (flagged(surfaces_[i])) return true;
    return flagged(*imageSurface_);
}

namespace {
struct GlobalSystems {
    TOptSystem current;
    TOptSystem merge;
    GlobalSystems() {
        // Both are cleared by their constructors; the current system starts with
        // one surface and one wavelength (the d line).
        current.SetSurfaceCount(1);
        current.WavelengthCount = 1;
        current.LastLine = current.GetLineIndex(1);
    }
};
GlobalSystems& Globals() {
    static GlobalSystems g;
    return g;
}
}  // namespace

TOptSystem& CurrentSystem() { return Globals().current; }
TOptSystem& MergeSystem() { return Globals().merge; }

}  // namespace velm
