// kivo-walk: random walks through the real main window on copies of the generated installation (build/fixtures/base).
//   kivo-walk [--seed S | --seeds S1,S2,...] [--steps N] [--seconds T] [--no-shrink] [--verbose]
//       walks N steps (default 100) per seed; with --seconds, seeds from S on until the time is used. Each walk runs
//       in a process of its own, so a crash or a sanitizer report is a finding like a failed check. A finding prints
//       the seed and its steps, then a shrunk list of steps that still fails the same way. Exit code 1 on a finding.
//   kivo-walk --replay "open:3 csv:7 ..." [--verbose]
//       runs those steps in this process; exit code 1 when a check fails.
#include "tools/kivo-walk/Walker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

using namespace kivo;
using namespace kivo::walk;

namespace {

constexpr int kFailedCheck = 1;

QString DumpProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kivo-dump");
}

// One walk in this process: its figures on stdout, what failed on stderr.
int Replay(const QString& text, bool verbose)
{
    std::vector<Step> steps;
    if (!ParseSteps(text, steps)) {
        std::fprintf(stderr, "kivo-walk: not a list of steps: %s\n", qPrintable(text));
        return 2;
    }
    TWalker walker(DumpProgram(), verbose);
    walker.LogTold(qEnvironmentVariable("KIVO_WALK_TOLD"));
    const int failedBefore = testing::UnitTest::GetInstance()->ad_hoc_test_result().total_part_count();
    QString failure = walker.Run(steps);
    const testing::TestResult& helpers = testing::UnitTest::GetInstance()->ad_hoc_test_result();
    if (failure.isEmpty() && helpers.total_part_count() > failedBefore)
        failure = QStringLiteral("helper: %1")
                      .arg(QString::fromStdString(helpers.GetTestPartResult(failedBefore).message()));
    std::printf("FIGURES %s\n", qPrintable(walker.Figures.Text()));
    std::fflush(stdout);
    if (failure.isEmpty())
        return 0;
    std::fprintf(stderr, "WALK-FAILURE %s\n", qPrintable(failure));
    return kFailedCheck;
}

struct Outcome {
    bool Failed = false;
    QString Signature; // the kind of failure: a check's name, "crash", "sanitizer" or "hang"
    QString Text;
    TWalkFigures Figures;
    int LastStep = -1; // the last step begun
};

// The steps walked by a child process.
Outcome Walk(const std::vector<Step>& steps, int timeoutSeconds)
{
    Outcome outcome;
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--replay"), StepsText(steps)});
    child.start();
    if (!child.waitForFinished(timeoutSeconds * 1000)) {
        child.kill();
        child.waitForFinished(10000);
        outcome.Failed = true;
        outcome.Signature = QStringLiteral("hang");
        outcome.Text = QStringLiteral("the walk did not end within %1 s").arg(timeoutSeconds);
        return outcome;
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    static const QRegularExpression begun(QStringLiteral("STEP (\\d+)\n"));
    for (auto it = begun.globalMatch(out); it.hasNext();)
        outcome.LastStep = it.next().captured(1).toInt();
    static const QRegularExpression figures(QStringLiteral("FIGURES ([^\n]*)\n"));
    if (const auto m = figures.match(out); m.hasMatch())
        outcome.Figures = TWalkFigures::FromText(m.captured(1));
    const bool sanitizer = err.contains(QLatin1String("ERROR: AddressSanitizer"))
        || err.contains(QLatin1String("ERROR: LeakSanitizer")) || err.contains(QLatin1String("runtime error:"));
    const qsizetype at = err.indexOf(QLatin1String("WALK-FAILURE "));
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && !sanitizer)
        return outcome;
    outcome.Failed = true;
    if (sanitizer) {
        outcome.Signature = QStringLiteral("sanitizer");
        const qsizetype report
            = std::max(err.indexOf(QLatin1String("ERROR: ")), err.indexOf(QLatin1String("runtime error:")));
        outcome.Text = err.mid(std::max<qsizetype>(0, report - 200), 4000);
    } else if (at >= 0 && child.exitCode() == kFailedCheck) {
        outcome.Text = err.mid(at + 13).trimmed();
        outcome.Signature = outcome.Text.section(QLatin1Char(':'), 0, 0);
    } else {
        outcome.Signature = QStringLiteral("crash");
        outcome.Text
            = QStringLiteral("exit %1 (%2)\n%3")
                  .arg(child.exitCode())
                  .arg(child.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed") : QStringLiteral("ended"))
                  .arg(err.right(3000));
    }
    return outcome;
}

// Delta debugging over the step list: the shortest list found that still fails with the same signature, within a
// budget of walks.
std::vector<Step> Shrink(std::vector<Step> steps, const QString& signature, int timeoutSeconds, int budget)
{
    int granularity = 2;
    auto stillFails = [&](const std::vector<Step>& candidate) {
        if (budget-- <= 0)
            return false;
        const Outcome o = Walk(candidate, timeoutSeconds);
        std::printf(
            "  shrink: %zu steps %s\n", candidate.size(), o.Failed && o.Signature == signature ? "fail" : "pass");
        std::fflush(stdout);
        return o.Failed && o.Signature == signature;
    };
    while (steps.size() >= 2 && budget > 0) {
        const size_t chunk = (steps.size() + granularity - 1) / granularity;
        bool reduced = false;
        for (size_t start = 0; start < steps.size() && budget > 0; start += chunk) {
            std::vector<Step> complement(steps.begin(), steps.begin() + qsizetype(start));
            complement.insert(
                complement.end(), steps.begin() + qsizetype(std::min(steps.size(), start + chunk)), steps.end());
            if (!complement.empty() && stillFails(complement)) {
                steps = complement;
                granularity = std::max(granularity - 1, 2);
                reduced = true;
                break;
            }
        }
        if (!reduced) {
            if (granularity >= int(steps.size()))
                break;
            granularity = std::min(int(steps.size()), granularity * 2);
        }
    }
    return steps;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// As in the test programs: the leak check of GCC 12 crashes at exit on the thread-local block of the unloaded
// reader library unless that tracking is off.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool verbose = args.removeAll(QStringLiteral("--verbose")) > 0;
    const bool shrink = args.removeAll(QStringLiteral("--no-shrink")) == 0;
    auto option = [&args](const char* name, const QString& fallback) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        if (i < 0 || i + 1 >= args.size())
            return fallback;
        const QString value = args[i + 1];
        args.remove(i, 2);
        return value;
    };
    const QString replay = option("--replay", QString());
    if (!replay.isEmpty())
        return Replay(replay, verbose);
    const int steps = option("--steps", QStringLiteral("100")).toInt();
    const int seconds = option("--seconds", QStringLiteral("0")).toInt();
    const int timeout = option("--timeout", QStringLiteral("1800")).toInt();
    QList<uint32_t> seeds;
    for (const QString& s :
        option("--seeds", option("--seed", QStringLiteral("1"))).split(QLatin1Char(','), Qt::SkipEmptyParts))
        seeds << s.toUInt();
    if (!args.isEmpty() || steps <= 0 || seeds.isEmpty()) {
        std::fprintf(stderr,
            "usage: kivo-walk [--seed S | --seeds S1,S2] [--steps N] [--seconds T] [--no-shrink] "
            "[--verbose] | --replay \"STEPS\"\n");
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    TWalkFigures total;
    int walks = 0;
    int findings = 0;
    for (int i = 0;; ++i) {
        uint32_t seed = 0;
        if (i < seeds.size())
            seed = seeds[i];
        else if (seconds > 0 && clock.elapsed() < qint64(seconds) * 1000)
            seed = seeds.last() + uint32_t(i - seeds.size() + 1);
        else
            break;
        const std::vector<Step> walk = DrawSteps(seed, steps);
        const Outcome o = Walk(walk, timeout);
        ++walks;
        total += o.Figures;
        std::printf("seed %u: %d steps, %s\n", seed, o.Figures.Steps, o.Failed ? "FAILED" : "ok");
        std::fflush(stdout);
        if (!o.Failed)
            continue;
        ++findings;
        std::printf("FINDING seed %u (%s) at step %d: %s\n  steps: %s\n", seed, qPrintable(o.Signature), o.LastStep,
            qPrintable(o.Text), qPrintable(StepsText(walk)));
        if (shrink) {
            // Only the steps up to the failing one matter.
            std::vector<Step> upTo = walk;
            if (o.LastStep >= 0 && o.LastStep + 1 < int(upTo.size()))
                upTo.resize(size_t(o.LastStep + 1));
            // A finding that does not come back on its own steps depends on timing: said, not shrunk.
            const Outcome again = Walk(upTo, timeout);
            if (!again.Failed || again.Signature != o.Signature) {
                std::printf("  not reproduced by its %zu steps: timing-dependent\n", upTo.size());
            } else {
                const std::vector<Step> shrunk = Shrink(upTo, o.Signature, timeout, 80);
                std::printf("  shrunk to %zu steps: %s\n", shrunk.size(), qPrintable(StepsText(shrunk)));
            }
        }
        std::fflush(stdout);
    }
    std::printf("walked %d seeds: %s; %d findings, %lld s\n", walks, qPrintable(total.Report()), findings,
        clock.elapsed() / 1000);
    return findings ? 1 : 0;
}
