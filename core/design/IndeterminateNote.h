#pragma once
#include <string>
#include <vector>

#include "design/Solvers.h"
#include "model/OptSystem.h"

namespace velm {

// What follows "不定です。" in the design windows: the surfaces that left the solve
// without a unique answer and what the designer can do about them. `surfaces[c]` is the
// surface of column c of A (rows 0..m-1 used); `failedColumn` is the column the solver
// stopped at (-1: none). Surfaces whose column is all zero come first (a plane surface has
// no curvature step), with `zeroAdvice` (how the window cures them: "をFIXにする");
// otherwise the surface of the failed column, dependent on the others, with
// `dependentAdvice`. Either advice may be empty; the damped least-squares method is
// always suggested.
std::string SingularSurfacesNote(const DMatrix& A, int m, const std::vector<int>& surfaces, int failedColumn,
                                 const TOptSystem& sys, const std::string& zeroAdvice,
                                 const std::string& dependentAdvice);

}  // namespace velm
