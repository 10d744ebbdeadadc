#include "design/IndeterminateNote.h"

namespace velm {

namespace {

std::string SurfaceList(const std::vector<int>& list) {
    std::string text = "面";
    for (size_t i = 0; i < list.size(); ++i) text += (i ? ", " : "") + std::to_string(list[i]);
    return text;
}

}  // namespace

std::string SingularSurfacesNote(const DMatrix& A, int m, const std::vector<int>& surfaces, int failedColumn,
                                 const TOptSystem& sys, const std::string& zeroAdvice,
                                 const std::string& dependentAdvice) {
    std::vector<int> plane, still;
    for (size_t c = 0; c < surfaces.size() && static_cast<int>(c) < A.Cols(); ++c) {
        bool zero = true;
        for (int k = 0; k < m && k < A.Rows() && zero; ++k) zero = A(k, static_cast<int>(c)) == 0;
        if (!zero) continue;
        const int s = surfaces[c];
        (s >= 1 && s <= sys.GetSurfaceCount() && sys.Surface(s).Curvature == 0 ? plane : still).push_back(s);
    }
    std::string note;
    if (!plane.empty()) note += SurfaceList(plane) + "は平面(曲率0)なので曲率の増分が0になり、変化がありません。";
    if (!still.empty()) note += SurfaceList(still) + "は曲率の増分で何も変わりません。";
    const size_t named = plane.size() + still.size();
    std::string advice = zeroAdvice;
    if (named == 0) {
        if (failedColumn < 0 || failedColumn >= static_cast<int>(surfaces.size())) return note;
        note += SurfaceList({surfaces[failedColumn]}) + "の変化が他の面の変化と独立ではありません。";
        advice = dependentAdvice;
    }
    if (!advice.empty()) note += (named > 1 ? "これらの面" : "この面") + advice + "か、";
    return note + "減衰最小二乗法を選んで下さい。";
}

}  // namespace velm
