#include "analysis/Fft.h"

#include <fftw3.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>

namespace velm {

void FftGrid::Free::operator()(std::complex<double>* p) const { fftw_free(p); }

FftGrid::FftGrid(int side) : side_(side) {
    const size_t count = static_cast<size_t>(side) * side;
    auto* p = static_cast<std::complex<double>*>(fftw_malloc(sizeof(std::complex<double>) * count));
    if (!p) throw std::bad_alloc();
    data_.reset(p);
    Clear();
}

void FftGrid::Clear() { std::fill(data_.get(), data_.get() + static_cast<size_t>(side_) * side_, 0.0); }

namespace {

// Planning is not thread-safe in FFTW; executing a finished plan on other arrays of the
// same alignment is. FFTW_ESTIMATE plans without running trial transforms, so planning
// never touches the caller's data.
fftw_plan PlanFor(int side) {
    static std::mutex lock;
    static std::map<int, fftw_plan> plans;
    std::lock_guard<std::mutex> guard(lock);
    auto it = plans.find(side);
    if (it != plans.end()) return it->second;
    FftGrid scratch(side);
    auto* data = reinterpret_cast<fftw_complex*>(scratch.Data());
    fftw_plan plan = fftw_plan_dft_2d(side, side, data, data, FFTW_BACKWARD, FFTW_ESTIMATE);
    if (!plan) throw std::bad_alloc();
    plans.emplace(side, plan);
    return plan;
}

}  // namespace

void InverseFft2D(FftGrid& grid) {
    auto* data = reinterpret_cast<fftw_complex*>(grid.Data());
    fftw_execute_dft(PlanFor(grid.Side()), data, data);
}

}  // namespace velm
