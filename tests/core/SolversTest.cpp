/*
 * Checks the two least-squares solvers, normal equations and QR, which share one signature:
 * matrix, right side, damping value, and the row and column counts of the leading block to use,
 * returning an empty optional on failure. Each test runs both solvers through the paired tables
 * and compares them with closed-form answers: exact square systems, a fitted line, block sizing,
 * pivot ties, dependent columns, damping and the QR factors themselves. A MessageLog held during a
 * test captures every message sent to the sink, so a test can require exactly one message on
 * failure and none otherwise.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "design/Solvers.h"
#include "platform/Messages.h"

using namespace velm;

namespace {

// Collects the information messages of one test.
struct MessageLog {
    std::vector<std::string> texts;
    MessageLog() {
        // The lambda captures this, so the destructor sets the sink back to nullptr before the log
        // is gone.
        SetMessageSink([this](const std::string& t) { texts.push_back(t); });
    }
    ~MessageLog() { SetMessageSink(nullptr); }
};

// Sizes come from the row count and the first row's length; rows must be non-empty and all the
// same length.
DMatrix Make(const std::vector<std::vector<double>>& rows) {
    DMatrix a(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
    for (int r = 0; r < a.Rows(); ++r)
        for (int c = 0; c < a.Cols(); ++c) a(r, c) = rows[r][c];
    return a;
}

using Solver = std::optional<std::vector<double>> (*)(const DMatrix&, const std::vector<double>&, double, int, int);
// Indexed together with kSolverNames by s in 0..1.
const Solver kSolvers[] = {&SolveNormalEquations, &SolveQR};
const char* const kSolverNames[] = {"normal equations", "QR"};

TEST(Solvers, RegularSquareSystemsAreSolvedExactly) {
    struct Case {
        std::vector<std::vector<double>> a;
        std::vector<double> x;
    };
    const Case cases[] = {
        {{{2}}, {3.5}},
        {{{4, 1}, {2, 3}}, {1, -2}},
        // A zero in the corner: the elimination must pivot.
        {{{0, 2, 1}, {1, 1, 1}, {3, 0, -1}}, {0.5, -1.25, 2}},
        {{{1, 2, 3, 4}, {2, 1, 0, -1}, {0, 3, 1, 1}, {5, 0, 2, 1}}, {1e-3, -7, 0.25, 12}},
    };
    MessageLog log;
    for (const Case& c : cases) {
        const DMatrix a = Make(c.a);
        const int n = a.Rows();
        // b is built as A x, so the exact solution is known in advance.
        std::vector<double> b(n, 0.0);
        for (int r = 0; r < n; ++r)
            for (int k = 0; k < n; ++k) b[r] += a(r, k) * c.x[k];
        // The tolerance grows with the largest |x|, never below 1: the last case has 12, giving
        // 1.2e-10.
        double scale = 1;
        for (double v : c.x) scale = std::max(scale, std::fabs(v));
        for (int s = 0; s < 2; ++s) {
            const auto x = kSolvers[s](a, b, 0.0, n, n);
            ASSERT_TRUE(x.has_value()) << kSolverNames[s] << " n=" << n;
            ASSERT_EQ(static_cast<int>(x->size()), n);
            for (int k = 0; k < n; ++k)
                EXPECT_NEAR((*x)[k], c.x[k], 1e-11 * scale) << kSolverNames[s] << " n=" << n;
        }
    }
    // Regular systems must produce no message.
    EXPECT_TRUE(log.texts.empty());
}

TEST(Solvers, OverdeterminedFitMatchesTheLeastSquaresLine) {
    // Straight line y = c0 + c1 t through scattered points: closed-form least squares.
    const std::vector<double> t = {0, 1, 2, 3, 4, 5.5};
    const std::vector<double> y = {1.0, 3.1, 1.9, 5.2, 4.4, 7.9};
    const int m = static_cast<int>(t.size());
    DMatrix a(m, 2);
    double st = 0, sy = 0, stt = 0, sty = 0;
    for (int k = 0; k < m; ++k) {
        a(k, 0) = 1;
        a(k, 1) = t[k];
        st += t[k];
        sy += y[k];
        stt += t[k] * t[k];
        sty += t[k] * y[k];
    }
    // Closed-form least squares: slope = (m Σty − Σt Σy) / (m Σtt − (Σt)²), intercept = (Σy −
    // slope Σt) / m.
    const double slope = (m * sty - st * sy) / (m * stt - st * st);
    const double intercept = (sy - slope * st) / m;
    for (int s = 0; s < 2; ++s) {
        const auto x = kSolvers[s](a, y, 0.0, m, 2);
        ASSERT_TRUE(x.has_value()) << kSolverNames[s];
        EXPECT_NEAR((*x)[0], intercept, 1e-12) << kSolverNames[s];
        EXPECT_NEAR((*x)[1], slope, 1e-12) << kSolverNames[s];
    }
}

TEST(Solvers, OnlyTheLeadingBlockIsUsed) {
    // Callers keep fixed-size storage and pass the counts of the current problem.
    DMatrix a(5, 4);
    a(0, 0) = 2;
    a(1, 1) = 4;
    // These 99s and the 77s in b lie outside the 2 x 2 block; any use of them would change the
    // answer from 1/2 and 2/4.
    a(0, 3) = a(4, 0) = a(3, 3) = 99;  // outside the 2 x 2 block
    const std::vector<double> b = {1, 2, 77, 77, 77};
    for (int s = 0; s < 2; ++s) {
        const auto x = kSolvers[s](a, b, 0.0, 2, 2);
        ASSERT_TRUE(x.has_value());
        EXPECT_DOUBLE_EQ((*x)[0], 0.5);
        EXPECT_DOUBLE_EQ((*x)[1], 0.5);
    }
}

TEST(Solvers, EqualPivotCandidatesChooseTheLastRow) {
    // A^T A = [[1, 1], [1, 1 + e^2]]: column 1 has two candidates of magnitude 1. Taking
    // the lower row as pivot rounds differently from taking the upper one.
    const double e = std::ldexp(1.0, -15);
    const DMatrix a = Make({{1, 1}, {0, e}});
    const std::vector<double> b = {1.0, 0.001};
    // volatile keeps each intermediate stored as a double, so the expected values are rounded step
    // by step rather than held at higher precision.
    volatile double g1 = b[0], g2 = b[0] + e * b[1], n22 = 1 + e * e;
    // Lower row as pivot: rows swapped, then eliminated.
    volatile double lastX2 = (g1 - g2) / (1 - n22);
    volatile double lastX1 = g2 - n22 * lastX2;
    // Upper row as pivot.
    volatile double firstX2 = (g2 - g1) / (n22 - 1);
    volatile double firstX1 = g1 - firstX2;
    // If both pivot choices rounded alike, the exact comparison below would prove nothing.
    ASSERT_NE(static_cast<double>(lastX1), static_cast<double>(firstX1)) << "the case must tell the rows apart";

    const auto x = SolveNormalEquations(a, b, 0.0, 2, 2);
    ASSERT_TRUE(x.has_value());
    // Exact equality: on a tie in magnitude the solver must pivot on the lower row.
    EXPECT_EQ((*x)[0], lastX1);
    EXPECT_EQ((*x)[1], lastX2);
}

TEST(Solvers, ZeroOrDependentColumnEndsWithOneMessageAndNoData) {
    const DMatrix zeroColumn = Make({{1, 0, 2}, {3, 0, 1}, {0, 0, 5}, {2, 0, 2}});
    const DMatrix dependent = Make({{1, 2, 3}, {2, 4, 1}, {3, 6, 0}, {4, 8, 2}});  // column 2 = 2 x column 1
    // b has four entries, but only the leading a->Rows() of them are read, so three-row matrices
    // work too.
    const DMatrix tiny = Make({{1, 1e-120}, {2, 0}, {3, 0}});                      // squared length 1e-240
    const std::vector<double> b = {1, 2, 3, 4};
    for (const DMatrix* a : {&zeroColumn, &dependent, &tiny}) {
        for (int s = 0; s < 2; ++s) {
            MessageLog log;
            const auto x = kSolvers[s](*a, b, 0.0, a->Rows(), a->Cols());
            EXPECT_FALSE(x.has_value()) << kSolverNames[s];
            ASSERT_EQ(log.texts.size(), 1u) << kSolverNames[s];
            // Every failing case sends this one exact text, once per solve.
            EXPECT_EQ(log.texts[0], "不定です。");
        }
    }
    // The factorisation itself reports the dependence without a message.
    MessageLog log;
    // The factorisations signal dependence only through an empty optional; the message comes from
    // the solvers.
    EXPECT_FALSE(Orthonormalize(zeroColumn, 4, 3).has_value());
    EXPECT_FALSE(QRDecompose(dependent, 4, 3).has_value());
    EXPECT_TRUE(log.texts.empty());
}

TEST(Solvers, DampingShiftsEveryWantedChange) {
    const DMatrix a = Make({{1, 2}, {0, 1}, {3, -1}, {2, 2}});
    const std::vector<double> b = {0.5, -1, 2, 0.25};
    const double d = 0.75;
    std::vector<double> shifted = b;
    // Damping d adds d to every component of b, so the damped solve must equal a plain solve on b
    // + d.
    for (double& v : shifted) v += d;
    for (int s = 0; s < 2; ++s) {
        const auto damped = kSolvers[s](a, b, d, 4, 2);
        const auto plain = kSolvers[s](a, shifted, 0.0, 4, 2);
        const auto undamped = kSolvers[s](a, b, 0.0, 4, 2);
        ASSERT_TRUE(damped && plain && undamped);
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR((*damped)[k], (*plain)[k], 1e-14) << kSolverNames[s];
            // Each component must also move by more than 1e-3, so the damping is not silently
            // ignored.
            EXPECT_GT(std::fabs((*damped)[k] - (*undamped)[k]), 1e-3) << kSolverNames[s];
        }
    }
    // Square case: x = A^-1 (b + D).
    const DMatrix sq = Make({{2, 0}, {0, 4}});
    for (int s = 0; s < 2; ++s) {
        // ((1 + 1) / 2, (2 + 1) / 4) = (1, 0.75).
        const auto x = kSolvers[s](sq, {1, 2}, 1.0, 2, 2);
        ASSERT_TRUE(x.has_value());
        EXPECT_DOUBLE_EQ((*x)[0], 1.0);
        EXPECT_DOUBLE_EQ((*x)[1], 0.75);
    }
}

TEST(Solvers, QRFactorsReproduceTheMatrix) {
    const DMatrix a = Make({{1, 2, 0}, {0, 1, 1}, {3, -1, 2}, {2, 2, 1}, {1, 0, -4}});
    const auto f = QRDecompose(a, 5, 3);
    ASSERT_TRUE(f.has_value());
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double qq = 0;
            // Q^T Q must be the 3 x 3 identity, and R must be exactly zero below its diagonal.
            for (int k = 0; k < 5; ++k) qq += f->Q(k, i) * f->Q(k, j);
            EXPECT_NEAR(qq, i == j ? 1.0 : 0.0, 1e-14);
            if (j < i) {
                EXPECT_EQ(f->R(i, j), 0.0);
            }
        }
    }
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c) {
            double v = 0;
            // The product Q R must reproduce every entry of the 5 x 3 matrix within 1e-13.
            for (int k = 0; k < 3; ++k) v += f->Q(r, k) * f->R(k, c);
            EXPECT_NEAR(v, a(r, c), 1e-13);
        }
}

}  // namespace
