/*
 * Turns one test run into text by letting the data mapper load it and then walking the parameters,
 * the plates and either the evaluation data or the spectra. DumpInstallationRun prepares the
 * installation, then the reader globals, then settles interrupted changes, and only then calls
 * DumpTestRun, which relies on that set-up. Paths, format settings, the error manager and the data
 * access layer are process-wide, so scoped objects put them in place and take them down, and two
 * dumps must not run at the same time in one process.
 */
#include "tools/kivo-dump/RunDump.h"

#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "core/ReaderRegistry.h"
#include "core/SemaIds.h"
#include "core/errors/HandledException.h"
#include "core/formats/FormatSettings.h"
#include "core/formats/NumberFormats.h"
#include "data/DALRepository.h"
#include "data/DataAccessLayer.h"
#include "data/ExpImpManager.h"
#include "data/dbase/DbfTable.h"
#include "data/rules/ParameterList.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/BusinessLayer.h"
#include "data/testruns/ChangeRecovery.h"
#include "data/testruns/DataMapper.h"
#include "data/testruns/RunRecordChange.h"
#include "model/EvaluationData.h"
#include "model/Parameter.h"
#include "model/PlateLayout.h"
#include "model/SpectraData.h"
#include "platform/InstallationRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace kivo::dump {

namespace {

// Control characters escaped, so that every item stays on its line.
QString quoted(const QString& text)
{
    // Room for the two enclosing quotes; escapes may still make the text grow.
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('"');
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        case '\t':
            escaped += QLatin1String("\\t");
            break;
        // The backslash is escaped too, so that a backslash followed by the letter n (written with
        // two backslashes) stays distinct from a line feed (written with one).
        case '"':
        case '\\':
            escaped += QLatin1Char('\\');
            escaped += c;
            break;
        default:
            escaped += c;
        }
    }
    escaped += QLatin1Char('"');
    return escaped;
}

// An undefined value is a bare dash, while a string holding a dash comes out in quotes, so the two
// cannot be confused.
QString valueText(const TResultRecord& value)
{
    switch (value.Kind) {
    case tpUndef:
        return QStringLiteral("-");
    case tpInteger:
        return QString::number(value.Integer);
    case tpDouble:
        return FixedNumber(value.Double);
    case tpString:
        return quoted(value.Text);
    default:
        // Booleans and enumerations: the ordinal and the stored text.
        return QStringLiteral("%1 %2").arg(value.Ordinal).arg(quoted(value.Text));
    }
}

void dumpParameters(QTextStream& out, const TParameterList& parameters)
{
    out << "parameters " << parameters.Count() << "\n";
    for (int i = 0; i < parameters.Count(); ++i) {
        const TParameter* parameter = parameters.GetParameterByIndex(i);
        // The id and the type index the name tables directly, so a new id or type needs its entry
        // there. A parameter without values ends at the colon.
        out << "  " << TSemaIdNames[parameter->Id()] << " " << parameter->ClassName() << " "
            << TSemaTypesNames[parameter->GetSemaType()] << ":";
        for (const TResultRecord& value : parameter->Values())
            out << " " << valueText(value);
        out << "\n";
    }
}

QString wellNames(const TWellList& wells)
{
    QStringList names;
    for (int i = 0; i < wells.Count(); ++i)
        names << wells.GetItem(i)->Name();
    return names.join(QLatin1Char(' '));
}

// Each plate is written twice over: first by group and content with the well names, then well by
// well with the injections. "wells" is NumberOfWells, while "measured" is WellCount, the number of
// well entries that follow.
void dumpLayout(QTextStream& out, const TPlateManager& plates)
{
    out << "plates " << plates.PlateCount() << "\n";
    for (int p = 0; p < plates.PlateCount(); ++p) {
        const TPlate* plate = plates.GetPlate(p);
        out << "plate " << quoted(plate->Name()) << " wells " << plate->NumberOfWells() << " rows " << plate->RowCount()
            << " columns " << plate->ColumnCount() << " width " << FixedNumber(plate->WellWidth()) << " shape "
            << plate->WellShape() << " measured " << plate->WellCount() << "\n";
        for (int g = 0; g < plate->GroupCount(); ++g) {
            const TGroup* group = plate->GetGroup(g);
            out << "  group " << quoted(group->Name()) << " wells " << group->WellCount() << "\n";
            for (int c = 0; c < group->ContentCount(); ++c) {
                const TContent* content = group->GetContent(c);
                out << "    content " << quoted(content->Name()) << " kind " << content->ContentId() << " conc "
                    << FixedNumber(content->Concentration) << " " << quoted(content->ConcentrationUnit) << " dilution "
                    << FixedNumber(content->Dilution) << " wells " << wellNames(content->Wells()) << "\n";
            }
        }
        for (int w = 0; w < plate->WellCount(); ++w) {
            // A well may lack a content or a group; either is then written as an empty quoted
            // text, so the line keeps its fields.
            const TWell* well = plate->GetWell(w);
            out << "  well " << well->Name() << " row " << well->Row() << " column " << well->Column() << " content "
                << quoted(well->Content() ? well->Content()->Name() : QString()) << " group "
                << quoted(well->Group() ? well->Group()->Name() : QString()) << " sample " << quoted(well->SampleId())
                << "\n";
            for (int i = 0; i < well->InjectionCount(); ++i) {
                const TInjection* injection = well->GetInjection(i);
                out << "    injection pump " << injection->PumpIndex << " cycle " << injection->StartCycle << " time "
                    << FixedNumber(injection->StartTime) << " volume " << FixedNumber(injection->Volume) << " speed "
                    << injection->Speed << " volume-pump " << injection->PumpForVolume << "\n";
            }
        }
    }
}

// Shared by evaluation data and spectra. Cycles are written with their own number, not their
// position in the window, so a window that starts at a later cycle shows it.
void dumpWindows(QTextStream& out, const TKineticWindowList& windows)
{
    for (const TKineticWindow* window : windows) {
        out << "  window " << window->Number() << " cycles " << window->FirstCycleNumber() << "-"
            << window->LastCycleNumber() << "\n";
        for (int c = 0; c < window->Count(); ++c) {
            const TCycle* cycle = window->GetCycle(c);
            out << "    cycle " << cycle->Number() << " time " << FixedNumber(cycle->Time()) << " second "
                << FixedNumber(cycle->SecondValue()) << "\n";
        }
    }
}

QString groupWells(const TDataGroup& group)
{
    QStringList names;
    // A null well holds its place as a dash, which keeps the positions of the other wells in the
    // group visible.
    for (const TWell* well : group.Wells())
        names << (well ? well->Name() : QStringLiteral("-"));
    return names.join(QLatin1Char(' '));
}

void dumpEvaluationData(QTextStream& out, const TEvaluationDataList& list)
{
    out << "evaluation data " << list.Count() << "\n";
    for (int d = 0; d < list.Count(); ++d) {
        const TEvaluationData* data = list.GetData(d);
        // Data may have no chromatic; it is then written as index -1 with empty filters.
        const TChromatic* chromatic = data->Chromatic();
        out << "data " << d << " channel " << quoted(data->GetChannelName()) << " chromatic "
            << (chromatic ? chromatic->Index() : -1) << " excitation "
            << quoted(chromatic ? chromatic->ExcitationFilter() : QString()) << " emission "
            << quoted(chromatic ? chromatic->EmissionFilter() : QString()) << " groups " << data->AllDataGroupCount()
            << "\n";
        // Only cycle data has kinetic windows, so the type of the object decides whether they are
        // written.
        if (const auto* cycleData = dynamic_cast<const TEvaluationCycleData*>(data))
            dumpWindows(out, cycleData->KineticWindows());
        for (int g = 0; g < data->AllDataGroupCount(); ++g) {
            const TDataGroup* group = data->GetAllDataGroup(g);
            out << "  group " << groupWells(*group) << " time " << FixedNumber(group->Time()) << " temp "
                << FixedNumber(group->Temperature()) << ":";
            // Values stand in index order on the group's line, with a missing one written as NaN,
            // so a value's position always gives its index.
            for (int v = 0; v < group->DataCount(); ++v)
                out << " " << FixedNumber(group->GetValue(v));
            out << "\n";
        }
    }
}

void dumpSpectra(QTextStream& out, const TSpectraDataGroup& spectra)
{
    out << "spectra rows " << spectra.RowCount() << " columns " << spectra.ColumnCount() << " start "
        << FixedNumber(spectra.StartWavelength()) << " end " << FixedNumber(spectra.EndWavelength()) << " step "
        << FixedNumber(spectra.WavelengthStep()) << " wavelengths " << spectra.WavelengthCount() << "\n";
    // Spectra need not have windows; a null pointer leaves that part out.
    if (spectra.Windows())
        dumpWindows(out, *spectra.Windows());
    // Rows and columns count from 1 here, unlike the other loops in the dump, which count from 0.
    for (int row = 1; row <= spectra.RowCount(); ++row) {
        for (int column = 1; column <= spectra.ColumnCount(); ++column) {
            const TWellSpectrum* cell = spectra.WellSpectrumRef(row, column);
            // Places without a spectrum or a well are skipped, so there can be fewer spectrum
            // entries than rows times columns in the heading.
            if (!cell || !cell->Well)
                continue;
            out << "  spectrum " << cell->Well->Name() << " time " << FixedNumber(cell->Time) << " temp "
                << FixedNumber(cell->Temperature) << "\n";
            const TSpectrumData& data = cell->SpectrumData;
            for (int t = 0; t < data.Count(); ++t) {
                out << "    " << FixedNumber(data.Wavelength(t)) << ":";
                // One wavelength can hold several values; they share its line in their stored
                // order.
                for (double value : data.Values(t))
                    out << " " << FixedNumber(value);
                out << "\n";
            }
        }
    }
}

// The mapper shows a memo it cannot read as empty; the dump names it instead, so that a damaged record is never
// taken for one with empty texts. False with *error naming the field.
bool checkRecordMemos(int testRun, QString* error)
{
    const TRunRecordNames names;
    IDALInterface* dal = GetDALInterface();
    if (!dal || !names.IsValid())
        return true; // the mapper says why it cannot map
    dbase::DbfTable record;
    const QString table = QDir(NativePath(dal->GetDirPath(names.Database))).filePath(names.Table);
    // The filter limits the table to the records of this run. A table that does not open is no
    // memo fault, so it passes here.
    if (!record.open(table, dbase::OpenMode::ReadOnly, dbase::Filter::eq(names.NumberField, testRun)))
        return true;
    // Goes through each matching record, not just the first, and stops at the first damaged memo,
    // so the error names one field even if more are damaged.
    for (bool more = record.first(); more; more = record.next())
        for (int f = 0; f < record.fieldCount(); ++f) {
            if (!record.field(f).isBlob())
                continue;
            bool ok = true;
            // The text itself is dropped; the read is made only for its flag, which tells a
            // damaged memo from an empty one.
            record.text(f, &ok);
            if (!ok) {
                *error = QStringLiteral("test run %1: the memo field %2 is damaged (%3)")
                             .arg(testRun)
                             .arg(record.field(f).name, record.error().message);
                return false;
            }
        }
    return true;
}

// What the mapper reports while it reads the run, kept to name the fault of a run that cannot be loaded (the
// program shows these reports in its error box); each report goes on to the error manager as before.
class CollectedReports : public IErrorManager {
public:
    // The current manager is fetched before this object takes its place, so that HandleError
    // passes reports on to that manager and not back to itself.
    CollectedReports()
        : m_next(GetErrorManager())
        , m_installed(ErrorManagerInstance().Install(this))
    { }
    // Puts back what Install returned, so nested collectors must end in the reverse order of their
    // start, as local objects do.
    ~CollectedReports() override { ErrorManagerInstance().Install(m_installed); }
    CollectedReports(const CollectedReports&) = delete;
    CollectedReports& operator=(const CollectedReports&) = delete;

    void HandleError(const QString& senderName, const std::exception& e) override
    {
        // The program's own exceptions carry their message as a QString; for others the text of
        // what() is read as UTF-8.
        const auto* handled = dynamic_cast<const EHandledException*>(&e);
        const QString text = handled ? handled->Message() : QString::fromUtf8(e.what());
        // Empty texts are dropped and repeated ones kept once, so a fault reported for many
        // records appears once in the error. The next manager still gets each report.
        if (!text.isEmpty() && !m_texts.contains(text))
            m_texts << text;
        m_next->HandleError(senderName, e);
    }
    // The reports in their order, or a text for none.
    QString Text() const
    {
        return m_texts.isEmpty() ? QStringLiteral("no reason was reported") : m_texts.join(QStringLiteral("; "));
    }

private:
    // Must stay declared ahead of m_installed: members are initialised in the order of
    // declaration, and this one has to be read before Install runs.
    IErrorManager* m_next;
    IErrorManager* m_installed;
    QStringList m_texts;
};

} // namespace

QString FixedNumber(double value)
{
    // NaN and the infinities are handled first because printf spells them differently from one
    // platform to another.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    QString text = QString::fromLatin1(buffer);
    // Rounding can leave a minus sign on zero: -0.0000004 prints as "-0.000000" and becomes
    // "0.000000", while -0.0000006 rounds to "-0.000001" and keeps its sign.
    if (text == QLatin1String("-0.000000"))
        text.remove(0, 1);
    return text;
}

bool DumpTestRun(int testRun, QString* text, QString* error)
{
    // Dates and times of the parameters are formatted on reading: the fixed record keeps the text independent of
    // the system's locale.
    struct FixedFormats {
        // The member initialiser runs before the constructor's body, so the caller's settings are
        // saved before the defaults replace them. The destructor restores them on each way out.
        TFormatSettings saved = GetFormatSettings();
        FixedFormats() { SetFormatSettings(TFormatSettings()); }
        ~FixedFormats() { SetFormatSettings(saved); }
    } fixedFormats;
    // Stands before the mapper so that reports made while the mapper is constructed are caught as
    // well.
    CollectedReports reports;
    TDataMapper mapper(testRun);
    // Both checks come before loading, so a map for another reader or version gets its own message
    // instead of a general load failure.
    if (!mapper.IsMapForReader()) {
        *error = QStringLiteral("Mapping file is not valid for this reader!");
        return false;
    }
    if (!mapper.IsReaderVersionSupported()) {
        *error = QStringLiteral("Invalid mapping file version!");
        return false;
    }
    std::unique_ptr<TPlateManager> plates;
    std::unique_ptr<TParameterList> parameters;
    std::unique_ptr<TEvaluationDataList> data;
    std::unique_ptr<TSpectraDataGroup> spectra;
    // Just one of data and spectra is loaded, depending on the kind of run. Both loaders also hand
    // back the plates and the parameters.
    if (mapper.IsSpectral())
        spectra = mapper.LoadSpectraData(plates, parameters);
    else
        data = mapper.LoadMeasurementData(plates, parameters);
    // The pointer that was not asked for is null in any case, so both being null means that the
    // load itself failed.
    if (!data && !spectra) {
        *error = QStringLiteral("Test run %1 cannot be loaded: %2").arg(testRun).arg(reports.Text());
        return false;
    }
    // Comes after the load but before the first output, so a run with a damaged memo leaves *text
    // untouched.
    if (!checkRecordMemos(testRun, error))
        return false;
    QTextStream out(text);
    out << "test run " << testRun << " map " << quoted(mapper.GetMapVersion()) << " "
        << (mapper.IsSpectral() ? "spectral" : "measurement") << " cycles " << mapper.NumberOfCycles() << "\n";
    // Relies on the loader having filled the parameters and the plates whenever it returned data
    // or spectra.
    dumpParameters(out, *parameters);
    dumpLayout(out, *plates);
    if (data)
        dumpEvaluationData(out, *data);
    if (spectra)
        dumpSpectra(out, *spectra);
    return true;
}

ScopedInstallation::ScopedInstallation(const QString& root, const QString& user)
{
    // Returning here leaves the repository null, by which the destructor knows that no data access
    // layer was set up.
    if (!InstallationRoot().load(root)) {
        m_error = QStringLiteral("%1 is no installation root (kivo-root.ini missing or unreadable)").arg(root);
        return;
    }
    // Clears the path globals first, so that nothing from an installation set up earlier in the
    // process carries over.
    ResetGlobalPaths();
    // Paths keep the program's Windows form; NativePath turns them into real ones where a file is
    // touched.
    MainDir = QStringLiteral("C:\\Program\\");
    InitGlobalPaths();
    // The program's settings file names the reader libraries and the user store, as at the program's start.
    const QString ini = NativePath(MainDir + QStringLiteral("KIVO.INI"));
    // A root without the settings file is accepted: loading is skipped and the set-up goes on.
    if (!ini.isEmpty() && QFileInfo(ini).isFile())
        LoadIniFile();
    const QString userPath = QStringLiteral("C:\\Users\\%1\\").arg(user);
    FillPathKeyTable(user, userPath + QStringLiteral("Data\\"), userPath);
    m_repository = std::make_unique<TDALRepository>();
    SetDALRepository(m_repository.get());
    // No layer means that the repository could not be read. The object then exists with Ok()
    // false, and its destructor still takes the repository down.
    if (IDALInterface* layer = GetDALInterface())
        layer->ResetDatabases();
    else
        m_error = QStringLiteral("the database repository of %1 cannot be read").arg(root);
}

ScopedInstallation::~ScopedInstallation()
{
    // Order matters: the sema map and the data access layer go while the repository still exists,
    // and the global pointer is cleared before the repository is destroyed, so it never points to
    // a dead object.
    if (m_repository) {
        FreeTestrunSemaMap();
        FreeDALInterface();
        SetDALRepository(nullptr);
        m_repository.reset();
    }
    // Needed even when the constructor stopped early, since the paths and the root are
    // process-wide.
    ResetGlobalPaths();
    InstallationRoot().clear();
}

bool DumpInstallationRun(const DumpOptions& options, QString* text, QString* error)
{
    // Being the first local, it is destroyed last, so the installation stands during recovery and
    // dump and is taken down on each return.
    ScopedInstallation installation(options.Root, options.User);
    if (!installation.Ok()) {
        *error = installation.Error();
        return false;
    }
    // After the installation, which resets the paths and the reader globals.
    ReaderShortId = options.ReaderShortId;
    ReaderVersionText = options.ReaderVersion;
    // The reader software's folder, as the program's start takes it from the registry: the installation's key and
    // the reader libraries are found from it.
    QString letters;
    // A reader matches when the instance is equal and the letters agree without regard to case.
    // The search does not stop at a match, so the last one wins; with none, ControlSoftwareDir
    // stays as the set-up left it.
    int instance = 0;
    if (SplitReaderShortId(options.ReaderShortId, letters, instance))
        for (const TReaderType& reader : GetInstalledReaders())
            if (reader.Code.compare(letters, Qt::CaseInsensitive) == 0 && reader.Instance == instance)
                ControlSoftwareDir = reader.MainDir;
    // A change of the runs cut short is undone or finished before a run is read, as at the program's start; the
    // business layer writes the recovery's audit entries and the export/import library settles its part and the
    // runs' hashes. A change that needs more of the program (the runs' settings documents) is left to it, and
    // nothing is dumped.
    {
        // Saved before the business layer and the library are created and put back after the
        // recovery, so that the dump runs with the same mode as before.
        const uint16_t separators = GetDecimalSeparatorMode();
        TBusinessLayer business;
        // Each object is declared ahead of its installer, so it is uninstalled before it is
        // destroyed. The block ends before the dump, which therefore runs without these two
        // installed.
        TScopedInstall<IBusinessLayer> install(BusinessLayerInstance(), &business);
        TExpImpManager libraries;
        TScopedInstall<IExpImpManager> librariesInstall(ExpImpManagerInstance(), &libraries);
        QString why;
        const bool recovered = RecoverInterruptedChanges(nullptr, &why);
        // Restored before the result is looked at, so a failed recovery does not leave a changed
        // mode behind either.
        SetDecimalSeparatorMode(separators);
        if (!recovered) {
            *error = QStringLiteral("An interrupted change of the test runs could not be recovered: %1").arg(why);
            return false;
        }
    }
    return DumpTestRun(options.TestRun, text, error);
}

} // namespace kivo::dump
