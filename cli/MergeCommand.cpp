#include "Args.h"
#include "Commands.h"
#include "model/Transforms.h"

namespace velm::cli {

// The main window's "合成": B's surfaces appended behind A's, with the gap
// between them. B is read over the merge buffer, which holds a copy of A as it
// does in the program after a paraxial trace, so that what B's file does not hold
// comes from there. A merged text file is traced afterwards, as its menu
// command does.
std::string RunMerge(const std::vector<std::string>& argv) {
    const Args args(argv, {"--gap"}, {"--json", "--text", "--binary"});
    const Real gap = args.Has("--gap") ? ParseNumber(args.Value("--gap"), "--gap") : 0;
    const std::vector<LensFileArg> files = LensFileArgs(args, 3, "two input files and an output file");

    TOptSystem& sys = CurrentSystem();
    TOptSystem& buffer = MergeSystem();
    ReadLensFile(files[0], sys);
    const int n = sys.GetSurfaceCount();
    buffer.Assign(sys);
    ReadLensFileOver(files[1], buffer);
    const int m = buffer.GetSurfaceCount();
    Merge(sys, buffer);
    sys.Medium(n).Thickness = gap;
    if (files[1].kind == LensFileKind::Text) {
        TParAxialRay ray;
        FullParaxialTrace(sys, ray);
    }
    const size_t bytes = WriteLensFile(files[2], sys);

    if (args.Json()) {
        JsonWriter j;
        j.BeginObject();
        j.StringField("output", files[2].path).StringField("outputFormat", KindName(files[2].kind));
        j.IntField("surfaces", n + m).IntField("appended", m).Field("gap", gap);
        j.IntField("bytes", static_cast<long long>(bytes));
        j.EndObject();
        return j.Text();
    }
    return "appended " + std::to_string(m) + " surfaces behind " + std::to_string(n) + " (gap " + Num(gap) +
           "); wrote " + files[2].path + " (" + KindName(files[2].kind) + ", " + std::to_string(bytes) + " bytes)\n";
}

}  // namespace velm::cli
