// The same fit sets through GSL's gsl_multifit_nlinear (trust region, Levenberg-Marquardt, analytic Jacobian),
// for a side-by-side run with the library's benchmarks of bench_curvefit.cpp, which this program includes.
//
// GSL fits the same model in the same parameters (4-parameter: Bottom, Slope, ln IP, Top; Michaelis-Menten: Vmax,
// Km) from the library's own start values, with ln x and the start computed inside the timed fit as the library
// does. Its workspace is set up once per set, as the library's fitter is. The counters come from one untimed pass:
// GSL's iterations, residual and Jacobian evaluations, its heap allocations per fit, and the fits whose optimum
// differs from the library's (sum of squares beyond 1e-7 relative, or a fit only one side reaches).

// GSL's accessors inline and without range checks, as its manual advises where speed matters.
#ifndef HAVE_INLINE
#define HAVE_INLINE
#endif
#ifndef GSL_RANGE_CHECK_OFF
#define GSL_RANGE_CHECK_OFF
#endif

#include "bench/curvefit/CurveFitBench.h"
#include "curvefit/Fits.h"
#include "tests/support/AllocationCounter.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>

#include <algorithm>
#include <cmath>

using namespace kivo;
using namespace kivo::test;
using namespace kivo::bench;

namespace {

// GSL stops when a step moves no parameter by more than 1e-8 of it, or the scaled gradient is as small: its
// parameters then agree with the library's to the 8 digits the library is held to ("param digits" says how far
// they do). Tighter tolerances only add evaluations; looser ones lose digits.
constexpr double kXtol = 1e-8, kGtol = 1e-8, kFtol = 0;
constexpr size_t kMaxIterations = 200;

// The model's points as GSL's callbacks see them. GSL asks for the residuals and the Jacobian in two calls, the
// Jacobian always at the point of the last residuals; each point's costly term (exp for the 4-parameter curve, the
// division for Michaelis-Menten) is kept from the residuals for the Jacobian, so that GSL, like the library, computes
// it once per point and evaluation.
struct Data {
    const double* lnX; // 4-parameter
    const double* x; // Michaelis-Menten
    const double* y;
    double* term; // per point, at the parameters in at
    double at[4];
    bool cached;
};

// Whether the terms in d were computed at the parameters p.
bool termsAt(const Data& d, const gsl_vector* p)
{
    if (!d.cached)
        return false;
    for (size_t j = 0; j < p->size; ++j)
        if (!(gsl_vector_get(p, j) == d.at[j]))
            return false;
    return true;
}

void keepTermsAt(Data& d, const gsl_vector* p)
{
    for (size_t j = 0; j < p->size; ++j)
        d.at[j] = gsl_vector_get(p, j);
    d.cached = true;
}

int logisticF(const gsl_vector* p, void* params, gsl_vector* f)
{
    Data& d = *static_cast<Data*>(params);
    const double b = gsl_vector_get(p, 0), s = gsl_vector_get(p, 1), theta = gsl_vector_get(p, 2),
                 t = gsl_vector_get(p, 3);
    // exp as the library's model computes it in its fast steps: all points at once.
    const size_t n = f->size;
    cf::ExpOfScaledDistances(d.lnX, int(n), s, theta, d.term);
    for (size_t i = 0; i < n; ++i) {
        const double z = s * (d.lnX[i] - theta), e = d.term[i], q = 1 / (1 + e);
        gsl_vector_set(f, i, b + (t - b) * (z >= 0 ? q : e * q) - d.y[i]);
    }
    keepTermsAt(d, p);
    return GSL_SUCCESS;
}

int logisticDf(const gsl_vector* p, void* params, gsl_matrix* J)
{
    Data& d = *static_cast<Data*>(params);
    const double b = gsl_vector_get(p, 0), s = gsl_vector_get(p, 1), theta = gsl_vector_get(p, 2),
                 t = gsl_vector_get(p, 3);
    if (!termsAt(d, p))
        cf::ExpOfScaledDistances(d.lnX, int(J->size1), s, theta, d.term);
    for (size_t i = 0; i < J->size1; ++i) {
        const double dx = d.lnX[i] - theta, z = s * dx, e = d.term[i];
        const double q = 1 / (1 + e), sigma = z >= 0 ? q : e * q, slope = (t - b) * e * q * q;
        gsl_matrix_set(J, i, 0, 1 - sigma);
        gsl_matrix_set(J, i, 1, slope * dx);
        gsl_matrix_set(J, i, 2, -slope * s);
        gsl_matrix_set(J, i, 3, sigma);
    }
    return GSL_SUCCESS;
}

int hyperbolaF(const gsl_vector* p, void* params, gsl_vector* f)
{
    Data& d = *static_cast<Data*>(params);
    const double v = gsl_vector_get(p, 0), k = gsl_vector_get(p, 1);
    for (size_t i = 0; i < f->size; ++i) {
        const double inv = 1 / (k + d.x[i]);
        d.term[i] = inv;
        gsl_vector_set(f, i, v * d.x[i] * inv - d.y[i]);
    }
    keepTermsAt(d, p);
    return GSL_SUCCESS;
}

int hyperbolaDf(const gsl_vector* p, void* params, gsl_matrix* J)
{
    Data& d = *static_cast<Data*>(params);
    const double v = gsl_vector_get(p, 0), k = gsl_vector_get(p, 1);
    const bool kept = termsAt(d, p);
    for (size_t i = 0; i < J->size1; ++i) {
        const double inv = kept ? d.term[i] : 1 / (k + d.x[i]), h = d.x[i] * inv;
        gsl_matrix_set(J, i, 0, h);
        gsl_matrix_set(J, i, 1, -v * h * inv);
    }
    return GSL_SUCCESS;
}

struct GslFit {
    bool ok = false;
    double sse = NAN;
    double params[4] = {NAN, NAN, NAN, NAN}; // in the library's table order and form
    size_t iterations = 0, fEvaluations = 0, jEvaluations = 0;
};

// One fit set's GSL workspace, for curves of one length.
class GslFitter {
public:
    // cholesky: GSL's normal-equations solver, as the library solves; otherwise its default, QR.
    GslFitter(bool logistic, size_t n, bool cholesky)
        : m_logistic(logistic)
        , m_lnX(n)
        , m_work(n)
        , m_term(n)
    {
        gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
        params.trs = gsl_multifit_nlinear_trs_lm;
        if (cholesky)
            params.solver = gsl_multifit_nlinear_solver_cholesky;

        m_fdf.f = logistic ? logisticF : hyperbolaF;
        m_fdf.df = logistic ? logisticDf : hyperbolaDf;
        m_fdf.fvv = nullptr;
        m_fdf.n = n;
        m_fdf.p = logistic ? 4 : 2;
        m_fdf.params = &m_data;
        m_w = gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, n, m_fdf.p);
        m_start = gsl_vector_alloc(m_fdf.p);
    }
    ~GslFitter()
    {
        gsl_vector_free(m_start);
        gsl_multifit_nlinear_free(m_w);
    }
    GslFitter(const GslFitter&) = delete;
    GslFitter& operator=(const GslFitter&) = delete;

    GslFit Fit(const SeededCurve& c)
    {
        const int n = int(c.x.size());
        cf::TFitInput in;
        in.X = c.x.data();
        in.Y = c.y.data();
        in.n = n;
        m_data = {m_lnX.data(), c.x.data(), c.y.data(), m_term.data(), {}, false};
        if (m_logistic) {
            for (int i = 0; i < n; ++i)
                m_lnX[size_t(i)] = std::log(c.x[size_t(i)]);
            in.lnX = m_lnX.data();
            in.work = m_work.data();
            const auto [lo, hi] = std::minmax_element(c.y.begin(), c.y.end());
            const cf::DoseResponseStart s = cf::StartDoseResponse(in, 1, *hi - *lo, cf::kNaN, cf::kNaN);
            const double start[] = {s.b, s.s, s.theta, s.t};
            for (size_t j = 0; j < 4; ++j)
                gsl_vector_set(m_start, j, start[j]);
        } else {
            const cf::Vec<2> s = cf::StartHyperbola(in, 1, 1);
            gsl_vector_set(m_start, 0, s[0]);
            gsl_vector_set(m_start, 1, s[1]);
        }
        m_fdf.nevalf = m_fdf.nevaldf = 0;
        GslFit f;
        int info = 0;
        gsl_multifit_nlinear_init(m_start, &m_fdf, m_w);
        f.ok = gsl_multifit_nlinear_driver(kMaxIterations, kXtol, kGtol, kFtol, nullptr, nullptr, &info, m_w)
            == GSL_SUCCESS;
        const gsl_vector* r = gsl_multifit_nlinear_residual(m_w);
        gsl_blas_ddot(r, r, &f.sse);
        const gsl_vector* x = gsl_multifit_nlinear_position(m_w);
        if (m_logistic) {
            // The library's form: Bottom below Top, IP rather than ln IP.
            const bool swap = gsl_vector_get(x, 0) > gsl_vector_get(x, 3);
            f.params[0] = gsl_vector_get(x, swap ? 3 : 0);
            f.params[1] = swap ? -gsl_vector_get(x, 1) : gsl_vector_get(x, 1);
            f.params[2] = std::exp(gsl_vector_get(x, 2));
            f.params[3] = gsl_vector_get(x, swap ? 0 : 3);
        } else {
            f.params[0] = gsl_vector_get(x, 0);
            f.params[1] = gsl_vector_get(x, 1);
        }
        f.iterations = gsl_multifit_nlinear_niter(m_w);
        f.fEvaluations = m_fdf.nevalf;
        f.jEvaluations = m_fdf.nevaldf;
        return f;
    }

private:
    bool m_logistic;
    std::vector<double> m_lnX, m_work, m_term;
    Data m_data {};
    gsl_multifit_nlinear_fdf m_fdf {};
    gsl_multifit_nlinear_workspace* m_w = nullptr;
    gsl_vector* m_start = nullptr;
};

// Fits every curve once with GSL and with the library, untimed, for the counters of the set.
void countPass(benchmark::State& state, GslFitter& gsl, bool logistic, const char* fitterName,
    const std::vector<SeededCurve>& curves)
{
    auto ours = Fitter(fitterName);
    double iterations = 0, fEvaluations = 0, jEvaluations = 0;
    long allocations = 0;
    int failed = 0, differ = 0;
    double worstParam = 0;
    for (const SeededCurve& c : curves) {
        CountAllocations count;
        const GslFit g = gsl.Fit(c);
        allocations += count.Count();
        iterations += double(g.iterations);
        fEvaluations += double(g.fEvaluations);
        jEvaluations += double(g.jEvaluations);
        failed += !g.ok;
        const KivoFit k = FitCurve(*ours, c);
        const bool kOk = k.state == 4;
        differ += g.ok != kOk || (kOk && !(std::fabs(g.sse - k.diagnostics.sse) <= 1e-7 * k.diagnostics.sse));
        if (g.ok && kOk) {
            // Plateaus relative to the span, the other parameters relative to themselves.
            const int count = logistic ? 4 : 2;
            const double span = logistic ? k.params[3] - k.params[0] : 0;
            for (int j = 0; j < count; ++j) {
                const double size = logistic && (j == 0 || j == 3) ? span : std::fabs(k.params[size_t(j)]);
                worstParam = std::max(worstParam, std::fabs(g.params[j] - k.params[size_t(j)]) / size);
            }
        }
    }
    const double n = double(curves.size());
    state.counters["iterations"] = iterations / n;
    state.counters["f evaluations"] = fEvaluations / n;
    state.counters["J evaluations"] = jEvaluations / n;
    state.counters["allocs"] = double(allocations) / n;
    state.counters["failed"] = failed;
    state.counters["differ"] = differ;
    state.counters["param digits"] = -std::log10(worstParam); // where both fit, the least agreement
}

void gslEach(benchmark::State& state, bool logistic, const char* fitterName, const std::vector<SeededCurve>& curves)
{
    gsl_set_error_handler_off();
    GslFitter gsl(logistic, curves.front().x.size(), state.range(1) != 0);
    countPass(state, gsl, logistic, fitterName, curves);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(gsl.Fit(curves[i++ % curves.size()]));
}

void BM_Gsl_Fit4PL(benchmark::State& state)
{
    gslEach(state, true, kFourParameterFit, StandardCurves(int(state.range(0)), 256));
}
// The second argument: 0 GSL's default solver (QR), 1 its Cholesky solver, the faster here.
BENCHMARK(BM_Gsl_Fit4PL)->ArgsProduct({{8, 12}, {0, 1}});

void BM_Gsl_FitMM(benchmark::State& state)
{
    gslEach(state, false, kMichaelisMentenFit, MichaelisMentenCurves(int(state.range(0)), 256));
}
BENCHMARK(BM_Gsl_FitMM)->ArgsProduct({{8, 12}, {0, 1}});

void BM_Gsl_KineticPlate4PL(benchmark::State& state)
{
    gsl_set_error_handler_off();
    const auto curves = KineticPlate();
    GslFitter gsl(true, curves.front().x.size(), state.range(0) != 0);
    countPass(state, gsl, true, kFourParameterFit, curves);
    for (auto _ : state)
        for (const SeededCurve& c : curves)
            benchmark::DoNotOptimize(gsl.Fit(c));
    SetPerFit(state, int(curves.size()));
}
BENCHMARK(BM_Gsl_KineticPlate4PL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
