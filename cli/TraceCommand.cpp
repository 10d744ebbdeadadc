#include <cmath>

#include "Args.h"
#include "Commands.h"
#include "platform/Errors.h"
#include "trace/RayTrace.h"

namespace velm::cli {

namespace {

// Where and how the ray starts on the launch plane.
struct RayStart {
    Vec3 pos;
    Vec3 dir;
    // Starting vergence of the neighbouring pencils of the differential trace
    // (0: parallel pencils; a ray from a finite object point diverges from it).
    Real vergence = 0;
};

void Launch(const TOptSystem& sys, const RayStart& start, TD3Ray& ray) {
    ray.Reset();
    ray.PupilPos = sys.EntrancePupilPos;
    ray.Pos = start.pos;
    ray.Dir = start.dir;
}

RayStart ChooseStart(TOptSystem& sys, const Args& args) {
    const int modes = args.Has("--pupil") + args.Has("--chief") + (args.Has("--pos") || args.Has("--dir"));
    if (modes != 1) throw UsageError("give exactly one of --pupil H, --chief ANGLE or --pos Y,Z --dir L,M,N");
    RayStart start;
    TD3Ray ray;
    ray.Reset();
    ray.PupilPos = sys.EntrancePupilPos;
    if (args.Has("--pupil")) {
        const Real h = ParseNumber(args.Value("--pupil"), "--pupil");
        if (sys.ObjectDistance < InfinityLimit) {
            ray.SetParallel(h);
        } else {
            ray.SetMeridionalFromPoint(0, 0, sys.ObjectDistance, h);
            const Real dx = sys.EntrancePupilPos - sys.ObjectDistance;
            start.vergence = -1 / std::sqrt(dx * dx + h * h);
        }
    } else if (args.Has("--chief")) {
        const Real angle = ParseNumber(args.Value("--chief"), "--chief");
        if (sys.ObjectDistance >= InfinityLimit)
            throw UsageError("--chief needs an object at infinity; use --pupil or --pos/--dir for a finite object");
        SetChiefRay(sys, ray, angle);
    } else {
        if (!args.Has("--pos") || !args.Has("--dir")) throw UsageError("--pos and --dir go together");
        const auto yz = ParseNumberList(args.Value("--pos"), 2, "--pos");
        const auto lmn = ParseNumberList(args.Value("--dir"), 3, "--dir");
        const Real len = std::sqrt(lmn[0] * lmn[0] + lmn[1] * lmn[1] + lmn[2] * lmn[2]);
        if (!(len > 0) || !std::isfinite(len)) throw UsageError("--dir: the direction must not be zero");
        ray.Pos = {0, yz[0], yz[1]};
        ray.Dir = {lmn[0] / len, lmn[1] / len, lmn[2] / len};
    }
    start.pos = ray.Pos;
    start.dir = ray.Dir;
    return start;
}

// The first surface the ray does not pass (0 if it passes them all): the ray is
// traced through the first k surfaces only, for k = 1, 2, ...
int FailingSurface(TOptSystem& sys, const RayStart& start, int line) {
    const int n = sys.GetSurfaceCount();
    struct RestoreCount {
        TOptSystem& sys;
        int n;
        ~RestoreCount() { sys.SetSurfaceCount(static_cast<uint8_t>(n)); }
    } restore{sys, n};
    TD3Ray probe;
    for (int k = 1; k <= n; ++k) {
        sys.SetSurfaceCount(static_cast<uint8_t>(k));
        Launch(sys, start, probe);
        if (!TraceRay(sys, probe, line)) return k;
    }
    return 0;
}

// The spot diagram's image plane: the ray continues through a one-surface system
// holding the image surface, with image space as its object space, at ImageDistance
// behind the last surface. Returns false when the ray does not reach it.
bool ProjectToImage(TOptSystem& sys, const TD3Ray& ray, int line, Real& y, Real& z) {
    TOptSystem& plane = MergeSystem();
    plane.Clear();
    plane.SetSurfaceCount(1);
    plane.SetWavelengthCount(sys.WavelengthCount);
    plane.Surface(1).Assign(sys.ImageSurface());
    plane.Medium(0).Assign(sys.Medium(sys.GetSurfaceCount()));
    plane.EntrancePupilPos = -sys.ImageDistance;
    plane.RayRangeCheck = 0;
    TD3Ray onPlane;
    onPlane.Reset();
    onPlane.Pos = ray.Pos;
    onPlane.Dir = ray.Dir;
    onPlane.PupilPos = plane.EntrancePupilPos;
    if (!TraceRay(plane, onPlane, line)) return false;
    y = onPlane.Pos.y;
    z = onPlane.Pos.z;
    return true;
}

void WriteVec(JsonWriter& j, const char* key, const Vec3& v) {
    j.Key(key).BeginArray().Number(v.x).Number(v.y).Number(v.z).EndArray();
}

}  // namespace

std::string RunTrace(const std::vector<std::string>& argv) {
    const Args args(argv, {"--line", "--pupil", "--chief", "--pos", "--dir"}, {"--json"});
    const std::string file = args.OneFile("trace");
    const std::string letter = args.Has("--line") ? args.Value("--line") : "d";
    const int line = LineFromLetter(letter);
    if (line < 0) throw UsageError("--line: unknown line '" + letter + "' (d, C, F, g, e, h, i, r, s or t)");

    TOptSystem& sys = LoadSystem(file);
    if (line > sys.LastLine)
        throw UsageError("--line: line " + letter + " is not in use (lines in use: " + WavelengthLabel(sys.WavelengthCount) + ")");
    TParAxialRay displayRay;
    FullParaxialTrace(sys, displayRay);
    if (sys.NonCoaxial == 1) {
        // The non-coaxial image plane when the differential ray gives one; the
        // paraxial one otherwise.
        const Real paraxialImage = sys.ImageDistance;
        try {
            NonCoaxialParaxialTrace(sys);
        } catch (const VelmError&) {
            sys.ImageDistance = paraxialImage;
        }
    }
    const RayStart start = ChooseStart(sys, args);
    const int n = sys.GetSurfaceCount();

    TD3Ray ray;
    Launch(sys, start, ray);
    const bool passed = TraceRay(sys, ray, line);
    const int failedAt = passed ? 0 : FailingSurface(sys, start, line);
    const int reached = passed ? n : failedAt - 1;

    Real imageY = FailedRayMark, imageZ = FailedRayMark;
    const bool onImage = passed && ProjectToImage(sys, ray, line, imageY, imageZ);

    // The same ray again with the neighbouring pencils for the two foci.
    TD3Ray diff;
    Launch(sys, start, diff);
    diff.DiffTrace = 1;
    diff.ResetDifferential();
    diff.TanU = diff.SagU = start.vergence;
    const bool diffPassed = TraceRay(sys, diff, line);
    const Real tanFocus = diffPassed ? diff.TanFocusX : FailedRayMark;
    const Real sagFocus = diffPassed ? diff.SagFocusX : FailedRayMark;

    if (args.Json()) {
        JsonWriter j;
        j.BeginObject();
        j.StringField("line", letter);
        j.BoolField("passed", passed);
        if (!passed) j.IntField("failedSurface", failedAt);
        j.Key("surfaces").BeginArray();
        for (int k = 1; k <= reached; ++k) {
            j.BeginObject().IntField("surface", k);
            j.Field("HitX", ray.HitX[k]).Field("HitY", ray.HitY[k]).Field("HitZ", ray.HitZ[k]);
            j.Field("L", ray.DirL[k + 1]).Field("M", ray.DirM[k + 1]).Field("N", ray.DirN[k + 1]);
            j.EndObject();
        }
        j.EndArray();
        WriteVec(j, "Pos", ray.Pos);
        WriteVec(j, "Dir", ray.Dir);
        j.Field("ImageDistance", sys.ImageDistance);
        if (onImage)
            j.Key("image").BeginArray().Number(imageY).Number(imageZ).EndArray();
        else
            j.Key("image").Null();
        j.Field("TanFocusX", tanFocus).Field("SagFocusX", sagFocus);
        j.EndObject();
        return j.Text();
    }

    std::string out = "Ray on line " + letter + ": " +
                      (passed ? std::string("passed") : "failed at surface " + std::to_string(failedAt)) + "\n";
    out += Columns({"surface", "HitX", "HitY", "HitZ", "L", "M", "N"}, 20);
    for (int k = 1; k <= reached; ++k)
        out += Columns({std::to_string(k), Num(ray.HitX[k]), Num(ray.HitY[k]), Num(ray.HitZ[k]), Num(ray.DirL[k + 1]),
                        Num(ray.DirM[k + 1]), Num(ray.DirN[k + 1])},
                       20);
    if (passed) {
        out += "Pos:        " + Num(ray.Pos.x) + "  " + Num(ray.Pos.y) + "  " + Num(ray.Pos.z) + "\n";
        out += "Dir:        " + Num(ray.Dir.x) + "  " + Num(ray.Dir.y) + "  " + Num(ray.Dir.z) + "\n";
    }
    out += "Image plane at " + Num(sys.ImageDistance) + ": " +
           (onImage ? "y " + Num(imageY) + "  z " + Num(imageZ) : std::string("not reached")) + "\n";
    out += "TanFocusX:  " + Num(tanFocus) + "\nSagFocusX:  " + Num(sagFocus) + "\n";
    return out;
}

}  // namespace velm::cli
