#include "Args.h"
#include "Commands.h"

namespace velm::cli {

std::string RunConvert(const std::vector<std::string>& argv) {
    const Args args(argv, {}, {"--json", "--text", "--binary"});
    const std::vector<LensFileArg> files = LensFileArgs(args, 2, "an input and an output file");

    TOptSystem& sys = CurrentSystem();
    ReadLensFile(files[0], sys);
    const size_t bytes = WriteLensFile(files[1], sys);

    if (args.Json()) {
        JsonWriter j;
        j.BeginObject();
        j.StringField("input", files[0].path).StringField("inputFormat", KindName(files[0].kind));
        j.StringField("output", files[1].path).StringField("outputFormat", KindName(files[1].kind));
        j.IntField("bytes", static_cast<long long>(bytes));
        j.EndObject();
        return j.Text();
    }
    return "wrote " + files[1].path + " (" + KindName(files[1].kind) + ", " + std::to_string(bytes) + " bytes)\n";
}

}  // namespace velm::cli
