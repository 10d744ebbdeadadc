#include "Args.h"
#include "Commands.h"
#include "model/Transforms.h"

namespace velm::cli {

// The scaling window: every length scaled so that the focal length at the d line
// becomes the wanted one. The paraxial trace runs before (the focal length the
// scale is taken from) and after (the results stored with the scaled system).
std::string RunScale(const std::vector<std::string>& argv) {
    const Args args(argv, {"--focal"}, {"--json", "--text", "--binary"});
    const Real wanted = ParseNumber(args.Value("--focal"), "--focal");
    const std::vector<LensFileArg> files = LensFileArgs(args, 2, "an input and an output file");

    TOptSystem& sys = CurrentSystem();
    ReadLensFile(files[0], sys);
    TParAxialRay ray;
    FullParaxialTrace(sys, ray);
    const Real before = sys.FocalLength[0];
    Scale(sys, wanted);
    const Real factor = wanted / before;
    FullParaxialTrace(sys, ray);
    const size_t bytes = WriteLensFile(files[1], sys);

    if (args.Json()) {
        JsonWriter j;
        j.BeginObject();
        j.StringField("input", files[0].path).StringField("output", files[1].path);
        j.StringField("outputFormat", KindName(files[1].kind));
        j.Field("focalBefore", before).Field("scale", factor).Field("focalAfter", sys.FocalLength[0]);
        j.IntField("bytes", static_cast<long long>(bytes));
        j.EndObject();
        return j.Text();
    }
    return "focal length " + Num(before) + " scaled by " + Num(factor) + " to " + Num(sys.FocalLength[0]) +
           "; wrote " + files[1].path + " (" + KindName(files[1].kind) + ", " + std::to_string(bytes) + " bytes)\n";
}

}  // namespace velm::cli
