#pragma once
// Levenberg-Marquardt least squares for 2 to 4 parameters: fixed-size matrices, analytic Jacobians and no heap
// allocation inside the loop. A model supplies, point by point, the residual and its gradient:
//
//   struct Model {
//       static constexpr int N = ...;
//       int Count() const;
//       void Point(int i, const Vec<N>& p, double& r, Vec<N>& grad) const;  // r = f(x_i; p) - y_i
//       Vec<N> Scales(const Vec<N>& p) const;  // natural size of each parameter, for the degeneracy test
//   };

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/SVD>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kivo::cf {

template <int N> using Vec = Eigen::Matrix<double, N, 1>;
template <int N> using Mat = Eigen::Matrix<double, N, N>;

// Outcomes, as fit states: 4 converged, 5 divergent, 6 out of iterations, 19 degenerate.
enum : uint8_t { lmConverged = 4, lmDivergent = 5, lmMaxIterations = 6, lmDegenerate = 19 };
// Why the solver stopped (diagnostics only).
enum : uint8_t { lmStopGradient = 1, lmStopStep = 2, lmStopDecrease = 3, lmStopExact = 4, lmStopLambda = 5 };

struct LevMarOutcome {
    uint8_t status = lmDivergent;
    uint8_t stop = 0;
    int iterations = 0;
    int evaluations = 0;
    double sse = std::numeric_limits<double>::quiet_NaN();
    double condition = std::numeric_limits<double>::quiet_NaN();
};

inline constexpr double kLmConditionLimit = 1e8;

namespace detail {

template <class Model, int N> bool accumulate(const Model& m, const Vec<N>& p, Mat<N>& A, Vec<N>& g, double& sse)
{
    A.setZero();
    g.setZero();
    sse = 0;
    const int n = m.Count();
    Vec<N> J;
    double r;
    for (int i = 0; i < n; ++i) {
        m.Point(i, p, r, J);
        // Lower triangle by rank-1 updates; fixed order, so results are reproducible.
        for (int c = 0; c < N; ++c)
            for (int k = c; k < N; ++k)
                A(k, c) += J[k] * J[c];
        g += J * r;
        sse += r * r;
    }
    for (int c = 0; c < N; ++c)
        for (int k = c + 1; k < N; ++k)
            A(c, k) = A(k, c);
    return std::isfinite(sse) && A.allFinite() && g.allFinite();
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

} // namespace detail

// The condition of the Jacobian at p, each column scaled by its parameter's natural size. Givens rotations
// reduce the rows into a fixed triangle, so nothing is squared and nothing allocated.
template <class Model> double LevMarCondition(const Model& m, const Vec<Model::N>& p)
{
    constexpr int N = Model::N;
    const Vec<N> scale = m.Scales(p);
    Mat<N> R = Mat<N>::Zero();
    Vec<N> row;
    double r;
    for (int i = 0; i < m.Count(); ++i) {
        m.Point(i, p, r, row);
        row = row.cwiseProduct(scale);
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
    }
    if (!R.allFinite())
        return HUGE_VAL;
    Eigen::JacobiSVD<Mat<N>> svd(R);
    const auto sv = svd.singularValues();
    const double smax = sv.maxCoeff(), smin = sv.minCoeff();
    if (!(smax > 0))
        return HUGE_VAL;
    return smin > 0 ? smax / smin : HUGE_VAL;
}

// Minimises the sum of squared residuals from the start p; p holds the last accepted point on return.
template <class Model> LevMarOutcome LevMarSolve(const Model& m, Vec<Model::N>& p, int maxIterations)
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
    double lambda = 1e-3, nu = 2;
    bool converged = false;
    while (!converged) {
        if (sse == 0) {
            out.stop = lmStopExact;
            converged = true;
            break;
        }
        const double sg = detail::scaledGradient<N>(A, g, sse);
        if (sg <= 1e-12) {
            out.stop = lmStopGradient;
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
                Dsafe[j] = 1;
        Mat<N> M = A;
        M.diagonal() += lambda * Dsafe;
        const Vec<N> delta = M.ldlt().solve(-g);
        if (!delta.allFinite()) {
            out.status = lmDivergent;
            out.sse = sse;
            return out;
        }
        if (delta.norm() <= 1e-12 * (p.norm() + 1e-12)) {
            out.stop = lmStopStep;
            converged = true;
            break;
        }
        const Vec<N> pNew = p + delta;
        ++out.evaluations;
        const bool finite = pNew.allFinite() && detail::accumulate(m, pNew, Anew, gnew, sseNew);
        const double predicted = delta.dot(lambda * Dsafe.cwiseProduct(delta) - g);
        const double rho = finite && predicted > 0 ? (sse - sseNew) / predicted : -1;
        if (rho > 0) {
            const bool tinyDecrease = (sse - sseNew) <= 1e-14 * sse && predicted <= 1e-14 * sse;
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
            if (lambda > 1e16) {
                if (sg > 1e-6) {
                    out.status = lmDivergent;
                    out.sse = sse;
                    return out;
                }
                out.stop = lmStopLambda;
                converged = true;
            }
        }
    }
    out.sse = sse;
    if (!p.allFinite() || !std::isfinite(sse)) {
        out.status = lmDivergent;
        return out;
    }
    out.condition = LevMarCondition(m, p);
    out.status = out.condition > kLmConditionLimit || std::isnan(out.condition) ? lmDegenerate : lmConverged;
    return out;
}

} // namespace kivo::cf
