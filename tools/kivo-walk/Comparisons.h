#pragma once
// What the walk compares: kivo-dump's mapping of a run, numbers as shown against numbers as computed, what a run
// shows before and after it is closed and opened again, and the installation's files before and after a step.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

namespace kivo {
class TWorkflowNode;
}

namespace kivo::walk {

// A data item of a run as kivo-dump maps it: its channel and chromatic, each well's values cycle by cycle.
struct TDumpedItem {
    QString Channel;
    int Chromatic = 0;
    std::map<QString, std::vector<double>> Wells; // by well name ("A01")
};
// What kivo-dump maps of a run: its test name and the first cycle's values of its first data item by well.
struct TDumpedRun {
    QString TestName;
    QHash<QString, double> Values;
    QString Text; // all kivo-dump printed
    std::vector<TDumpedItem> Items;
    const TDumpedItem* Item(const QString& channel, int chromatic) const;
};
// What differs between two dumps of runs that hold the same measurement (a run and its copy or import): its number,
// hash value and audit trail aside; empty when nothing does.
QString DumpDifferences(const QString& source, const QString& copy);
TDumpedRun DumpRun(const QString& dumpProgram, const QString& root, int run);

// A cell that shows a number, not a mark such as "invalid" or an empty cell.
bool IsNumberText(QString text);
QString WalkWellName(const QString& row, int column);
// "A1" and "A01" alike as "A01".
QString WalkWellName(const QString& well);

// The node's list's values by well, for a list of one end-point result (one value per group); empty otherwise.
QHash<QString, double> EndPointValues(const TWorkflowNode& node);
// The node's path of captions from its run's node.
QString NodePath(TWorkflowNode& node);

// What a chart page shows of the run: its first value axis and its curves.
struct TChartShown {
    bool Shown = false;
    bool Visible = false;
    bool Automatic = false;
    double Minimum = 0;
    double Maximum = 0;
    int Curves = -1;
};
// What a run shows: its calculations and their results, its standard-curve and signal charts, the lists checked
// on its chart pages, and the text of its protocol's print.
struct TRunShown {
    QStringList Calculations;
    std::map<QString, QHash<QString, double>> Results;
    TChartShown Standards;
    TChartShown Signal;
    QStringList Checked;
    QString Print;
};
QStringList ChartDifferences(const QString& name, const TChartShown& was, const TChartShown& now);
QStringList ShownDifferences(const TRunShown& was, const TRunShown& now);

// What a run's stored settings document holds, by object and attribute ("Range0_2/Start"), whatever the order of
// its objects; and the first value two documents hold differently (empty when none), with storedBeforeOnly among
// the values the first one holds.
std::map<QString, QString> SettingsValues(const QString& document);
QString SettingsDifference(const QString& before, const QString& after, bool storedBeforeOnly = false);

// A file as the snapshot saw it: its size and content hash, and the text of a small settings file, so that a
// finding names the first line that changed.
struct TFileSeen {
    QByteArray Digest;
    QByteArray Text;
};
using TFileSnapshot = std::map<QString, TFileSeen>; // by path below the installation
// How files are compared: byte for byte, or tables by their records (memo texts included), as a change undone
// leaves them (its memo blocks and deleted records may stay, unseen).
enum class TSnapshotKind { Bytes, Records };
// The files below the installation's root, but the user's own window places and program options.
TFileSnapshot SnapshotFiles(const QString& root, TSnapshotKind kind = TSnapshotKind::Bytes);
// The first few files added, removed or changed, the first change of each named; empty when none.
QString FileChanges(const TFileSnapshot& before, const TFileSnapshot& after);
// The change journal beside the run table and its state token: the bookkeeping of changes, which a change taken back
// writes too (whether the journal asks something of the next start is checked on its own).
bool IsChangeJournal(const QString& path);

} // namespace kivo::walk
