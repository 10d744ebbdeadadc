#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace duomir {

// `duomir --batch R1 R2 d f BFL h1 h2 h3 u2 u3 [K1 K2]`: the values that
// follow "--batch". Writes the conic report, then the series report for K1 K2
// (or, without them, for the 西条 results as the window's boxes would hold
// them). Everything is computed before anything is written. Returns the exit
// status: 0, 1 for a bad value, 2 for a wrong argument count.
int RunBatch(const std::vector<std::string>& values, std::ostream& out, std::ostream& err);

}  // namespace duomir
