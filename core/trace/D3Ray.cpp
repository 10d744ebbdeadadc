#include "trace/D3Ray.h"

#include <cmath>
#include <cstring>

#include "platform/Errors.h"

namespace velm {

namespace {
inline void CheckSurface(int k) {
    if (k < 1 || k > 64) throw ERangeError();
}
}  // namespace

void TD3Ray::Reset() {
    Pos = Hit = Dir = Foot = Normal = PrevDir = Vec3{};
    RelX = Gap = PupilPos = FootDist = PathLen = 0;
    Gamma = CosSqOut = Mu = AbsMu = CosIn = CosOut = SinSqIn = SinSqOut = 0;
    QuadA = QuadB = QuadC = 0;

    // Only the slots a trace wrote since the last reset can be non-zero. All-zero bytes
    // are +0.0 in every long double, and block clears beat element stores on the x87.
    const int last = touchedSurfaces < 64 ? touchedSurfaces : 64;
    const size_t bytes = sizeof(Real) * static_cast<size_t>(last + 1);
    std::memset(HitHeight, 0, bytes);
    std::memset(HitX, 0, bytes);
    std::memset(HitY, 0, bytes);
    std::memset(HitZ, 0, bytes);
    std::memset(MaxSinSq, 0, bytes);
    const size_t dirBytes = sizeof(Real) * static_cast<size_t>(last + 2 < 66 ? last + 2 : 66);
    std::memset(DirL, 0, dirBytes);
    std::memset(DirM, 0, dirBytes);
    std::memset(DirN, 0, dirBytes);
    DiffTrace = 0;

    AsymCount = 0;
    TanH = TanW = TanU = SagH = SagU = 0;
    SlopeY = SlopeZ = SecondYY = SecondZZ = SecondYZ = 0;
    CurvT = CurvS = 0;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) DirMatrix[i][j] = PosMatrix[i][j] = 0;
        Ray1Dir[i] = Ray2Dir[i] = Ray1Pos[i] = Ray2Pos[i] = 0;
    }
    C11 = C22 = C12 = 0;
    TanFocusX = SagFocusX = 0;

    FresnelHit = 0;
    Iterating = 0;
    LastStep = 0;
    touchedSurfaces = 0;
}

void TD3Ray::SetParallel(Real h) {
    Pos = {0, h, 0};
    Dir = {1, 0, 0};
}

namespace {
// Unit vector along v, turned so that its axial component is not negative.
Vec3 ForwardUnit(const Vec3& v) {
    const Real len = std::sqrt(Dot(v, v));
    const Real scale = v.x < 0 ? -len : len;
    return {v.x / scale, v.y / scale, v.z / scale};
}
}  // namespace

void TD3Ray::SetMeridionalFromPoint(Real oz, Real oy, Real ox, Real h) {
    Pos = {0, h, 0};
    Dir = ForwardUnit({PupilPos - ox, h - oy, -oz});
}

void TD3Ray::SetSagittalFromPoint(Real oz, Real oy, Real ox, Real s) {
    Pos = {0, 0, s};
    Dir = ForwardUnit({PupilPos - ox, -oy, s - oz});
}

void TD3Ray::ResetDifferential() {
    TanH = 1;
    TanW = 0;
    TanU = 0;
    SagH = 1;
    SagU = 0;
}

Real TD3Ray::GetHitHeight(int k) const {
    CheckSurface(k);
    return HitHeight[k];
}
Real TD3Ray::GetHitX(int k) const {
    CheckSurface(k);
    return HitX[k];
}
Real TD3Ray::GetHitY(int k) const {
    CheckSurface(k);
    return HitY[k];
}
Real TD3Ray::GetHitZ(int k) const {
    CheckSurface(k);
    return HitZ[k];
}
Real TD3Ray::GetMaxSinSq(int k) const {
    CheckSurface(k);
    return MaxSinSq[k];
}

}  // namespace velm
