/*
 * Solves damped least-squares problems A x ≈ b + D on the leading m × n block of a row-major
 * DMatrix, either through the normal equations with Gauss-Jordan elimination or through a modified
 * Gram-Schmidt QR factorization and back substitution. Every path first copies the block
 * column-major (Columns) so each column is contiguous, and the QR solver, Orthonormalize and
 * QRDecompose share OrthonormalizeColumns. The two solvers report a singular or ill-shaped problem
 * through Indeterminate, which shows one message with the caller's note and yields no value.
 * Orthonormalize and QRDecompose return no value without a message.
 */
#include "design/Solvers.h"

#include <cfloat>
#include <cmath>

#include "platform/Messages.h"

namespace velm {

const char* const IndeterminateMessage = "不定です。";

namespace {

// Smallest squared column length or pivot magnitude accepted; the tests are written as !(x >=
// limit) so that a NaN fails them too.
constexpr double kPivotLimit = 1e-200;
// A column whose remainder after removing the earlier directions is this small against
// its own length carries no new direction: dividing by it would only amplify rounding.
constexpr double kDependentRatio = 64 * DBL_EPSILON;

// Zero or negative sizes fail, as does a block reaching past A or a b with fewer than m entries.
bool ShapeFits(const DMatrix& A, const std::vector<double>& b, int m, int n) {
    return m > 0 && n > 0 && m <= A.Rows() && n <= A.Cols() && m <= static_cast<int>(b.size());
}

// Column-major copy of the first m x n block of A: column i at [i * m, (i + 1) * m).
std::vector<double> Columns(const DMatrix& A, int m, int n) {
    std::vector<double> c(static_cast<size_t>(m) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) c[static_cast<size_t>(i) * m + j] = A(j, i);
    return c;
}

// Modified Gram-Schmidt on a column-major block, in place. False for a zero or
// numerically dependent column, whose index goes to `failed`.
bool OrthonormalizeColumns(std::vector<double>& q, int m, int n, int* failed = nullptr) {
    // The original squared lengths are kept so each column's remainder is judged against its own
    // size, not an absolute one.
    std::vector<double> length2(n);
    for (int i = 0; i < n; ++i) {
        double s = 0;
        const double* col = &q[static_cast<size_t>(i) * m];
        for (int j = 0; j < m; ++j) s += col[j] * col[j];
        length2[i] = s;
    }
    for (int i = 0; i < n; ++i) {
        double* qi = &q[static_cast<size_t>(i) * m];
        double s = 0;
        for (int j = 0; j < m; ++j) s += qi[j] * qi[j];
        // Example: kDependentRatio is about 1.4e-14, so a column of length 1 is rejected once what
        // is left of it after the earlier directions is about 1.4e-14 long or shorter (squared,
        // about 2e-28).
        if (!(s >= kPivotLimit) || s <= length2[i] * kDependentRatio * kDependentRatio) {
            if (failed) *failed = i;
            return false;
        }
        const double scale = 1 / std::sqrt(s);
        for (int j = 0; j < m; ++j) qi[j] *= scale;
        // Modified form: as soon as column i is normalized, its component is removed from every
        // later column, so later columns are projected against already-reduced columns rather than
        // against the originals.
        for (int l = i + 1; l < n; ++l) {
            double* ql = &q[static_cast<size_t>(l) * m];
            double t = 0;
            for (int k = 0; k < m; ++k) t += ql[k] * qi[k];
            for (int k = 0; k < m; ++k) ql[k] -= t * qi[k];
        }
    }
    return true;
}

DMatrix FromColumns(const std::vector<double>& q, int m, int n) {
    DMatrix Q(m, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) Q(j, i) = q[static_cast<size_t>(i) * m + j];
    return Q;
}

// The message is shown once, with the note's text for the column (or -1) appended, or nothing
// appended when no note was given.
std::optional<std::vector<double>> Indeterminate(const IndeterminateNote& note, int column) {
    ShowMessage(std::string(IndeterminateMessage) + (note ? note(column) : std::string()));
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<double>> SolveNormalEquations(const DMatrix& A, const std::vector<double>& b, double D,
                                                        int m, int n) {
    // Passes an empty IndeterminateNote, so a failure shows the message alone.
    return SolveNormalEquations(A, b, D, m, n, IndeterminateNote());
}

std::optional<std::vector<double>> SolveNormalEquations(const DMatrix& A, const std::vector<double>& b, double D,
                                                        int m, int n, const IndeterminateNote& note) {
    if (!ShapeFits(A, b, m, n)) return Indeterminate(note, -1);
    const std::vector<double> a = Columns(A, m, n);
    auto col = [&](int i) { return &a[static_cast<size_t>(i) * m]; };

    // Augmented matrix n x (n + 1): the normal matrix and the projected wanted changes.
    const int w = n + 1;
    // Row-major n × (n + 1): columns 0..n-1 hold A^T A and column n holds A^T (b + D).
    std::vector<double> aug(static_cast<size_t>(n) * w);
    auto at = [&](int r, int c) -> double& { return aug[static_cast<size_t>(r) * w + c]; };
    for (int i = 0; i < n; ++i) {
        const double* ai = col(i);
        // A^T A is symmetric, so only j >= i is summed and mirrored.
        for (int j = i; j < n; ++j) {
            const double* aj = col(j);
            double s = 0;
            for (int k = 0; k < m; ++k) s += ai[k] * aj[k];
            at(i, j) = s;
            at(j, i) = s;
        }
        double g = 0;
        // D is added to each wanted change before projecting: b = {1, 2}, D = 0.5 and column {1,
        // 1} give 1.5 + 2.5 = 4.
        for (int k = 0; k < m; ++k) g += (b[k] + D) * ai[k];
        at(i, n) = g;
    }

    for (int p = 0; p < n; ++p) {
        double max = 0;
        int piv = p;
        for (int r = p; r < n; ++r) {
            // With >= the last row of largest magnitude wins; since max starts at 0, an all-zero
            // column still picks a row, which the limit test below rejects.
            if (std::fabs(at(r, p)) >= max) {
                max = std::fabs(at(r, p));
                piv = r;
            }
        }
        if (!(max >= kPivotLimit)) return Indeterminate(note, p);
        if (piv != p)
            for (int c = p; c < w; ++c) std::swap(at(p, c), at(piv, c));
        const double pivot = at(p, p);
        // The pivot row is scaled and column p is cleared from every other row, above and below,
        // so after the last step column n holds x with no back substitution; entries in columns up
        // to p are never read again and are left as they are.
        for (int c = p + 1; c < w; ++c) at(p, c) /= pivot;
        for (int l = 0; l < n; ++l) {
            if (l == p) continue;
            const double f = at(l, p);
            for (int c = p + 1; c < w; ++c) at(l, c) -= f * at(p, c);
        }
    }

    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = at(i, n);
    return x;
}

std::optional<DMatrix> Orthonormalize(const DMatrix& A, int m, int n) {
    // Unlike the solvers, no message is shown here.
    if (m <= 0 || n <= 0 || m > A.Rows() || n > A.Cols()) return std::nullopt;
    std::vector<double> q = Columns(A, m, n);
    if (!OrthonormalizeColumns(q, m, n)) return std::nullopt;
    return FromColumns(q, m, n);
}

namespace {

// Q (column-major) and R (row-major n x n) of the first m x n block of A.
bool Decompose(const DMatrix& A, int m, int n, std::vector<double>& q, std::vector<double>& r,
               int* failed = nullptr) {
    // The original columns are kept because R is built from them against the finished Q.
    const std::vector<double> a = Columns(A, m, n);
    q = a;
    if (!OrthonormalizeColumns(q, m, n, failed)) return false;
    r.assign(static_cast<size_t>(n) * n, 0.0);
    auto R = [&](int i, int j) -> double& { return r[static_cast<size_t>(i) * n + j]; };
    auto Q = [&](int row, int c) { return q[static_cast<size_t>(c) * m + row]; };
    for (int i = 0; i < n; ++i) {
        const double* ai = &a[static_cast<size_t>(i) * m];
        for (int j = 0; j < i; ++j) {
            double s = 0;
            for (int k = 0; k < m; ++k) s += ai[k] * Q(k, j);
            // Above the diagonal, R(j, i) is the original column i projected on q_j.
            R(j, i) = s;
        }
        double s = 0;
        for (int j = 0; j < m; ++j) {
            double proj = 0;
            for (int k = 0; k < i; ++k) proj += R(k, i) * Q(j, k);
            const double e = ai[j] - proj;
            s += e * e;
        }
        // The diagonal is the length of what remains of column i after those projections, so it is
        // never negative and A = Q R holds.
        R(i, i) = std::sqrt(s);
    }
    return true;
}

}  // namespace

std::optional<QRFactors> QRDecompose(const DMatrix& A, int m, int n) {
    if (m <= 0 || n <= 0 || m > A.Rows() || n > A.Cols()) return std::nullopt;
    std::vector<double> q, r;
    if (!Decompose(A, m, n, q, r)) return std::nullopt;
    // Entries below the diagonal keep the zeros from r.assign.
    QRFactors f{FromColumns(q, m, n), DMatrix(n, n)};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) f.R(i, j) = r[static_cast<size_t>(i) * n + j];
    return f;
}

std::optional<std::vector<double>> SolveQR(const DMatrix& A, const std::vector<double>& b, double D, int m, int n) {
    return SolveQR(A, b, D, m, n, IndeterminateNote());
}

std::optional<std::vector<double>> SolveQR(const DMatrix& A, const std::vector<double>& b, double D, int m, int n,
                                           const IndeterminateNote& note) {
    if (!ShapeFits(A, b, m, n)) return Indeterminate(note, -1);
    std::vector<double> q, r;
    int failed = -1;
    // failed carries the rejected column from OrthonormalizeColumns into the note.
    if (!Decompose(A, m, n, q, r, &failed)) return Indeterminate(note, failed);
    auto R = [&](int i, int j) { return r[static_cast<size_t>(i) * n + j]; };

    // y = Q^T (b + D); with orthonormal columns the least-squares problem reduces to R x = y.
    std::vector<double> y(n);
    for (int i = 0; i < n; ++i) {
        const double* qi = &q[static_cast<size_t>(i) * m];
        double s = 0;
        for (int j = 0; j < m; ++j) s += (b[j] + D) * qi[j];
        y[i] = s;
    }
    std::vector<double> x(n);
    // Back substitution from the last row up: for n = 2, x1 = y1 / R11, then x0 = (y0 - R01 x1) /
    // R00.
    for (int i = n - 1; i >= 0; --i) {
        double v = y[i];
        for (int j = n - 1; j > i; --j) v -= R(i, j) * x[j];
        // R(i, i) is recomputed from the original columns, so it is tested again here.
        if (!(std::fabs(R(i, i)) >= kPivotLimit)) return Indeterminate(note, i);
        x[i] = v / R(i, i);
    }
    return x;
}

}  // namespace velm
