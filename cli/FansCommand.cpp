#include <memory>

#include "Args.h"
#include "Commands.h"
#include "analysis/LateralFans.h"

namespace velm::cli {

namespace {

// One row of 50 samples per field angle.
void WriteTable(JsonWriter& j, const char* key, const Real (*rows)[FanSampleCount + 1]) {
    j.Key(key).BeginArray();
    for (int n = 1; n <= FanAngleCount; ++n) WriteNumbers(j, &rows[n][1], FanSampleCount);
    j.EndArray();
}

}  // namespace

std::string RunFans(const std::vector<std::string>& argv) {
    const Args args(argv, {"--angle"}, {"--json"});
    const std::string file = args.OneFile("fans");
    const Real angle = FieldAngleOption(args, 0);
    TOptSystem& sys = LoadTracedSystem(file);

    auto fans = std::make_unique<TLateralFans>();
    ComputeMeridionalFans(sys, MergeSystem(), angle, *fans);
    ComputeSagittalFans(sys, MergeSystem(), angle, *fans);

    if (args.Json()) {
        JsonWriter j;
        j.BeginObject();
        j.Key("angles");
        WriteNumbers(j, &fans->Angles[1], FanAngleCount);
        j.Key("meridional").BeginObject();
        for (int i = 0; i <= sys.LastLine; ++i) WriteTable(j, LineLetters[i], fans->Meridional[i]);
        j.EndObject();
        WriteTable(j, "pupilY", fans->PupilY);
        WriteTable(j, "sagittal", fans->Sagittal[0]);
        WriteTable(j, "pupilZ", fans->PupilZ);
        j.EndObject();
        return j.Text();
    }

    std::string out;
    for (int n = FanAngleCount; n >= 1; --n) {
        out += "Field angle " + Num(fans->Angles[n]) + " degrees (image surface at BackFocus d = " +
               Num(sys.BackFocus[0]) + ")\n";
        std::vector<std::string> head = {"pupilY"};
        for (int i = 0; i <= sys.LastLine; ++i) head.push_back(std::string("meridional ") + LineLetters[i]);
        head.push_back("pupilZ");
        head.push_back("sagittal d");
        out += Columns(head, 18);
        for (int k = 1; k <= FanSampleCount; ++k) {
            std::vector<std::string> row = {Num(fans->PupilY[n][k])};
            for (int i = 0; i <= sys.LastLine; ++i) row.push_back(Num(fans->Meridional[i][n][k]));
            row.push_back(Num(fans->PupilZ[n][k]));
            row.push_back(Num(fans->Sagittal[0][n][k]));
            out += Columns(row, 18);
        }
        if (n > 1) out += "\n";
    }
    return out;
}

}  // namespace velm::cli
