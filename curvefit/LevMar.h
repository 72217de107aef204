#pragma once
// Levenberg-Marquardt least squares for 2 to 4 parameters: fixed-size matrices, analytic Jacobians and no heap
// allocation inside the loop.
//
// Algorithm: Levenberg-Marquardt with Marquardt's diagonal scaling, D = the running maximum of diag(JtJ) as in
// J. J. More, "The Levenberg-Marquardt algorithm: implementation and theory" (Lecture Notes in Mathematics 630,
// 1978), and the gain-ratio update of the damping of H. B. Nielsen, "Damping parameter in Marquardt's method"
// (IMM-REP-1999-05, DTU, 1999), also in K. Madsen, H. B. Nielsen, O. Tingleff, "Methods for non-linear least
// squares problems" (DTU, 2004), algorithm 3.16. The degeneracy test takes the condition of the Jacobian,
// columns scaled by the parameters' natural sizes, from the singular values of its Givens-reduced triangle.
//
// Two sets of steps share the loop. The reference steps are the solver's original ones: the rows summed one point
// at a time, the damped system by a pivoting LDLt, every step judged by the sums of squares. The fast steps sum
// the rows of two points at a time, solve the system by eliminating 2x2 blocks without pivoting, and stop as soon as
// the optimum is reached to the digits the sum of squares has, which saves the last passes.
//
// Stop rules (tolerances below; A = JtJ, g = Jtr, D the running maximum of diag(A), lambda the damping, delta the
// step, pred = delta.(lambda D delta - g) its predicted decrease, SSE the sum of squares at the current point):
//   Both sets of steps, converged:
//     - max_j |g_j|/sqrt(A_jj SSE) <= kLmGradientTol, tested before each step (also ends an exact fit);
//     - |delta_j| <= kLmStepTol times parameter j's natural size, for every j;
//     - a step taken whose actual and predicted decrease are both <= kLmDecreaseTol SSE.
//   Both, failed: lambda beyond kLmLambdaMax without a step that lowers the sum (state 5), a step or a sum that is
//   not finite (5), maxIterations steps without converging (6). After converging: a column of J whose squares
//   underflow, or a scaled condition above kLmConditionLimit (19).
//   Fast steps only, converged: a nearly undamped step (lambda <= kLmLambdaStart) with pred <= kLmDecreaseTol SSE.
//     Near the optimum the sum is known only to its rounding, so comparing sums could only reject such a step on
//     rounding noise and raise the damping until the step vanishes. The step is taken where its sum (a pass for
//     the sum alone) is not above the current one, and the run ends either way.
//   The fast steps' condition is the Frobenius one of the summed A, an upper bound of the 2-norm condition that the
//   reference steps take from the Givens-reduced Jacobian.
//
// On data that determine no optimum (a step between two standards, flat noise) neither set of steps converges
// to anything: the parameters drift for hundreds of iterations, and whether a run ends at the iteration limit or
// at a stop test far beyond the condition limit hangs on the rounding of each step. The fast steps therefore
// settle only a clear outcome: converged within LevMarClearIterations(maxIterations) steps with a condition
// <= kLmClearCondition, a hundredth of the limit. Anything else, failures included, is decided by the reference
// steps from the same start, so a fit fails exactly where, and as, the reference steps make it fail; their
// iterations and evaluations are then added to the fast steps'.
//
// Every test is relative: the gradient to the residual and the Jacobian, each step to its parameter's natural
// size, a decrease to the sum of squares. No test compares against an absolute number, so data multiplied by any
// factor converge and fail in the same way (as far as the squares stay within the range of double).
//
// A model supplies, point by point, the residual and its gradient:
//
//   struct Model {
//       static constexpr int N = ...;
//       int Count() const;
//       void Point(int i, const Vec<N>& p, double& r, Vec<N>& grad) const;  // r = f(x_i; p) - y_i
//       Vec<N> Scales(const Vec<N>& p) const;  // natural size of each parameter (> 0), for the step and
//                                              // degeneracy tests
//   };
//
// A model may instead give its rows for a number type V that is double or Lanes (curvefit/Lanes.h), two points at
// once:
//
//       template <class V> void Rows(int i, const Vec<N>& p, V term, V& r, V (&grad)[N]) const;
//
// The fast steps then sum the rows of two points per instruction. Where each point needs a costly function (exp),
// the model gives it apart, and Rows gets its value as term: from the library for one point (the reference steps),
// and for the fast steps of a block of points at once:
//
//       double Term(int i, const Vec<N>& p) const;
//       void Terms(int first, int count, const Vec<N>& p, double* term) const;
//
// The solver computes the terms of a block of points before their rows, so that the rows find the sums they
// update in registers.

#include "curvefit/Lanes.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/SVD>

#include <algorithm>
#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kivo::cf {

template <int N> using Vec = Eigen::Matrix<double, N, 1>;
template <int N> using Mat = Eigen::Matrix<double, N, N>;

// Outcomes, as fit states: 4 converged, 5 divergent, 6 out of iterations, 19 degenerate.
enum : uint8_t { lmConverged = 4, lmDivergent = 5, lmMaxIterations = 6, lmDegenerate = 19 };
// Why the solver stopped (diagnostics only).
enum : uint8_t {
    lmStopGradient = 1,
    lmStopStep = 2,
    lmStopDecrease = 3,
    lmStopExact = 4,
    lmStopLambda = 5,
    lmStopPredicted = 6
};

// Which steps the solver takes.
enum class LevMarPath : uint8_t {
    fast, // the fast steps, with the reference steps deciding every outcome the fast steps do not settle clearly
    reference, // only the reference steps
};

struct LevMarOutcome {
    uint8_t status = lmDivergent;
    uint8_t stop = 0;
    int iterations = 0; // of both sets of steps where the reference steps decided
    int evaluations = 0;
    double sse = std::numeric_limits<double>::quiet_NaN();
    // The scaled condition: in the 2-norm where the reference steps decided, otherwise in the Frobenius norm, which
    // is at least the 2-norm one and at most N times it.
    double condition = std::numeric_limits<double>::quiet_NaN();
    bool reference = false; // the reference steps decided
};

// Converged: max_j |g_j|/sqrt(A_jj SSE), the cosine between a Jacobian column and the residual, is zero to
// working precision.
inline constexpr double kLmGradientTol = 1e-12;
// Converged: no parameter moves by more than this fraction of its natural size, well above rounding (1e-16).
inline constexpr double kLmStepTol = 1e-12;
// Converged: a decrease of the sum of squares of about 50 rounding units of it, predicted for a nearly undamped
// step (fast steps), or both predicted and actual for a step taken.
inline constexpr double kLmDecreaseTol = 1e-14;
// Start damping: close to Gauss-Newton, as D already carries the scale of each column.
inline constexpr double kLmLambdaStart = 1e-3;
// Stalled: with this much damping a step is far below the rounding of every parameter.
inline constexpr double kLmLambdaMax = 1e16;
// Degenerate: a scaled condition above this leaves fewer than half of the 16 digits for the parameters.
inline constexpr double kLmConditionLimit = 1e8;
// The fast steps settle a fit only with a condition this far below the limit, where the two sets of steps reach
// the same side of it with room to spare ...
inline constexpr double kLmClearCondition = kLmConditionLimit / 100;

// ... and only within this many iterations for a limit of maxIterations: the reference steps take a few more
// than the fast ones (at most about 25 on the seeded and degenerate sets), and must not run out of iterations
// where the fast steps converged.
constexpr int LevMarClearIterations(int maxIterations)
{
    return (maxIterations - 40) / 2;
}

namespace detail {

template <class Model>
concept LaneModel = requires(const Model& m, const Vec<Model::N>& p, Lanes& r, Lanes (&grad)[Model::N])
{
    m.Rows(0, p, Lanes {}, r, grad);
};

template <class Model>
concept TermModel = requires(const Model& m, const Vec<Model::N>& p)
{
    {
        m.Term(0, p)
        } -> std::same_as<double>;
    m.Terms(0, 1, p, static_cast<double*>(nullptr));
};

inline constexpr int kTermBlock = 16;

// The terms of the points first ... first + count - 1 of a lane model (zeros for a model without terms), one at a
// time, or all at once.
template <bool AllAtOnce, class Model>
void termsOf(const Model& m, const Vec<Model::N>& p, int first, int count, double* term)
{
    if constexpr (!TermModel<Model>) {
        std::fill(term, term + count, 0.0);
    } else if constexpr (AllAtOnce) {
        m.Terms(first, count, p, term);
    } else {
        for (int k = 0; k < count; ++k)
            term[k] = m.Term(first + k, p);
    }
}

// Calls visit(r, grad) for every point in order, one point at a time.
template <class Model, class Visit> void forEachRow(const Model& m, const Vec<Model::N>& p, Visit visit)
{
    constexpr int N = Model::N;
    const int n = m.Count();
    Vec<N> grad;
    double r;
    for (int first = 0; first < n; first += kTermBlock) {
        const int count = std::min(kTermBlock, n - first);
        if constexpr (LaneModel<Model>) {
            double term[kTermBlock];
            termsOf<false>(m, p, first, count, term);
            for (int k = 0; k < count; ++k) {
                double g[N];
                m.Rows(first + k, p, term[k], r, g);
                for (int j = 0; j < N; ++j)
                    grad[j] = g[j];
                visit(r, grad);
            }
        } else {
            for (int i = first; i < first + count; ++i) {
                m.Point(i, p, r, grad);
                visit(r, grad);
            }
        }
    }
}

// Adds one row (or two, in lanes) to the sums of JtJ (lower triangle by rank-1 updates), Jtr and the squares;
// only to the squares without the Jacobian, which the compiler then never computes. First sets the sums instead.
template <int N, bool Jacobian = true, bool First = false, class V, class Row>
[[gnu::always_inline]] inline void addRow(V r, const Row& J, V* a, V* gs, V& s)
{
    // The first row sets the sums.
    auto add = [](V& sum, V term) {
        if constexpr (First)
            sum = term;
        else
            sum += term;
    };
    add(s, r * r);
    if constexpr (!Jacobian)
        return;
    int t = 0;
#pragma GCC unroll 4
    for (int c = 0; c < N; ++c)
#pragma GCC unroll 4
        for (int k = c; k < N; ++k)
            add(a[t++], J[k] * J[c]);
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k)
        add(gs[k], J[k] * r);
}

// One pass of a lane model's rows into the sums: two points at a time, each lane summing its own points in order;
// the lanes are then added, and an odd last point after them, so results are reproducible.
template <class Model, int N, bool Jacobian = true>
void sumLanes(const Model& m, const Vec<N>& p, double* a, double* gs, double& s)
{
    constexpr int kTriangle = N * (N + 1) / 2;
    const int n = m.Count();
    if (n < 2) {
        forEachRow(m, p, [&](double r, const Vec<N>& J) { addRow<N, Jacobian>(r, J, a, gs, s); });
        return;
    }
    // The sums start from the first pair's terms rather than from zeros, which would take a string store.
    Lanes la[kTriangle], lg[N], ls;
    alignas(16) double term[kTermBlock];
    auto rowsAt = [&](int i, int k, Lanes& r, Lanes(&J)[N]) {
        m.Rows(i, p, TermModel<Model> ? LoadLanes<Lanes>(term + k) : Lanes {}, r, J);
    };
    for (int first = 0; first < n; first += kTermBlock) {
        const int count = std::min(kTermBlock, n - first);
        if constexpr (TermModel<Model>)
            termsOf<true>(m, p, first, count, term);
        int k = 0;
        if (first == 0) {
            Lanes r, J[N];
            rowsAt(0, 0, r, J);
            addRow<N, Jacobian, true>(r, J, la, lg, ls);
            k = 2;
        }
        for (; k + 2 <= count; k += 2) {
            Lanes r, J[N];
            rowsAt(first + k, k, r, J);
            addRow<N, Jacobian>(r, J, la, lg, ls);
        }
        if (k < count) { // only in the last block
            double r, J[N];
            m.Rows(first + k, p, TermModel<Model> ? term[k] : 0.0, r, J);
            addRow<N, Jacobian>(r, J, a, gs, s);
        }
    }
    s = (ls[0] + ls[1]) + s;
    if constexpr (!Jacobian)
        return;
    for (int t = 0; t < kTriangle; ++t)
        a[t] = (la[t][0] + la[t][1]) + a[t];
    for (int k = 0; k < N; ++k)
        gs[k] = (lg[k][0] + lg[k][1]) + gs[k];
}

// to[0 ... N - 1] = from[0 ... N - 1], two at a time: a vector load of values stored one by one stalls until the
// stores are done, one of values stored in pairs does not.
template <int N> [[gnu::always_inline]] inline void storeInPairs(const double* from, double* to)
{
#pragma GCC unroll 4
    for (int j = 0; j + 1 < N; j += 2) {
        const Lanes pair = {from[j], from[j + 1]};
        std::memcpy(to + j, &pair, sizeof pair);
    }
    if constexpr (N % 2 == 1)
        to[N - 1] = from[N - 1];
}

// Squares of residuals that underflow leave nothing to compare: such data lie outside what the solver can judge
// (its callers scale their data to about 1). Only a sum below the smallest normal number needs the residuals looked
// at again.
template <class Model> bool squaresUnderflow(const Model& m, const Vec<Model::N>& p, double sse)
{
    if (sse >= std::numeric_limits<double>::min() || !std::isfinite(sse))
        return false;
    bool residual = false;
    forEachRow(m, p, [&](double r, const Vec<Model::N>&) { residual = residual || r != 0; });
    return residual;
}

// One pass over the points for the sum of squares alone; false where it is not finite or underflows.
template <class Model> bool sumOfSquares(const Model& m, const Vec<Model::N>& p, double& sse)
{
    constexpr int N = Model::N;
    double s = 0;
    if constexpr (LaneModel<Model>)
        sumLanes<Model, N, false>(m, p, nullptr, nullptr, s);
    else
        forEachRow(m, p, [&](double r, const Vec<N>&) { s += r * r; });
    sse = s;
    return std::fabs(s) <= std::numeric_limits<double>::max() && !squaresUnderflow(m, p, s);
}

// One pass over the points: A = JtJ, g = Jtr and the sum of squares, each sum in a fixed order. With InLanes, a
// lane model's rows two at a time (the fast steps); otherwise one at a time, in the order and with the terms the
// reference steps have always taken.
template <bool InLanes, class Model, int N>
bool accumulate(const Model& m, const Vec<N>& p, Mat<N>& A, Vec<N>& g, double& sse)
{
    constexpr int kTriangle = N * (N + 1) / 2;
    double a[kTriangle] = {}, gs[N] = {}, s = 0;
    if constexpr (InLanes && LaneModel<Model>)
        sumLanes<Model, N>(m, p, a, gs, s);
    else
        forEachRow(m, p, [&](double r, const Vec<N>& J) { addRow<N>(r, J, a, gs, s); });
    // Each sum checked on its own: no chain of dependent operations.
    constexpr double kLargest = std::numeric_limits<double>::max();
    bool finite = std::fabs(s) <= kLargest;
    double full[N][N]; // full[c][k] = A(k, c)
    int t = 0;
#pragma GCC unroll 4
    for (int c = 0; c < N; ++c) {
#pragma GCC unroll 4
        for (int k = c; k < N; ++k) {
            finite &= std::fabs(a[t]) <= kLargest;
            full[c][k] = full[k][c] = a[t++];
        }
        finite &= std::fabs(gs[c]) <= kLargest;
    }
    // Stored in pairs: the solver reads A and g as whole vectors, which stores of single elements would stall.
#pragma GCC unroll 4
    for (int c = 0; c < N; ++c)
        storeInPairs<N>(full[c], A.data() + c * N);
    storeInPairs<N>(gs, g.data());
    sse = s;
    // Squares that overflow leave nothing to compare, nor do those that underflow.
    return finite && !squaresUnderflow(m, p, s);
}

// Factorises the symmetric positive definite M = L D Lt without pivoting and without square roots: L unit lower
// triangular (below its diagonal), inv = 1/D. False when a pivot is not positive, as on a matrix that is singular
// to working precision. One division per column, so the chain of dependent divisions stays short.
template <int N> bool ldlFactor(const Mat<N>& M, double (&L)[N][N], double (&inv)[N])
{
    double W[N][N]; // L times D, below the diagonal
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
        double d = M(j, j);
#pragma GCC unroll 4
        for (int k = 0; k < j; ++k)
            d -= W[j][k] * L[j][k];
        if (!(d > 0) || !(d < HUGE_VAL))
            return false;
        inv[j] = 1 / d;
#pragma GCC unroll 4
        for (int i = j + 1; i < N; ++i) {
            double v = M(i, j);
#pragma GCC unroll 4
            for (int k = 0; k < j; ++k)
                v -= L[i][k] * W[j][k];
            W[i][j] = v;
            L[i][j] = v * inv[j];
        }
    }
    return true;
}

// Whether a pivot of a symmetric positive definite elimination is usable: positive and finite.
inline bool usablePivot(double d)
{
    return d > 0 && d < HUGE_VAL;
}

// The power of two that brings the positive normal number d to [1, 4) when applied twice: 2^-floor(e/2) for
// d = m 2^e. Multiplying by it is exact. 0 for anything else.
inline double halfUnitScale(double d)
{
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    const int biased = int(bits >> 52);
    if (biased == 0 || biased >= 0x7ff) // zero, subnormal, negative, infinite or NaN
        return 0;
    const int e = biased - 1023;
    const int half = e >= 0 ? e / 2 : -((1 - e) / 2);
    return std::bit_cast<double>(uint64_t(1023 - half) << 52);
}

// Whether |d| lies in [2^-100, 2^100] (or, with zero allowed, is 0).
inline bool moderate(double d, bool zeroAllowed)
{
    const int biased = int((std::bit_cast<uint64_t>(d) >> 52) & 0x7ff);
    return (biased >= 1023 - 100 && biased <= 1023 + 100) || (zeroAllowed && d == 0);
}

// Solves the symmetric positive definite m y = b by eliminating 2x2 blocks, m = [P Q; Qt R], all by adjugates:
// with W = adj(P) Q, the Schur complement S = R - Qt P^-1 Q is T/det P for T = det(P) R - Qt W, so
//   y2 = S^-1 (b2 - Qt P^-1 b1) = adj(T) (det(P) b2 - Qt adj(P) b1) / det T,   y1 = (adj(P) b1 - W y2) / det P.
// The same elimination as an LDLt without pivoting, with two divisions that do not wait for each other, so its
// chain of dependent operations is about a third as long. The products reach the sixth power of the entries.
// False where a pivot is not positive (m singular to working precision).
template <int N>
[[gnu::always_inline]] inline bool eliminateBlocks(const double (&m)[N][N], const double (&b)[N], double (&y)[N])
{
    const double p00 = m[0][0], p01 = m[1][0], p11 = m[1][1];
    const double detP = p00 * p11 - p01 * p01;
    if (!usablePivot(p00) || !usablePivot(detP))
        return false;
    const double invP = 1 / detP;
    const double v0 = p11 * b[0] - p01 * b[1], v1 = p00 * b[1] - p01 * b[0]; // adj(P) b1
    if constexpr (N == 2) {
        y[0] = v0 * invP;
        y[1] = v1 * invP;
    } else if constexpr (N == 3) {
        const double q0 = m[2][0], q1 = m[2][1];
        const double w0 = p11 * q0 - p01 * q1, w1 = p00 * q1 - p01 * q0;
        const double t = detP * m[2][2] - (q0 * w0 + q1 * w1);
        if (!usablePivot(t))
            return false;
        y[2] = (detP * b[2] - (q0 * v0 + q1 * v1)) / t;
        y[0] = (v0 - w0 * y[2]) * invP;
        y[1] = (v1 - w1 * y[2]) * invP;
    } else {
        const double q00 = m[2][0], q10 = m[2][1], q01 = m[3][0], q11 = m[3][1];
        const double w00 = p11 * q00 - p01 * q10, w10 = p00 * q10 - p01 * q00;
        const double w01 = p11 * q01 - p01 * q11, w11 = p00 * q11 - p01 * q01;
        const double t00 = detP * m[2][2] - (q00 * w00 + q10 * w10);
        const double t01 = detP * m[3][2] - (q00 * w01 + q10 * w11);
        const double t11 = detP * m[3][3] - (q01 * w01 + q11 * w11);
        const double detT = t00 * t11 - t01 * t01;
        if (!usablePivot(t00) || !usablePivot(detT))
            return false;
        const double invT = 1 / detT;
        const double z0 = detP * b[2] - (q00 * v0 + q10 * v1), z1 = detP * b[3] - (q01 * v0 + q11 * v1);
        y[2] = (t11 * z0 - t01 * z1) * invT;
        y[3] = (t00 * z1 - t01 * z0) * invT;
        y[0] = (v0 - (w00 * y[2] + w01 * y[3])) * invP;
        y[1] = (v1 - (w10 * y[2] + w11 * y[3])) * invP;
    }
    return true;
}

// Solves (A + diag(damping)) x = -g, the damped normal equations of the fast steps, by eliminateBlocks. Where the
// diagonal or b lie outside [2^-100, 2^100], M is first scaled symmetrically by powers of two to a diagonal in [1, 4),
// so that the products of the elimination stay far from overflow and underflow whatever the scale of the columns.
// Scaling by powers of two is exact and the elimination scales with it, so both ways give the same bits wherever
// neither leaves the range of double. False where a pivot is not positive or x is not finite.
template <int N> bool blockSolve(const Mat<N>& A, const double (&damping)[N], const Vec<N>& g, Vec<N>& x)
{
    static_assert(N >= 2 && N <= 4);
    // Element by element throughout: whole-vector loads of values just stored one by one stall.
    double m[N][N], b[N], y[N];
    bool inRange = true;
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
#pragma GCC unroll 4
        for (int i = j + 1; i < N; ++i)
            m[i][j] = A(i, j);
        m[j][j] = A(j, j) + damping[j];
        b[j] = -g[j];
        inRange &= moderate(m[j][j], false) & moderate(b[j], true);
    }
    if (inRange) {
        if (!eliminateBlocks<N>(m, b, y))
            return false;
    } else {
        double sc[N];
        bool scalable = true;
#pragma GCC unroll 4
        for (int j = 0; j < N; ++j) {
            sc[j] = halfUnitScale(m[j][j]);
            scalable &= sc[j] != 0;
        }
        if (!scalable)
            return false;
#pragma GCC unroll 4
        for (int j = 0; j < N; ++j) {
#pragma GCC unroll 4
            for (int i = j; i < N; ++i)
                m[i][j] *= sc[i] * sc[j];
            b[j] *= sc[j];
        }
        if (!eliminateBlocks<N>(m, b, y))
            return false;
#pragma GCC unroll 4
        for (int j = 0; j < N; ++j)
            y[j] *= sc[j];
    }
    bool finite = true;
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j)
        finite &= std::fabs(y[j]) <= std::numeric_limits<double>::max();
    storeInPairs<N>(y, x.data());
    return finite;
}

// The condition of J S in the Frobenius norm, sqrt(trace(B) trace(B^-1)) for B = S JtJ S, from the summed JtJ:
// no pass over the data. It bounds the condition in the 2-norm from above and exceeds it at most N times. The
// squaring of the condition costs accuracy only where it approaches 1/sqrt(eps), far beyond what the fast steps
// settle. HUGE_VAL where B is singular to working precision or not finite.
template <int N> double frobeniusCondition(const Mat<N>& A, const Vec<N>& scale)
{
    const Mat<N> B = scale.asDiagonal() * A * scale.asDiagonal();
    double L[N][N], inv[N];
    if (!ldlFactor<N>(B, L, inv))
        return HUGE_VAL;
    // B^-1 = L^-t D^-1 L^-1: its trace sums the squared rows of X = L^-1, each divided by its pivot.
    double X[N][N], traceInverse = 0;
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
        double row = 1;
#pragma GCC unroll 4
        for (int k = 0; k < j; ++k) {
            double v = -L[j][k];
#pragma GCC unroll 4
            for (int m = k + 1; m < j; ++m)
                v -= L[j][m] * X[m][k];
            X[j][k] = v;
            row += v * v;
        }
        traceInverse += row * inv[j];
    }
    const double c = std::sqrt(B.trace() * traceInverse);
    return c < HUGE_VAL ? c : HUGE_VAL;
}

// Whether max_j |g_j|/sqrt(A_jj SSE) <= kLmGradientTol, by squares: no square root, no division.
template <int N> bool gradientVanishes(const Mat<N>& A, const Vec<N>& g, double sse)
{
    bool vanishes = true;
    for (int j = 0; j < N; ++j)
        vanishes &= g[j] * g[j] <= (kLmGradientTol * kLmGradientTol) * (A(j, j) * sse);
    return vanishes;
}

template <int N> double scaledGradient(const Mat<N>& A, const Vec<N>& g, double sse)
{
    double worst = 0;
    for (int j = 0; j < N; ++j) {
        if (g[j] == 0)
            continue;
        const double denom = std::sqrt(A(j, j) * sse);
        worst = std::max(worst, denom > 0 ? std::fabs(g[j]) / denom : HUGE_VAL);
    }
    return worst;
}

// The condition of the Jacobian at p in the 2-norm, each column scaled by its parameter's natural size. Givens
// rotations reduce the rows into a fixed triangle, so nothing is squared and nothing allocated.
template <class Model> double givensCondition(const Model& m, const Vec<Model::N>& p)
{
    constexpr int N = Model::N;
    const Vec<N> scale = m.Scales(p);
    Mat<N> R = Mat<N>::Zero();
    forEachRow(m, p, [&](double, const Vec<N>& J) {
        Vec<N> row = J.cwiseProduct(scale);
        for (int k = 0; k < N; ++k) {
            if (row[k] == 0)
                continue;
            double h = std::sqrt(R(k, k) * R(k, k) + row[k] * row[k]);
            if (!(h > 0) || !std::isfinite(h))
                h = std::hypot(R(k, k), row[k]); // only where the squares leave the range of double
            const double c = R(k, k) / h, s = row[k] / h;
            for (int j = k; j < N; ++j) {
                const double t1 = R(k, j), t2 = row[j];
                R(k, j) = c * t1 + s * t2;
                row[j] = -s * t1 + c * t2;
            }
        }
    });
    if (!R.allFinite())
        return HUGE_VAL;
    Eigen::JacobiSVD<Mat<N>> svd(R);
    const auto sv = svd.singularValues();
    const double smax = sv.maxCoeff(), smin = sv.minCoeff();
    if (!(smax > 0))
        return HUGE_VAL;
    return smin > 0 ? smax / smin : HUGE_VAL;
}

// Whether the gradient test ends the run at the current point. A perfect fit has a zero gradient as well and ends
// here; no test asks for a sum of exactly 0, which squares of tiny residuals reach by underflow long before the fit
// is exact.
template <bool Fast, int N> bool gradientConverged(const Mat<N>& A, const Vec<N>& g, double sse)
{
    if constexpr (Fast)
        return gradientVanishes<N>(A, g, sse);
    else
        return scaledGradient<N>(A, g, sse) <= kLmGradientTol;
}

// Raises D to the running maximum of diag(A) and solves the damped system (A + lambda diag(Dsafe)) delta = -g.
// False where the system has no usable solution: for the fast steps one they cannot factorise without pivoting
// (singular to working precision, no clear case), for the reference steps one that is not finite.
template <bool Fast, int N>
bool dampedStep(const Mat<N>& A, const Vec<N>& g, double lambda, Vec<N>& D, Vec<N>& Dsafe, Vec<N>& delta)
{
    // Element by element: whole-vector copies of these small vectors stall on stores not yet done.
    double damping[N];
    for (int j = 0; j < N; ++j) {
        D[j] = std::max(D[j], A(j, j));
        // A column that is still zero: its row of the system is zero, any damping will do.
        Dsafe[j] = D[j] > 0 ? D[j] : 1;
        damping[j] = lambda * Dsafe[j];
    }
    if constexpr (Fast) {
        return blockSolve<N>(A, damping, g, delta);
    } else {
        Mat<N> M = A;
        for (int j = 0; j < N; ++j)
            M(j, j) += damping[j];
        delta = M.ldlt().solve(-g);
        return delta.allFinite();
    }
}

// Judges a converged run at p: not finite, a column that carries nothing, or the scaled condition against the
// limit. A run of the fast steps sets clear when its condition settles the outcome.
template <bool Fast, class Model>
void judgeConverged(
    const Model& m, const Vec<Model::N>& p, const Mat<Model::N>& A, double sse, LevMarOutcome& out, bool& clear)
{
    out.sse = sse;
    if (!p.allFinite() || !std::isfinite(sse)) {
        out.status = lmDivergent;
        return;
    }
    // A column whose squares underflow carries nothing the solver could use: its parameter stayed where it was.
    if (!(A.diagonal().array() >= std::numeric_limits<double>::min()).all()) {
        out.status = lmDegenerate;
        return;
    }
    if constexpr (Fast) {
        out.condition = frobeniusCondition<Model::N>(A, m.Scales(p));
        clear = out.condition <= kLmClearCondition;
    } else {
        out.condition = givensCondition(m, p);
    }
    out.status = out.condition > kLmConditionLimit || std::isnan(out.condition) ? lmDegenerate : lmConverged;
}

// One run of the fast (Fast) or the reference steps from p, within maxIterations. A run of the fast steps sets
// clear when its outcome is settled: converged, with a condition below kLmClearCondition.
template <bool Fast, class Model>
LevMarOutcome runSteps(const Model& m, Vec<Model::N>& p, int maxIterations, bool& clear)
{
    constexpr int N = Model::N;
    LevMarOutcome out;
    out.reference = !Fast;
    clear = false;
    Mat<N> A, Anew;
    Vec<N> g, gnew;
    double sse = 0, sseNew = 0;
    out.evaluations = 1;
    if (!p.allFinite() || !accumulate<Fast>(m, p, A, g, sse)) {
        out.status = lmDivergent;
        return out;
    }
    Vec<N> D = A.diagonal();
    double lambda = kLmLambdaStart, nu = 2;
    bool converged = false;
    while (!converged) {
        if (gradientConverged<Fast, N>(A, g, sse)) {
            out.stop = sse == 0 ? lmStopExact : lmStopGradient;
            converged = true;
            break;
        }
        if (out.iterations >= maxIterations) {
            out.status = lmMaxIterations;
            out.sse = sse;
            return out;
        }
        ++out.iterations;
        Vec<N> Dsafe, delta;
        if (!dampedStep<Fast, N>(A, g, lambda, D, Dsafe, delta)) {
            out.status = lmDivergent;
            out.sse = sse;
            return out;
        }
        const Vec<N> scale = m.Scales(p);
        if ((delta.cwiseAbs().array() <= kLmStepTol * scale.array()).all()) {
            out.stop = lmStopStep;
            converged = true;
            break;
        }
        const Vec<N> pNew = p + delta;
        const double predicted = delta.dot(lambda * Dsafe.cwiseProduct(delta) - g);
        if constexpr (Fast) {
            if (lambda <= kLmLambdaStart && predicted <= kLmDecreaseTol * sse) {
                // A nearly undamped step that promises no more than the rounding of the sum: at the optimum. The
                // step is taken where the sum confirms it, to the digits the sum has; the judgement that follows
                // takes JtJ from the point before, which differs from the step's by far less than it could tell.
                ++out.evaluations;
                if (pNew.allFinite() && sumOfSquares(m, pNew, sseNew) && sseNew <= sse) {
                    p = pNew;
                    sse = sseNew;
                }
                out.stop = lmStopPredicted;
                converged = true;
                break;
            }
        }
        ++out.evaluations;
        // The fast steps divide by the predicted decrease before the pass, off the pass's chain of dependent
        // operations.
        const double toRho = Fast && predicted > 0 ? 1 / predicted : 0;
        const bool finite = pNew.allFinite() && accumulate<Fast>(m, pNew, Anew, gnew, sseNew);
        double rho = -1;
        if (finite && predicted > 0)
            rho = Fast ? (sse - sseNew) * toRho : (sse - sseNew) / predicted;
        if (rho > 0) {
            const bool tinyDecrease = (sse - sseNew) <= kLmDecreaseTol * sse && predicted <= kLmDecreaseTol * sse;
            p = pNew;
            A = Anew;
            g = gnew;
            sse = sseNew;
            const double t = 2 * rho - 1;
            lambda *= std::max(1.0 / 3.0, 1 - t * t * t);
            nu = 2;
            if (tinyDecrease) {
                out.stop = lmStopDecrease;
                converged = true;
            }
        } else {
            lambda *= nu;
            nu *= 2;
            if (lambda > kLmLambdaMax) {
                // Stalled: no step lowers the sum, yet the gradient test above was not met. No looser test
                // makes this point a solution.
                out.stop = lmStopLambda;
                out.status = lmDivergent;
                out.sse = sse;
                return out;
            }
        }
    }
    judgeConverged<Fast>(m, p, A, sse, out, clear);
    return out;
}

} // namespace detail

// Minimises the sum of squared residuals from the start p; p holds the solution, or the last accepted point of a
// failed fit, on return.
template <class Model>
LevMarOutcome LevMarSolve(const Model& m, Vec<Model::N>& p, int maxIterations, LevMarPath path = LevMarPath::fast)
{
    bool clear = false;
    const int fastIterations = LevMarClearIterations(maxIterations);
    if (path == LevMarPath::reference || fastIterations < 1)
        return detail::runSteps<false>(m, p, maxIterations, clear);
    const Vec<Model::N> start = p;
    const LevMarOutcome fast = detail::runSteps<true>(m, p, fastIterations, clear);
    if (clear)
        return fast;
    p = start;
    LevMarOutcome out = detail::runSteps<false>(m, p, maxIterations, clear);
    out.iterations += fast.iterations;
    out.evaluations += fast.evaluations;
    return out;
}

} // namespace kivo::cf
