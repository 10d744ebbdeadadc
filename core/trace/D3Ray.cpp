#include "trace/D3Ray.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/Errors.h"

namespace velm {

namespace {
inline void CheckSurface(int k) {
    if (k < 1 || k > 64) throw ERangeError();
}
}  // namespace

void TD3Ray::Reset() {
    // All-zero bytes are +0.0 in every long double, and block clears beat element
    // stores on the x87. Pos .. QuadC are one block of reals.
    static_assert(offsetof(TD3Ray, QuadC) + sizeof(Real) - offsetof(TD3Ray, Pos) == 34 * sizeof(Real));
    std::memset(static_cast<void*>(&Pos), 0, 34 * sizeof(Real));

    // Only the slots a trace wrote since the last reset can be non-zero. Cleared slot
    // by slot: a few short tables cost less that way than one library call each.
    const int last = touchedSurfaces < 64 ? touchedSurfaces : 64;
    auto zero = [](Real& v) { std::memset(static_cast<void*>(&v), 0, sizeof(Real)); };
    for (int k = 0; k <= last; ++k) {
        zero(HitHeight[k]);
        zero(HitX[k]);
        zero(HitY[k]);
        zero(HitZ[k]);
        zero(MaxSinSq[k]);
        zero(DirL[k]);
        zero(DirM[k]);
        zero(DirN[k]);
    }
    zero(DirL[last + 1]);
    zero(DirM[last + 1]);
    zero(DirN[last + 1]);
    DiffTrace = 0;

    AsymCount = 0;
    // The differential state, TanH .. SagFocusX, is another block of reals.
    static_assert(offsetof(TD3Ray, SagFocusX) + sizeof(Real) - offsetof(TD3Ray, TanH) == 33 * sizeof(Real));
    std::memset(static_cast<void*>(&TanH), 0, 33 * sizeof(Real));

    FresnelHit = 0;
    Iterating = 0;
    LastStep = 0;
    FresnelOffset = 0;
    OpticalPath = 0;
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
