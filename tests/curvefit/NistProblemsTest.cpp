// The solver on the NIST StRD nonlinear problems, with the models of the files and both NIST start vectors.

#include "curvefit/LevMar.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

using namespace kivo::cf;

namespace {

// One problem as parsed. x[i] and y[i] belong to the same observation. start1, start2 and
// certified have one entry per parameter in the order of the file, so index 0 is the b1 of the
// file and matches b[0] in the models below.
struct NistProblem {
    std::vector<double> x, y;
    std::vector<double> start1, start2, certified;
    double certifiedRss = 0;
};

// Works in two passes: the first collects the parameter lines and the certified sum and remembers
// where the data begin, the second reads the observations. A file that can't be opened fails the
// expectation but still returns, with empty vectors, so runProblem checks the sizes before it
// indexes.
NistProblem readProblem(const char* name)
{
    NistProblem p;
    QFile f(QStringLiteral(KIVO_SOURCE_DIR "/tests/fixtures/nist/%1.dat").arg(QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    int dataHeader = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // The three captures are start 1, start 2 and the certified value. The pattern has no end
        // anchor, so further columns on the line are ignored.
        static const QRegularExpression param(QStringLiteral("^b\\d+\\s*=\\s*(\\S+)\\s+(\\S+)\\s+(\\S+)"));
        if (auto m = param.match(line); m.hasMatch()) {
            p.start1.push_back(m.captured(1).toDouble());
            p.start2.push_back(m.captured(2).toDouble());
            p.certified.push_back(m.captured(3).toDouble());
        } else if (line.startsWith(QLatin1String("Residual Sum of Squares:"))) {
            p.certifiedRss = line.section(QLatin1Char(':'), 1).trimmed().toDouble();
        } else if (line.startsWith(QLatin1String("Data:"))) {
            dataHeader = i; // the last one heads the data
        }
    }
    for (int i = dataHeader + 1; i < lines.size(); ++i) {
        const QStringList v = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Lines without exactly two fields, such as blank ones, are skipped.
        if (v.size() == 2) {
            // The response comes first in the file and the predictor second, hence y before x.
            p.y.push_back(v[0].toDouble());
            p.x.push_back(v[1].toDouble());
        }
    }
    return p;
}

// Correct significant digits of an estimate (log relative error).
double digits(double estimate, double certified)
{
    // The certified value divides, so it must not be zero. An estimate of 1.001 against 1 has a
    // relative error of 1e-3 and counts as 3 digits.
    const double rel = std::fabs(estimate - certified) / std::fabs(certified);
    // An exact match would give an infinite logarithm; 16 stands for about the full precision of a
    // double.
    return rel == 0 ? 16 : -std::log10(rel);
}

// A NIST model as a solver model: f(x; b) and its analytic gradient.
template <int Np, class F> struct NistModel {
    static constexpr int N = Np;
    // Held by reference: the problem has to outlive the model.
    const NistProblem& data;
    F f;
    int Count() const { return int(data.x.size()); }
    // The residual is model minus observation. The observation doesn't depend on p, so the
    // gradient that f writes into g is also the gradient of r.
    void Point(int i, const Vec<N>& p, double& r, Vec<N>& g) const
    {
        r = f(data.x[size_t(i)], p, g) - data.y[size_t(i)];
    }
    Vec<N> Scales(const Vec<N>& p) const { return p.cwiseAbs(); }
};

template <int N, class F> void runProblem(const char* name, F f)
{
    SCOPED_TRACE(name);
    const NistProblem prob = readProblem(name);
    // Fatal, because the loops below index by N. Checking one vector is enough, as readProblem
    // fills the three together.
    ASSERT_EQ(int(prob.certified.size()), N);
    ASSERT_GT(prob.x.size(), 5u);
    const NistModel<N, F> model {prob, f};
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        Vec<N> p;
        for (int j = 0; j < N; ++j)
            p[j] = (start == 1 ? prob.start1 : prob.start2)[size_t(j)];
        const LevMarOutcome o = LevMarSolve(model, p, 1000);
        // The lowest count over the sum of squares and the parameters decides, so one poor
        // parameter can't hide behind good ones.
        double worst = digits(o.sse, prob.certifiedRss);
        for (int j = 0; j < N; ++j)
            worst = std::min(worst, digits(p[j], prob.certified[size_t(j)]));
        if (start == 2 || o.status == lmConverged) {
            // Converged means right: never a plausible wrong answer.
            EXPECT_EQ(o.status, lmConverged);
            EXPECT_GE(worst, 6) << "status " << int(o.status);
        } else {
            // Reached by start 1 alone: it may give up, but with one of these statuses.
            EXPECT_TRUE(o.status == lmDivergent || o.status == lmMaxIterations || o.status == lmDegenerate);
        }
        std::printf("%-8s start %d: status %2d, %5.1f digits, %3d iterations, condition %.3g\n", name, start,
            int(o.status), worst, o.iterations, o.condition);
    }
}

} // namespace

TEST(NistProblems, CertifiedValuesFromBothStarts)
{
    runProblem<2>("Misra1a", [](double x, const Vec<2>& b, Vec<2>& g) {
        const double e = std::exp(-b[1] * x);
        g << 1 - e, b[0] * x * e;
        return b[0] * (1 - e);
    });
    runProblem<2>("BoxBOD", [](double x, const Vec<2>& b, Vec<2>& g) {
        const double e = std::exp(-b[1] * x);
        g << 1 - e, b[0] * x * e;
        return b[0] * (1 - e);
    });
    // Works through u = 1 + e^(b2 - b3 x): df/du is -f / (b4 u), and du/db2 = e and du/db3 = -x e
    // complete the chain rule.
    runProblem<4>("Rat43", [](double x, const Vec<4>& b, Vec<4>& g) {
        const double e = std::exp(b[1] - b[2] * x), u = 1 + e;
        const double f = b[0] * std::pow(u, -1 / b[3]);
        const double dfdu = -f / (b[3] * u);
        g << f / b[0], dfdu * e, -dfdu * e * x, f * std::log(u) / (b[3] * b[3]);
        return f;
    });
    runProblem<4>("MGH09", [](double x, const Vec<4>& b, Vec<4>& g) {
        const double num = x * x + b[1] * x, den = x * x + b[2] * x + b[3];
        g << num / den, b[0] * x / den, -b[0] * num * x / (den * den), -b[0] * num / (den * den);
        return b[0] * num / den;
    });
    // b2 stands in the prefactor and in the exponent, which gives its derivative two terms.
    runProblem<3>("Eckerle4", [](double x, const Vec<3>& b, Vec<3>& g) {
        const double d = x - b[2], e = std::exp(-d * d / (2 * b[1] * b[1]));
        const double f = b[0] / b[1] * e;
        g << e / b[1], -f / b[1] + f * d * d / (b[1] * b[1] * b[1]), f * d / (b[1] * b[1]);
        return f;
    });
    runProblem<3>("MGH10", [](double x, const Vec<3>& b, Vec<3>& g) {
        const double e = std::exp(b[1] / (x + b[2]));
        g << e, b[0] * e / (x + b[2]), -b[0] * e * b[1] / ((x + b[2]) * (x + b[2]));
        return b[0] * e;
    });
}

TEST(NistProblems, BoxBodFromStartOneIsRejectedAsDegenerate)
{
    const NistProblem prob = readProblem("BoxBOD");
    auto f = [](double x, const Vec<2>& b, Vec<2>& g) {
        const double e = std::exp(-b[1] * x);
        g << 1 - e, b[0] * x * e;
        return b[0] * (1 - e);
    };
    const NistModel<2, decltype(f)> model {prob, f};
    Vec<2> p(prob.start1[0], prob.start1[1]);
    const LevMarOutcome o = LevMarSolve(model, p, 200);
    EXPECT_NE(o.status, lmConverged);
    // Written as a negated <= so that a NaN condition passes as well as one above the limit.
    EXPECT_FALSE(o.condition <= kLmConditionLimit);
}
