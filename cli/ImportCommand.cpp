// velm-cli import: a Zemax .zmx lens file read into VELM, with the report of what was taken.
#include "Args.h"
#include "Commands.h"
#include "analysis/ZmxImport.h"
#include "platform/Sjis.h"

namespace velm::cli {

namespace {

void WriteReport(JsonWriter& j, const ImportReport& r) {
    j.Key("Report").BeginObject();
    j.StringField("Encoding", r.Encoding).StringField("LineEnds", r.LineEnds);
    j.StringField("Units", r.Units).Field("UnitScale", r.UnitScale);
    j.StringField("Aperture", r.Aperture).StringField("Field", r.Field);
    j.Key("Wavelengths").BeginArray();
    for (const ImportReport::WavelengthPlace& w : r.Wavelengths) {
        j.BeginObject().IntField("Slot", w.Slot).IntField("Line", w.Line).StringField("LineLetter", LineLetter(w.Line));
        j.Field("Micrometres", w.Micrometres).StringField("Label", w.Label).BoolField("Primary", w.Primary).EndObject();
    }
    j.EndArray();
    j.Key("Glasses").BeginArray();
    for (const ImportReport::GlassSource& g : r.Glasses) {
        j.BeginObject().IntField("FileSurface", g.FileSurface).IntField("Medium", g.Medium);
        j.StringField("Name", g.Name).StringField("Source", g.Source).Field("PrimaryIndex", g.PrimaryIndex).EndObject();
    }
    j.EndArray();
    j.Key("Skipped").BeginArray();
    for (const ImportReport::SkippedCommand& s : r.Skipped)
        j.BeginObject().StringField("Command", s.Command).IntField("Count", s.Count).BoolField("Known", s.Known).EndObject();
    j.EndArray();
    j.Key("Notes").BeginArray();
    for (const std::string& n : r.Notes) j.String(n);
    j.EndArray();
    j.EndObject();
}

}  // namespace

std::string RunImport(const std::vector<std::string>& argv) {
    const Args args(argv, {"-o"}, {"--json", "--report"});
    const std::string file = args.OneFile("import");
    if (!IsZmxFileName(file)) throw UsageError("import reads Zemax .zmx files: " + file);
    TOptSystem& sys = CurrentSystem();
    const ImportReport report = ImportZmxFile(file, ImportOptions(), sys);
    size_t bytes = 0;
    std::string output;
    if (args.Has("-o")) {
        output = args.Value("-o");
        const LensFileArg out{output, IsZmxFileName(output)            ? LensFileKind::Zmx
                                      : output.size() >= 4 && (output.substr(output.size() - 4) == ".txt" ||
                                                               output.substr(output.size() - 4) == ".TXT")
                                          ? LensFileKind::Text
                                          : LensFileKind::Binary};
        bytes = WriteLensFile(out, sys);
    }

    if (args.Json()) {
        JsonWriter j;
        j.BeginObject();
        j.StringField("File", file);
        j.Key("SystemName").ModelString(sys.SystemName);
        j.IntField("SurfaceCount", sys.GetSurfaceCount()).IntField("WavelengthCount", sys.WavelengthCount);
        j.IntField("StopSurface", sys.StopSurface);
        j.Field("ObjectDistance", sys.ObjectDistance).BoolField("ObjectAtInfinity", sys.ObjectAtInfinity());
        j.Field("FocalLength", sys.FocalLength[0]).Field("BackFocus", sys.BackFocus[0]);
        j.Field("BeamDiameter", sys.BeamDiameter).Field("EntrancePupilPos", sys.EntrancePupilPos);
        j.Field("ImageDistance", sys.ImageDistance);
        if (!output.empty()) j.StringField("Output", output).IntField("bytes", static_cast<long long>(bytes));
        WriteReport(j, report);
        j.EndObject();
        return j.Text();
    }
    std::string out;
    out += "SystemName:    " + SjisToUtf8(sys.SystemName) + "\n";
    out += "Surfaces:      " + std::to_string(sys.GetSurfaceCount()) + ", stop " + std::to_string(sys.StopSurface) + "\n";
    out += "Wavelengths:   " + std::to_string(sys.WavelengthCount) + "\n";
    out += std::string(sys.ObjectAtInfinity() ? "FocalLength:   " : "Magnification: ") + Num(sys.FocalLength[0]) + "\n";
    out += "BackFocus:     " + Num(sys.BackFocus[0]) + "\n";
    out += "BeamDiameter:  " + Num(sys.BeamDiameter) + "\n";
    out += "ImageDistance: " + Num(sys.ImageDistance) + "\n";
    if (!output.empty()) out += "wrote " + output + " (" + std::to_string(bytes) + " bytes)\n";
    if (args.Has("--report")) out += "\n" + ImportReportText(report);
    return out;
}

}  // namespace velm::cli
