#include "Args.h"
#include "Commands.h"
#include "model/Transforms.h"

namespace velm::cli {

// The main window's "反転": the system turned back to front.
std::string RunReverse(const std::vector<std::string>& argv) {
    const Args args(argv, {}, {"--json", "--text", "--binary"});
    const std::vector<LensFileArg> files = LensFileArgs(args, 2, "an input and an output file");

    TOptSystem& sys = CurrentSystem();
    ReadLensFile(files[0], sys);
    Reverse(sys);
    const size_t bytes = WriteLensFile(files[1], sys);

    if (args.Json()) {
        JsonWriter j;
        j.BeginObject();
        j.StringField("input", files[0].path).StringField("output", files[1].path);
        j.StringField("outputFormat", KindName(files[1].kind));
        j.IntField("surfaces", sys.GetSurfaceCount()).IntField("bytes", static_cast<long long>(bytes));
        j.EndObject();
        return j.Text();
    }
    return "reversed " + std::to_string(sys.GetSurfaceCount()) + " surfaces; wrote " + files[1].path + " (" +
           KindName(files[1].kind) + ", " + std::to_string(bytes) + " bytes)\n";
}

}  // namespace velm::cli
