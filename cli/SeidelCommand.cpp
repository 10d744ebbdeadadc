#include "Args.h"
#include "Commands.h"
#include "trace/ThirdOrder.h"

namespace velm::cli {

namespace {

const char* const kColumns[8] = {"I", "II", "III", "P", "V", "IIIP", "L", "T"};

// The eight coefficients of one row: mono columns 1..6, chroma columns 1..2.
std::vector<Real> Row(const ThirdOrderTables& t, int row) {
    std::vector<Real> v;
    for (int c = 1; c <= 6; ++c) v.push_back(t.Mono[row][c]);
    for (int c = 1; c <= 2; ++c) v.push_back(t.Chroma[row][c]);
    return v;
}

}  // namespace

std::string RunSeidel(const std::vector<std::string>& argv) {
    const Args args(argv, {}, {"--json"});
    TOptSystem& sys = LoadSystem(args.OneFile("seidel"));
    TParAxialRay displayRay;
    FullParaxialTrace(sys, displayRay);
    ThirdOrderTables tables;
    tables.Zero();
    ThirdOrderCoefficients(sys, tables);
    const int n = sys.GetSurfaceCount();
    const Real focal = tables.Mono[n + 1][7];

    if (args.Json()) {
        JsonWriter j;
        j.BeginObject();
        j.Field("focal", focal);
        j.Key("surfaces").BeginArray();
        for (int k = 1; k <= n; ++k) {
            j.BeginObject().IntField("surface", k);
            const auto v = Row(tables, k);
            for (int c = 0; c < 8; ++c) j.Field(kColumns[c], v[c]);
            j.EndObject();
        }
        j.EndArray();
        j.Key("total").BeginObject();
        const auto total = Row(tables, n + 1);
        for (int c = 0; c < 8; ++c) j.Field(kColumns[c], total[c]);
        j.EndObject();
        j.EndObject();
        return j.Text();
    }

    std::string out = "Third-order coefficients (normalised to f = " + Num(focal) + ")\n";
    std::vector<std::string> head = {"surface"};
    head.insert(head.end(), std::begin(kColumns), std::end(kColumns));
    out += Columns(head, 16);
    for (int k = 1; k <= n + 1; ++k) {
        std::vector<std::string> row = {k <= n ? std::to_string(k) : std::string("total")};
        for (Real v : Row(tables, k)) row.push_back(Num(v));
        out += Columns(row, 16);
    }
    return out;
}

}  // namespace velm::cli
