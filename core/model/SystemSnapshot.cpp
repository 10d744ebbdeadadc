#include "model/SystemSnapshot.h"

#include <cstring>

#include "model/LensDataFile.h"

namespace velm {

namespace {

const char* const SnapshotName = "undo snapshot";

// Coefficients above the term counts: the file stops at the counts, the surface keeps them.
void WriteCoefficientTail(const TOpticalSurface& s, BinaryWriter& out) {
    for (int k = s.AsphericTermCount + 1; k <= MaxTerms; ++k) out.WriteReal(s.AsphericCoef[k]);
    for (int k = s.FreeformTermCount + 1; k <= MaxTerms; ++k) {
        out.WriteReal(s.FreeformCoef[k]);
        out.WriteReal(s.FreeformYPower[k]);
        out.WriteReal(s.FreeformZPower[k]);
    }
}

void ReadCoefficientTail(TOpticalSurface& s, BinaryReader& in) {
    for (int k = s.AsphericTermCount + 1; k <= MaxTerms; ++k) s.AsphericCoef[k] = in.ReadReal();
    for (int k = s.FreeformTermCount + 1; k <= MaxTerms; ++k) {
        s.FreeformCoef[k] = in.ReadReal();
        s.FreeformYPower[k] = in.ReadReal();
        s.FreeformZPower[k] = in.ReadReal();
    }
}

std::vector<uint8_t> BeyondBytes(const TOptSystem& system) {
    BinaryWriter out;
    const int n = system.GetSurfaceCount();
    for (int i = 1; i <= MaxSurfaces; ++i) {
        if (i > n) system.Surface(i).SaveBinary(out);
        WriteCoefficientTail(system.Surface(i), out);
    }
    WriteCoefficientTail(system.ObjectSurface(), out);
    WriteCoefficientTail(system.ImageSurface(), out);
    for (int i = n + 1; i <= MaxSurfaces; ++i) system.Medium(i).SaveBinary(out);
    return out.Bytes();
}

void ReadBeyond(TOptSystem& system, BinaryReader& in) {
    const int n = system.GetSurfaceCount();
    for (int i = 1; i <= MaxSurfaces; ++i) {
        if (i > n) system.Surface(i).LoadBinary(in);
        ReadCoefficientTail(system.Surface(i), in);
    }
    ReadCoefficientTail(system.ObjectSurface(), in);
    ReadCoefficientTail(system.ImageSurface(), in);
    for (int i = n + 1; i <= MaxSurfaces; ++i) system.Medium(i).LoadBinary(in);
}

void ClearPowers(TOpticalSurface& s) {
    for (int line = 0; line < 10; ++line) s.PowerM[line] = s.PowerS[line] = 0;
}

}  // namespace

bool TSystemSnapshot::operator==(const TSystemSnapshot& other) const {
    if (File != other.File) return false;
    if (Beyond == other.Beyond) return true;
    return Beyond && other.Beyond && *Beyond == *other.Beyond;
}

size_t TSystemSnapshot::ByteSize(const TSystemSnapshot* previous) const {
    size_t n = File.size();
    if (Beyond && !(previous && previous->Beyond == Beyond)) n += Beyond->size();
    return n;
}

TSystemSnapshot TakeSnapshot(const TOptSystem& system, const TSystemSnapshot* previous) {
    TSystemSnapshot s;
    s.File = LensDataBytes(system);
    std::vector<uint8_t> beyond = BeyondBytes(system);
    if (previous && previous->Beyond && *previous->Beyond == beyond)
        s.Beyond = previous->Beyond;
    else
        s.Beyond = std::make_shared<const std::vector<uint8_t>>(std::move(beyond));
    return s;
}

void RestoreSnapshot(const TSystemSnapshot& snapshot, TOptSystem& target) {
    auto restored = std::make_unique<TOptSystem>();
    BinaryReader file(snapshot.File, SnapshotName);
    // A failed command may have left an infinity in the system; it comes back as it was.
    file.AcceptAnyReal();
    restored->LoadBinary(file);
    BinaryReader beyond(snapshot.Beyond ? *snapshot.Beyond : std::vector<uint8_t>{}, SnapshotName);
    beyond.AcceptAnyReal();
    ReadBeyond(*restored, beyond);
    target.Assign(*restored);
}

bool TEnteredData::SameAs(const TEnteredData& later) const {
    if (!(Data == later.Data)) return false;
    // Compared as stored, so that a NaN left by a failed command equals itself.
    const bool planeKept = std::memcmp(&ImageDistance, &later.ImageDistance, 10) == 0;
    return planeKept || later.ImageDistance == later.ParaxialFocus;
}

TEnteredData TakeEnteredData(const TOptSystem& system, const TEnteredData* previous) {
    // One scratch system per thread, reused: a system is large to build.
    thread_local std::unique_ptr<TOptSystem> scratch;
    if (!scratch) scratch = std::make_unique<TOptSystem>();
    TOptSystem& s = *scratch;
    s.Assign(system);

    TEnteredData entered;
    entered.ImageDistance = s.ImageDistance;
    entered.ParaxialFocus = s.BackFocus[0];
    s.ImageDistance = 0;
    s.BeamDiameter = s.EntrancePupilPos = s.ExitPupilPos = 0;
    for (Real* results : {s.BackFocus, s.FrontFocus, s.ImagePrincipal, s.ObjectPrincipal, s.FocalLength, s.SagBackFocus,
                          s.SagFrontFocus, s.SagImagePrincipal, s.SagObjectPrincipal, s.SagFocalLength})
        for (int line = 0; line < 10; ++line) results[line] = 0;
    for (int i = 1; i <= MaxSurfaces; ++i) ClearPowers(s.Surface(i));
    ClearPowers(s.ObjectSurface());
    ClearPowers(s.ImageSurface());
    for (int i = 0; i <= MaxSurfaces; ++i)
        for (int line = 0; line < 10; ++line) s.Medium(i).ReducedThickness[line] = 0;
    // The trace keeps the entrance pupil in the object space's thickness, where real rays start.
    s.Medium(0).Thickness = 0;

    entered.Data = TakeSnapshot(s, previous ? &previous->Data : nullptr);
    return entered;
}

}  // namespace velm
