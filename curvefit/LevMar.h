#pragma once
// Levenberg-Marquardt least squares for 2 to 4 parameters: fixed-size matrices, analytic Jacobians and no heap
// allocation inside the loop.
//
// Algorithm: Levenberg-Marquardt with Marquardt's diagonal scaling, D = the running maximum of diag(JtJ) as in
// J. J. More, "The Levenberg-Marquardt algorithm: implementation and theory" (Lecture Notes in Mathematics 630,
// 1978), and the gain-ratio update of the damping of H. B. Nielsen, "Damping parameter in Marquardt's method"
// (IMM-REP-1999-05, DTU, 1999), also in K. Madsen, H. B. Nielsen, O. Tingleff, "Methods for non-linear least
// squares problems" (DTU, 2004), algorithm 3.16. The degeneracy test takes the condition of the Jacobian,
// columns scaled by the parameters' natural sizes, from the singular values of its Givens-reduced triangle, which
// one-sided Jacobi rotations (Hestenes) give to nearly full relative precision.
//
// Near the optimum the sum of squares is known only to the rounding of the fitted values, so a nearly undamped
// step whose predicted decrease is below that rounding cannot be judged by comparing sums: the solver takes it and
// stops, instead of rejecting it on rounding noise and raising the damping until the step vanishes.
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
// A model whose points each need a library call (exp, pow) may split Point in two instead:
//
//       double Term(int i, const Vec<N>& p) const;  // the call
//       void Row(int i, const Vec<N>& p, double term, double& r, Vec<N>& grad) const;  // the rest
//
// The solver then computes the terms of a block of points before their rows, so that the sums it keeps in
// registers never have to be saved around a call.

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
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

struct LevMarOutcome {
    uint8_t status = lmDivergent;
    uint8_t stop = 0;
    int iterations = 0;
    int evaluations = 0;
    double sse = std::numeric_limits<double>::quiet_NaN();
    double condition = std::numeric_limits<double>::quiet_NaN();
};

// How the solver takes its steps. The defaults are the fast path. With both off it takes, bit for bit, the steps
// of the solver before the fast path, which the tests keep as the reference whose optimum the fast path must reach.
struct LevMarSteps {
    bool cholesky = true; // the damped system by Cholesky, by the pivoting LDLT only where that fails
    bool stopOnPredicted = true; // stop at a nearly undamped step that promises less than the rounding of the sum
};

// Converged: max_j |g_j|/sqrt(A_jj SSE), the cosine between a Jacobian column and the residual, is zero to
// working precision.
inline constexpr double kLmGradientTol = 1e-12;
// Converged: no parameter moves by more than this fraction of its natural size, well above rounding (1e-16).
inline constexpr double kLmStepTol = 1e-12;
// Converged: a decrease of the sum of squares of about 50 rounding units of it, predicted for a nearly undamped
// step, or both predicted and actual for a step taken.
inline constexpr double kLmDecreaseTol = 1e-14;
// Start damping: close to Gauss-Newton, as D already carries the scale of each column.
inline constexpr double kLmLambdaStart = 1e-3;
// Stalled: with this much damping a step is far below the rounding of every parameter.
inline constexpr double kLmLambdaMax = 1e16;
// Degenerate: a scaled condition above this leaves fewer than half of the 16 digits for the parameters.
inline constexpr double kLmConditionLimit = 1e8;

namespace detail {

template <class Model>
concept SplitModel = requires(const Model& m, const Vec<Model::N>& p, double& r, Vec<Model::N>& grad)
{
    {
        m.Term(0, p)
        } -> std::convertible_to<double>;
    m.Row(0, p, 0.0, r, grad);
};

// Calls visit(r, grad) for every point in order. A split model's terms are computed a block at a time before the
// block's rows, so that what visit keeps in registers is never saved around a library call.
template <class Model, class Visit> void forEachRow(const Model& m, const Vec<Model::N>& p, Visit visit)
{
    constexpr int N = Model::N, kBlock = 16;
    const int n = m.Count();
    Vec<N> grad;
    double r;
    for (int first = 0; first < n; first += kBlock) {
        const int count = std::min(kBlock, n - first);
        if constexpr (SplitModel<Model>) {
            double term[kBlock];
            for (int k = 0; k < count; ++k)
                term[k] = m.Term(first + k, p);
            for (int k = 0; k < count; ++k) {
                m.Row(first + k, p, term[k], r, grad);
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

// One pass over the points: A = JtJ, g = Jtr and the sum of squares. Each sum runs over the points in order, so
// results are reproducible.
template <class Model, int N> bool accumulate(const Model& m, const Vec<N>& p, Mat<N>& A, Vec<N>& g, double& sse)
{
    constexpr int kTriangle = N * (N + 1) / 2;
    double a[kTriangle] = {}, gs[N] = {}, s = 0;
    bool residual = false;
    forEachRow(m, p, [&](double r, const Vec<N>& J) {
        residual = residual || r != 0;
        // Lower triangle by rank-1 updates.
        int t = 0;
#pragma GCC unroll 4
        for (int c = 0; c < N; ++c)
#pragma GCC unroll 4
            for (int k = c; k < N; ++k)
                a[t++] += J[k] * J[c];
#pragma GCC unroll 4
        for (int k = 0; k < N; ++k)
            gs[k] += J[k] * r;
        s += r * r;
    });
    // Finite sums times zero add up to zero; an infinite or NaN sum makes the total NaN.
    double nonFinite = s * 0;
    int t = 0;
    for (int c = 0; c < N; ++c) {
        for (int k = c; k < N; ++k) {
            nonFinite += a[t] * 0;
            A(k, c) = A(c, k) = a[t++];
        }
        nonFinite += gs[c] * 0;
        g[c] = gs[c];
    }
    sse = s;
    // Squares that overflow, or residuals whose squares underflow, leave nothing to compare: such data lie
    // outside what the solver can judge (its callers scale their data to about 1).
    if (residual && !(sse >= std::numeric_limits<double>::min()))
        return false;
    return nonFinite == 0;
}

// Solves M x = b for the damped normal equations by a Cholesky factorisation without pivoting, which M, positive
// definite, allows; false when a pivot is not positive or the solution not finite, as on a singular system.
template <int N> bool choleskySolve(const Mat<N>& M, const Vec<N>& b, Vec<N>& x)
{
    double L[N][N];
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
        double d = M(j, j);
#pragma GCC unroll 4
        for (int k = 0; k < j; ++k)
            d -= L[j][k] * L[j][k];
        if (!(d > 0))
            return false;
        L[j][j] = std::sqrt(d);
#pragma GCC unroll 4
        for (int i = j + 1; i < N; ++i) {
            double v = M(i, j);
#pragma GCC unroll 4
            for (int k = 0; k < j; ++k)
                v -= L[i][k] * L[j][k];
            L[i][j] = v / L[j][j];
        }
    }
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) {
        double v = b[i];
#pragma GCC unroll 4
        for (int k = 0; k < i; ++k)
            v -= L[i][k] * x[k];
        x[i] = v / L[i][i];
    }
#pragma GCC unroll 4
    for (int i = N - 1; i >= 0; --i) {
        double v = x[i];
#pragma GCC unroll 4
        for (int k = i + 1; k < N; ++k)
            v -= L[k][i] * x[k];
        x[i] = v / L[i][i];
    }
    return x.allFinite();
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

// The ratio of the largest to the smallest singular value of R, by one-sided Jacobi rotations of its columns
// (Hestenes): they orthogonalise the columns, whose norms are then the singular values, each to nearly full
// relative precision however small. HUGE_VAL for a singular or non-finite R.
template <int N> double conditionOf(Mat<N> R)
{
    if (!R.allFinite())
        return HUGE_VAL;
    const double largest = R.cwiseAbs().maxCoeff();
    if (!(largest > 0))
        return HUGE_VAL;
    R /= largest; // entries at most 1: no square overflows
    constexpr double eps = std::numeric_limits<double>::epsilon();
    for (int sweep = 0; sweep < 60; ++sweep) {
        bool rotated = false;
        for (int j = 0; j < N - 1; ++j)
            for (int k = j + 1; k < N; ++k) {
                const double alpha = R.col(j).squaredNorm(), beta = R.col(k).squaredNorm();
                const double gamma = R.col(j).dot(R.col(k));
                if (!(std::fabs(gamma) > eps * std::sqrt(alpha * beta)))
                    continue;
                rotated = true;
                const double zeta = (beta - alpha) / (2 * gamma);
                const double root = std::fabs(zeta) < 1e150 ? std::sqrt(1 + zeta * zeta) : std::fabs(zeta);
                const double t = (zeta >= 0 ? 1 : -1) / (std::fabs(zeta) + root);
                const double c = 1 / std::sqrt(1 + t * t), s = c * t;
                for (int i = 0; i < N; ++i) {
                    const double a = R(i, j), b = R(i, k);
                    R(i, j) = c * a - s * b;
                    R(i, k) = s * a + c * b;
                }
            }
        if (!rotated)
            break;
    }
    double smax = 0, smin = HUGE_VAL;
    for (int j = 0; j < N; ++j) {
        const double sv = R.col(j).norm();
        smax = std::max(smax, sv);
        smin = std::min(smin, sv);
    }
    return smin > 0 ? smax / smin : HUGE_VAL;
}

// The last pass, at the solution p: the sum of squares and the diagonal of JtJ (each summed as the solver's passes
// sum them), and the condition of the Jacobian with each column scaled by its parameter's natural size. Givens
// rotations reduce the rows into a fixed triangle, so nothing is squared and nothing allocated.
template <int N> struct FinalPass {
    double sse = 0;
    Vec<N> diagonal = Vec<N>::Zero();
    double condition = HUGE_VAL;
};

template <class Model> FinalPass<Model::N> finalPass(const Model& m, const Vec<Model::N>& p)
{
    constexpr int N = Model::N;
    FinalPass<N> out;
    const Vec<N> scale = m.Scales(p);
    double R[N][N] = {}; // upper triangle
    double sse = 0, diagonal[N] = {};
    forEachRow(m, p, [&](double r, const Vec<N>& J) {
        sse += r * r;
        double row[N];
#pragma GCC unroll 4
        for (int k = 0; k < N; ++k) {
            diagonal[k] += J[k] * J[k];
            row[k] = J[k] * scale[k];
        }
#pragma GCC unroll 4
        for (int k = 0; k < N; ++k) {
            if (row[k] == 0)
                continue;
            double h = std::sqrt(R[k][k] * R[k][k] + row[k] * row[k]);
            if (!(h > 0) || !std::isfinite(h))
                h = std::hypot(R[k][k], row[k]); // only where the squares leave the range of double
            const double c = R[k][k] / h, s = row[k] / h;
#pragma GCC unroll 4
            for (int j = k; j < N; ++j) {
                const double t1 = R[k][j], t2 = row[j];
                R[k][j] = c * t1 + s * t2;
                row[j] = -s * t1 + c * t2;
            }
        }
    });
    out.sse = sse;
    Mat<N> triangle = Mat<N>::Zero();
    for (int k = 0; k < N; ++k) {
        out.diagonal[k] = diagonal[k];
        for (int j = k; j < N; ++j)
            triangle(k, j) = R[k][j];
    }
    out.condition = conditionOf<N>(triangle);
    return out;
}

} // namespace detail

// Minimises the sum of squared residuals from the start p; p holds the solution, or the last accepted point of a
// failed fit, on return.
template <class Model>
LevMarOutcome LevMarSolve(const Model& m, Vec<Model::N>& p, int maxIterations, LevMarSteps steps = {})
{
    constexpr int N = Model::N;
    LevMarOutcome out;
    Mat<N> A, Anew;
    Vec<N> g, gnew;
    double sse = 0, sseNew = 0;
    out.evaluations = 1;
    if (!p.allFinite() || !detail::accumulate(m, p, A, g, sse)) {
        out.status = lmDivergent;
        return out;
    }
    Vec<N> D = A.diagonal();
    double lambda = kLmLambdaStart, nu = 2;
    bool converged = false;
    while (!converged) {
        // A perfect fit has a zero gradient as well and ends here; no test asks for a sum of exactly 0, which
        // squares of tiny residuals reach by underflow long before the fit is exact.
        const double sg = detail::scaledGradient<N>(A, g, sse);
        if (sg <= kLmGradientTol) {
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
        D = D.cwiseMax(A.diagonal());
        Vec<N> Dsafe = D;
        for (int j = 0; j < N; ++j)
            if (!(Dsafe[j] > 0))
                Dsafe[j] = 1; // a column that is still zero: its row of the system is zero, any damping will do
        Mat<N> M = A;
        M.diagonal() += lambda * Dsafe;
        Vec<N> delta;
        // A system that is singular to working precision goes to the pivoting factorisation.
        if (!steps.cholesky || !detail::choleskySolve<N>(M, -g, delta))
            delta = M.ldlt().solve(-g);
        if (!delta.allFinite()) {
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
        if (steps.stopOnPredicted && lambda <= kLmLambdaStart && predicted <= kLmDecreaseTol * sse) {
            // A nearly undamped step that promises no more than the rounding of the sum: at the optimum.
            p = pNew;
            out.stop = lmStopPredicted;
            converged = true;
            break;
        }
        ++out.evaluations;
        const bool finite = pNew.allFinite() && detail::accumulate(m, pNew, Anew, gnew, sseNew);
        const double rho = finite && predicted > 0 ? (sse - sseNew) / predicted : -1;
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
    out.sse = sse;
    if (!p.allFinite()) {
        out.status = lmDivergent;
        return out;
    }
    const detail::FinalPass<N> last = detail::finalPass(m, p);
    out.sse = last.sse;
    if (!std::isfinite(last.sse)) {
        out.status = lmDivergent;
        return out;
    }
    // A column whose squares underflow carries nothing the solver could use: its parameter stayed where it was.
    if (!(last.diagonal.array() >= std::numeric_limits<double>::min()).all()) {
        out.status = lmDegenerate;
        return out;
    }
    out.condition = last.condition;
    out.status = out.condition > kLmConditionLimit || std::isnan(out.condition) ? lmDegenerate : lmConverged;
    return out;
}

} // namespace kivo::cf
