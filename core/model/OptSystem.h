#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "model/OpticalMedium.h"
#include "model/OpticalSurface.h"
#include "platform/Real.h"

namespace velm {

constexpr int MaxSurfaces = 64;
constexpr int MaxWavelengths = 10;
constexpr Real InfiniteObjectDistance = -1e100L;  // stored for "INFINITY"
constexpr Real InfinityLimit = -1e10L;            // ObjectDistance <= this: object at infinity

// Line index 0..9: d, C, F, g, e, h, i, r, s, t (storage order).
extern const char* const LineLetters[10];      // "d", "C", ...
extern const char* const DefaultLineNames[10]; // "nd", "nC", ...
// Display order (longest wavelength first): t, s, r, C, d, e, F, g, h, i.
extern const int DisplayOrder[10];
// Label of the lines in use for n = 1..10 ("nd", "nC,nd", ...).
std::string WavelengthLabel(int n);
// 1-based position in display order of line index `line` among lines 0..n-1 in use; 0 if not in use.
int DisplayPosition(int line, int n);
// Line index shown at 1-based display position `pos` among n lines in use.
int LineAtDisplayPosition(int pos, int n);

// The optical system: up to 64 surfaces with their media, up to ten wavelengths,
// the stop, the object distance, the trace options and the paraxial results of
// the last paraxial trace. Surface numbers: 0 object, 1..N surfaces, N+1 image.
class TOptSystem {
public:
    std::string SystemName;  // Shift-JIS bytes, at most 255
    uint8_t WavelengthCount;
    uint8_t LineIndex[11];   // [1..10] line index held by each slot
    uint8_t FirstLine;
    uint8_t LastLine;
    std::string LineNames[11];  // [1..10]
    Real BeamDiameter;
    uint8_t StopSurface;
    Real EntrancePupilPos;
    Real ExitPupilPos;
    Real ObjectDistance;
    Real ImageDistance;
    Real BackFocus[10];
    Real FrontFocus[10];
    Real ImagePrincipal[10];
    Real ObjectPrincipal[10];
    Real FocalLength[10];
    Real SagBackFocus[10];
    Real SagFrontFocus[10];
    Real SagImagePrincipal[10];
    Real SagObjectPrincipal[10];
    Real SagFocalLength[10];
    uint8_t Afocal;
    uint8_t NonCoaxial;
    uint8_t SinMax;
    uint8_t RayRangeCheck;
    uint8_t ApertureInput;
    uint8_t FishEye;
    uint8_t CentralObscurationOn;  // transient: only around the spot diagram's traces

    TOptSystem();
    virtual ~TOptSystem() = default;
    TOptSystem(const TOptSystem&) = delete;
    TOptSystem& operator=(const TOptSystem&) = delete;

    virtual uint8_t GetSurfaceCount() const { return SurfaceCount_; }
    virtual void SetSurfaceCount(uint8_t n) { SurfaceCount_ = n; }
    virtual void Clear();
    void Assign(const TOptSystem& source);

    // Surfaces 1..64, media 0..64; range errors outside.
    TOpticalSurface& Surface(int i);
    const TOpticalSurface& Surface(int i) const;
    TOpticalMedium& Medium(int i);
    const TOpticalMedium& Medium(int i) const;
    TOpticalSurface& GetSurface(int i) { return Surface(i); }
    TOpticalMedium& GetMedium(int i) { return Medium(i); }
    TOpticalSurface& ObjectSurface() { return *objectSurface_; }
    const TOpticalSurface& ObjectSurface() const { return *objectSurface_; }
    TOpticalSurface& ImageSurface() { return *imageSurface_; }
    const TOpticalSurface& ImageSurface() const { return *imageSurface_; }
    // Surface by number: 0 object, 1..N, N+1 image (N = SurfaceCount).
    TOpticalSurface& SurfaceByNumber(int k);
    const TOpticalSurface& SurfaceByNumber(int k) const;

    uint8_t GetLineIndex(int slot) const;
    void SetLineIndex(int slot, uint8_t line);
    std::string GetLineName(int slot) const;
    void SetLineName(int slot, const std::string& name);
    // WavelengthCount := n and LastLine := LineIndex[n], in one step.
    void SetWavelengthCount(int n);

    bool HasNonCoaxialSurface() const;
    bool ObjectAtInfinity() const { return ObjectDistance <= InfinityLimit; }

    void LoadBinary(BinaryReader& in);
    void SaveBinary(BinaryWriter& out) const;
    void LoadText(TextReader& in);
    void SaveText(TextWriter& out) const;

private:
    uint8_t SurfaceCount_;
    std::unique_ptr<TOpticalSurface[]> surfaces_;  // [1..64]
    std::unique_ptr<TOpticalMedium[]> media_;      // [0..64]
    std::unique_ptr<TOpticalSurface> objectSurface_;
    std::unique_ptr<TOpticalSurface> imageSurface_;
};

// The system every window reads and changes, and the merge buffer that many
// operations also use as a scratch copy. Created (and cleared, with one surface
// and one wavelength in CurrentSystem) before any window exists.
TOptSystem& CurrentSystem();
TOptSystem& MergeSystem();

}  // namespace velm
