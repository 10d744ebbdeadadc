#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velm {

// Dense double matrix, row-major, indices from 0. The least-squares windows fill one
// per solve (up to 5080 equations by 128 variables), so it lives on the heap.
class DMatrix {
public:
    DMatrix() = default;
    DMatrix(int rows, int cols) : rows_(rows), cols_(cols), data_(static_cast<size_t>(rows) * cols, 0.0) {}
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    double& operator()(int r, int c) { return data_[static_cast<size_t>(r) * cols_ + c]; }
    double operator()(int r, int c) const { return data_[static_cast<size_t>(r) * cols_ + c]; }

private:
    int rows_ = 0;
    int cols_ = 0;
    std::vector<double> data_;
};

// Message shown when a solve has no unique answer (a zero pivot, a zero or dependent column).
extern const char* const IndeterminateMessage;  // "不定です。"

// What the caller adds after IndeterminateMessage: told the column (0-based) at which the
// solve found no unique answer, or -1 when the shape of the problem was at fault.
using IndeterminateNote = std::function<std::string(int column)>;

// Least-squares solution x (n values) of A x ~ b + D, where A is m x n (the first m rows
// and n columns of `A` are used) and D is the damping term added to every wanted change.
// Returns no value after showing IndeterminateMessage once (followed by the note, if
// given) when the problem is singular: the caller then applies nothing.

// Normal equations A^T A x = A^T (b + D), Gauss-Jordan elimination with partial pivoting;
// among equal pivot candidates the last row wins.
std::optional<std::vector<double>> SolveNormalEquations(const DMatrix& A, const std::vector<double>& b, double D,
                                                        int m, int n);
std::optional<std::vector<double>> SolveNormalEquations(const DMatrix& A, const std::vector<double>& b, double D,
                                                        int m, int n, const IndeterminateNote& note);

// Modified Gram-Schmidt QR and back substitution.
std::optional<std::vector<double>> SolveQR(const DMatrix& A, const std::vector<double>& b, double D, int m, int n);
std::optional<std::vector<double>> SolveQR(const DMatrix& A, const std::vector<double>& b, double D, int m, int n,
                                           const IndeterminateNote& note);

// Q (m x n) with orthonormal columns spanning the columns of A, by modified Gram-Schmidt.
// Returns no value (without a message) when a column is zero or numerically dependent on
// the columns before it.
std::optional<DMatrix> Orthonormalize(const DMatrix& A, int m, int n);

struct QRFactors {
    DMatrix Q;  // m x n
    DMatrix R;  // n x n, upper triangular
};
// A = Q R. No value (without a message) for a zero or dependent column.
std::optional<QRFactors> QRDecompose(const DMatrix& A, int m, int n);

}  // namespace velm
