#include <cctype>

#include "Args.h"
#include "Commands.h"
#include "model/LensDataFile.h"

namespace velm::cli {

namespace {

enum class FileKind { Binary, Text };

bool EndsWithTxt(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& ch : tail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return tail == ".txt";
}

struct FileArg {
    std::string path;
    FileKind kind;
};

const char* KindName(FileKind k) { return k == FileKind::Text ? "text" : "binary"; }

}  // namespace

std::string RunConvert(const std::vector<std::string>& argv) {
    const Args args(argv, {}, {"--json", "--text", "--binary"});
    // A format flag applies to the file name that follows it; otherwise ".txt" means text.
    std::vector<FileArg> files;
    const char* pending = nullptr;
    for (const Argument& a : args.All()) {
        if (a.name == "--text" || a.name == "--binary") {
            if (pending) throw UsageError(std::string(pending) + " and " + a.name + " both given for one file");
            pending = a.name == "--text" ? "--text" : "--binary";
        } else if (a.name.empty()) {
            FileKind kind = EndsWithTxt(a.value) ? FileKind::Text : FileKind::Binary;
            if (pending) kind = std::string(pending) == "--text" ? FileKind::Text : FileKind::Binary;
            files.push_back({a.value, kind});
            pending = nullptr;
        }
    }
    if (pending) throw UsageError(std::string(pending) + " must come before a file name");
    if (files.size() != 2) throw UsageError("expected an input and an output file");
    for (const FileArg& f : files)
        if (f.kind == FileKind::Text)
            throw CommandFailed("convert: lens text files are not supported yet (" + f.path + "); convert handles lens data files only");

    TOptSystem& sys = LoadSystem(files[0].path);
    SaveLensDataFile(files[1].path, sys);

    if (args.Json()) {
        JsonWriter j;
        j.BeginObject();
        j.StringField("input", files[0].path).StringField("inputFormat", KindName(files[0].kind));
        j.StringField("output", files[1].path).StringField("outputFormat", KindName(files[1].kind));
        j.IntField("bytes", static_cast<long long>(LensDataBytes(sys).size()));
        j.EndObject();
        return j.Text();
    }
    return "wrote " + files[1].path + " (" + KindName(files[1].kind) + ", " +
           std::to_string(LensDataBytes(sys).size()) + " bytes)\n";
}

}  // namespace velm::cli
