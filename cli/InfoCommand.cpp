#include "Args.h"
#include "Commands.h"
#include "platform/Sjis.h"

namespace velm::cli {

namespace {

struct Option {
    const char* name;
    uint8_t TOptSystem::*field;
};

const Option kOptions[] = {
    {"Afocal", &TOptSystem::Afocal},           {"NonCoaxial", &TOptSystem::NonCoaxial},
    {"SinMax", &TOptSystem::SinMax},           {"RayRangeCheck", &TOptSystem::RayRangeCheck},
    {"ApertureInput", &TOptSystem::ApertureInput}, {"FishEye", &TOptSystem::FishEye},
};

}  // namespace

std::string RunInfo(const std::vector<std::string>& argv) {
    const Args args(argv, {}, {"--json"});
    const TOptSystem& sys = LoadSystem(args.OneFile("info"));
    const int lines = sys.LastLine;

    if (args.Json()) {
        JsonWriter j;
        j.BeginObject();
        j.Key("SystemName").ModelString(sys.SystemName);
        j.IntField("SurfaceCount", sys.GetSurfaceCount());
        j.IntField("WavelengthCount", sys.WavelengthCount);
        j.StringField("WavelengthLabel", WavelengthLabel(sys.WavelengthCount));
        j.Key("lines").BeginArray();
        for (int line = 0; line <= lines; ++line) j.String(LineLetter(line));
        j.EndArray();
        j.IntField("StopSurface", sys.StopSurface);
        j.Field("ObjectDistance", sys.ObjectDistance);
        j.BoolField("ObjectAtInfinity", sys.ObjectAtInfinity());
        j.Field("ImageDistance", sys.ImageDistance);
        j.Key("options").BeginObject();
        for (const Option& o : kOptions) j.BoolField(o.name, sys.*o.field == 1);
        j.EndObject();
        j.EndObject();
        return j.Text();
    }

    std::string out;
    out += "SystemName:      " + SjisToUtf8(sys.SystemName) + "\n";
    out += "SurfaceCount:    " + std::to_string(sys.GetSurfaceCount()) + "\n";
    out += "WavelengthCount: " + std::to_string(sys.WavelengthCount) + " (" + WavelengthLabel(sys.WavelengthCount) + ")\n";
    out += "StopSurface:     " + std::to_string(sys.StopSurface) + "\n";
    out += "ObjectDistance:  " + (sys.ObjectAtInfinity() ? std::string("INFINITY") : Num(sys.ObjectDistance)) + "\n";
    out += "ImageDistance:   " + Num(sys.ImageDistance) + "\n";
    out += "Options:        ";
    for (const Option& o : kOptions) out += std::string(" ") + o.name + "=" + (sys.*o.field == 1 ? "on" : "off");
    out += "\n";
    return out;
}

}  // namespace velm::cli
