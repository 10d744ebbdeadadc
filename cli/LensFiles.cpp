#include <cctype>

#include "Args.h"
#include "Commands.h"
#include "analysis/ZmxImport.h"
#include "model/GlassLibrary.h"
#include "model/LensDataFile.h"
#include "model/LensTextFile.h"
#include "model/ZmxWriter.h"

namespace velm::cli {

namespace {
bool EndsWithTxt(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& ch : tail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return tail == ".txt";
}
}  // namespace

std::vector<LensFileArg> LensFileArgs(const Args& args, size_t count, const std::string& what) {
    std::vector<LensFileArg> files;
    std::string pending;
    for (const Argument& a : args.All()) {
        if (a.name == "--text" || a.name == "--binary") {
            if (!pending.empty()) throw UsageError(pending + " and " + a.name + " both given for one file");
            pending = a.name;
        } else if (a.name.empty()) {
            LensFileKind kind = IsZmxFileName(a.value)  ? LensFileKind::Zmx
                                : EndsWithTxt(a.value) ? LensFileKind::Text
                                                       : LensFileKind::Binary;
            if (!pending.empty()) kind = pending == "--text" ? LensFileKind::Text : LensFileKind::Binary;
            files.push_back({a.value, kind});
            pending.clear();
        }
    }
    if (!pending.empty()) throw UsageError(pending + " must come before a file name");
    if (files.size() != count) throw UsageError("expected " + what);
    return files;
}

const char* KindName(LensFileKind kind) {
    return kind == LensFileKind::Text ? "text" : kind == LensFileKind::Zmx ? "zmx" : "binary";
}

ZmxImportOptions& ImportOptions() {
    static ZmxImportOptions options{ProgramDirectory(), nullptr, {}};
    return options;
}

void TakeGlassChoices(std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size();) {
        if (args[i] != "--glass") {
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) throw UsageError("option --glass needs a value NAME=INDEX or NAME=GLASS");
        const std::string choice = args[i + 1];
        const size_t eq = choice.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == choice.size())
            throw UsageError("--glass " + choice + ": give NAME=INDEX or NAME=GLASS");
        ImportOptions().GlassChoices.push_back({choice.substr(0, eq), choice.substr(eq + 1)});
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    }
}

void ReadLensFile(const LensFileArg& file, TOptSystem& target) {
    if (file.kind == LensFileKind::Zmx) ImportZmxFile(file.path, ImportOptions(), target);
    else if (file.kind == LensFileKind::Text) LoadLensTextFile(file.path, target);
    else LoadLensDataFile(file.path, target);
}

void ReadLensFileOver(const LensFileArg& file, TOptSystem& target) {
    if (file.kind == LensFileKind::Zmx) ImportZmxFile(file.path, ImportOptions(), target);
    else if (file.kind == LensFileKind::Text) LoadLensTextFileOver(file.path, target);
    else LoadLensDataFileOver(file.path, target);
}

size_t WriteLensFile(const LensFileArg& file, const TOptSystem& sys) {
    const std::vector<uint8_t> bytes =
        file.kind == LensFileKind::Zmx    ? ZmxBytes(sys, &ShippedGlassLibrary(ProgramDirectory()))
        : file.kind == LensFileKind::Text ? LensTextBytes(sys)
                                          : LensDataBytes(sys);
    WriteWholeFileSafely(file.path, bytes);
    return bytes.size();
}

}  // namespace velm::cli
