// Reading the makers' AGF catalogues, and importing a .zmx file (the glass lookups,
// the indices at the file's wavelengths and the aperture fit with real rays).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "analysis/ZmxImport.h"
#include "model/AgfCatalogue.h"
#include "model/GlassLibrary.h"
#include "model/LensDataFile.h"
#include "model/ZmxWriter.h"

using namespace velm;

namespace {

const std::string kData = std::string(VELM_EXAMPLES_DIR) + "/../data";

void BM_ReadAgfCatalogue(benchmark::State& state) {
    const std::vector<uint8_t> bytes = ReadWholeFile(kData + "/OHARA.AGF");  // UTF-16, 425 glasses
    for (auto _ : state) benchmark::DoNotOptimize(ReadAgf(bytes, "OHARA.AGF"));
}
BENCHMARK(BM_ReadAgfCatalogue)->Unit(benchmark::kMillisecond);

void BM_ImportZmx(benchmark::State& state, const char* file) {
    const GlassLibrary& library = ShippedGlassLibrary(kData);
    const std::vector<uint8_t> bytes = ReadWholeFile(std::string(VELM_EXAMPLES_DIR) + "/zmx/" + file);
    auto sys = std::make_unique<TOptSystem>();
    const ZmxImportOptions options{kData, &library, {}};
    for (auto _ : state) ImportZmx(bytes, file, options, *sys);
}
BENCHMARK_CAPTURE(BM_ImportZmx, achromat, "AC254-100-A.zmx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportZmx, double_gauss, "US00583336-2-scaled.zmx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportZmx, triplet_without_diameters, "lens1.zmx")->Unit(benchmark::kMillisecond);

void BM_WriteZmx(benchmark::State& state) {
    auto sys = std::make_unique<TOptSystem>();
    LoadLensDataFile(std::string(VELM_EXAMPLES_DIR) + "/double-gauss.lns", *sys);
    for (auto _ : state) benchmark::DoNotOptimize(ZmxBytes(*sys));
}
BENCHMARK(BM_WriteZmx)->Unit(benchmark::kMicrosecond);

}  // namespace
