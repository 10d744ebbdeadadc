// velm-cli glass: a glass of a maker's catalogue as the glass window copies it.
#include <filesystem>

#include "Args.h"
#include "Commands.h"
#include "model/GlassCatalogue.h"
#include "platform/Format.h"
#include "platform/Sjis.h"

namespace velm::cli {

namespace {

// Line indices in storage order d, C, F, g, e, h, i, r, s, t.
constexpr int kLineCount = 10;

// The catalogues lie beside the program file, as they do beside velm.
std::string ProgramDirectory() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

std::string CatalogueList() {
    std::string names;
    for (const GlassCatalogueInfo& info : GlassCatalogues) names += std::string(names.empty() ? "" : ", ") + info.Name;
    return names;
}

}  // namespace

std::string RunGlass(const std::vector<std::string>& argv) {
    const Args args(argv, {"--dir"}, {"--json"});
    const auto positional = args.Positional();
    if (positional.empty()) throw UsageError("no catalogue given (" + CatalogueList() + ")");
    if (positional.size() > 2) throw UsageError("unexpected argument " + positional[2]);
    const GlassCatalogueInfo* info = FindGlassCatalogue(positional[0]);
    if (!info) throw CommandFailed("unknown catalogue '" + positional[0] + "' (" + CatalogueList() + ")");

    TGlassCatalogue catalogue;
    catalogue.Load(args.Has("--dir") ? args.Value("--dir") : ProgramDirectory(), *info);

    if (positional.size() == 1) {
        const std::vector<std::string> names = catalogue.GlassNames();
        if (args.Json()) {
            JsonWriter j;
            j.BeginObject().StringField("Catalogue", info->Name).Key("Glasses").BeginArray();
            for (const std::string& name : names) j.ModelString(name);
            j.EndArray().EndObject();
            return j.Text();
        }
        std::string out;
        for (const std::string& name : names) out += SjisToUtf8(name) + "\n";
        return out;
    }

    const int row = catalogue.FindGlass(Utf8ToSjis(positional[1]));
    if (row < 0) throw CommandFailed("unknown glass '" + positional[1] + "' in " + info->Name);
    catalogue.SelectedRow = row;
    TOpticalMedium medium;
    catalogue.CopySelected(medium);

    if (args.Json()) {
        JsonWriter j;
        j.BeginObject();
        j.Key("GlassName").ModelString(medium.GlassName);
        j.Field("AbbeNumber", medium.AbbeNumber);
        j.Key("Index").BeginObject();
        for (int line = 0; line < kLineCount; ++line) j.Field(LineLetter(line), medium.Index[line]);
        j.EndObject().EndObject();
        return j.Text();
    }
    std::string out;
    out += "GlassName:  " + SjisToUtf8(medium.GlassName) + "\n";
    out += "AbbeNumber: " + FloatToStr(medium.AbbeNumber) + "\n";
    for (int line = 0; line < kLineCount; ++line)
        out += "n" + LineLetter(line) + ":         " + FloatToStr(medium.Index[line]) + "\n";
    return out;
}

}  // namespace velm::cli
