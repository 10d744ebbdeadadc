// velm-cli glass: the glass as the glass window copies it, the glass list, and
// the one-line failures.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "model/GlassCatalogue.h"

using namespace velm;
namespace fs = std::filesystem;

namespace {

struct Output {
    int status = -1;
    std::string out, err;
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Output RunCli(const std::string& args) {
    const fs::path dir = fs::temp_directory_path();
    // Unique per process: CTest runs the tests of this file side by side.
    const std::string tag = std::to_string(getpid());
    const fs::path out = dir / ("velm_glass_cli_out_" + tag), err = dir / ("velm_glass_cli_err_" + tag);
    const std::string cmd = std::string("'") + VELM_CLI_PATH + "' " + args + " >'" + out.string() + "' 2>'" +
                            err.string() + "' </dev/null";
    const int raw = std::system(cmd.c_str());
    Output r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    fs::remove(out);
    fs::remove(err);
    return r;
}

TOpticalMedium Expected(const char* catalogue, const char* glass) {
    TGlassCatalogue cat;
    cat.Load(VELM_DATA_DIR, *FindGlassCatalogue(catalogue));
    TOpticalMedium m;
    EXPECT_TRUE(CopyGlass(catalogue, cat.Table, cat.FindGlass(glass), m));
    return m;
}

long double JsonNumberAfter(const std::string& json, const std::string& key) {
    const std::regex re("\"" + key + "\":(-?[0-9.eE+-]+)");
    std::smatch m;
    if (!std::regex_search(json, m, re)) throw std::runtime_error("no " + key + " in " + json);
    return std::strtold(m[1].str().c_str(), nullptr);
}

}  // namespace

TEST(GlassCommand, GlassOfEachCatalogueInLineIndexOrder) {
    const std::pair<const char*, const char*> glasses[] = {
        {"HOYA", "BSC7"}, {"Ohara", "S-LAH66"}, {"schott", "N-SF6"},
        {"sumita", "K-SFLD6"}, {"OldSchott", "F2"}, {"HIKARI", "J-SK16"}};
    const char* const letters[] = {"d", "C", "F", "g", "e", "h", "i", "r", "s", "t"};
    for (auto [catalogue, glass] : glasses) {
        const TOpticalMedium want = Expected(catalogue, glass);
        const Output r = RunCli(std::string("glass ") + catalogue + " " + glass + " --dir '" VELM_DATA_DIR "' --json");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find(std::string("{\"GlassName\":\"") + glass + "\""), std::string::npos) << r.out;
        EXPECT_EQ(JsonNumberAfter(r.out, "AbbeNumber"), want.AbbeNumber);
        // "Index" holds d, C, F, g, e, h, i, r, s, t in that order.
        size_t at = r.out.find("\"Index\":{");
        ASSERT_NE(at, std::string::npos);
        for (int line = 0; line < 10; ++line) {
            const size_t next = r.out.find(std::string("\"") + letters[line] + "\":", at);
            ASSERT_NE(next, std::string::npos) << letters[line];
            at = next;
            EXPECT_EQ(JsonNumberAfter(r.out.substr(at), letters[line]), want.Index[line]) << catalogue << " " << line;
        }
    }
}

TEST(GlassCommand, ReadableTextAndTheCataloguesBesideTheProgram) {
    // The build puts the catalogues beside velm-cli, where it looks without --dir.
    const Output r = RunCli("glass sumita K-SFLD6");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("GlassName:  K-SFLD6\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("AbbeNumber: 25.4\n"), std::string::npos) << r.out;
    // Computed from the dispersion formula and cut to five decimals (the file lists 1.781476).
    EXPECT_NE(r.out.find("ns:         1.78148\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ni:         1\n"), std::string::npos) << r.out;  // empty i cell
}

TEST(GlassCommand, ListsTheGlassNames) {
    const Output r = RunCli("glass HOYA");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<std::string> names;
    for (std::string l; std::getline(in, l);) names.push_back(l);
    ASSERT_EQ(names.size(), 407u);
    EXPECT_EQ(names.front(), "FC5");
    EXPECT_EQ(names.back(), "ZNC7");

    const Output j = RunCli("glass schott --json");
    ASSERT_EQ(j.status, 0) << j.err;
    EXPECT_EQ(j.out.rfind("{\"Catalogue\":\"schott\",\"Glasses\":[\"F2\",", 0), 0u) << j.out.substr(0, 80);
}

TEST(GlassCommand, UnknownGlassOrCatalogueIsOneLine) {
    for (const char* args : {"glass HOYA NOSUCHGLASS", "glass hoya BSC7", "glass Nikon", "glass",
                             "glass HOYA BSC7 --dir /nonexistent/dir"}) {
        const Output r = RunCli(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.out, "") << args;
        ASSERT_FALSE(r.err.empty()) << args;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << args << ": " << r.err;
    }
    EXPECT_NE(RunCli("glass HOYA NOSUCHGLASS").err.find("unknown glass 'NOSUCHGLASS'"), std::string::npos);
    EXPECT_NE(RunCli("glass Nikon").err.find("unknown catalogue 'Nikon'"), std::string::npos);
}
