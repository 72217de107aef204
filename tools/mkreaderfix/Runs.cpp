// The operator's test runs: TESTRUN with its memo file, one measurement table per run, and TESTDEF.

#include "core/Enumerations.h"
#include "readerlibs/common/ReaderConfig.h"
#include "readerlibs/common/RunTables.h"
#include "readerlibs/dbfio/Dbfio.h"
#include "tools/mkreaderfix/Writers.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

namespace kivo::fix {
namespace {

namespace fs = std::filesystem;

using dbfio::Field;

// Stands for a value that was not measured. With four decimals it fills the 16 characters of an M
// field exactly, so a longer number would need a wider field.
constexpr double kMissing = -1000000000.0;

// Selects the well layout, the records before the wells and the formula of the values. Orbital
// mixes two kinds: it has the wells of Polarisation and the values of Absorbance.
enum class Kind { Absorbance, Kinetic, Polarisation, Spectrum, Orbital };

// One plan feeds the TESTRUN record, the measurement table and the TESTDEF record, so the three
// agree. The plans are initialised by position, so a new member belongs at the end or every
// initialiser must be adjusted.
struct RunPlan {
    int number = 0;
    Kind kind = Kind::Absorbance;
    const char* testName = "";
    const char* time = "";
    // Written to MESSTYP as it is, but to CONF in TESTDEF plus one: 3 becomes 4.
    int messTyp = 3;
    // True: wells are measured one after another, so MTIME rises from well to well and the "C"
    // record is left out. It also selects the MODE values, which differ between TESTRUN and
    // TESTDEF.
    bool wellMode = false;
    // For a spectrum this is the number of wavelengths, each with its own record per well.
    int chroma = 1;
    int channels = 1;
    int cycles = 1;
    // Cycles of the first and second kinetic window; together they must give cycles, as 20 + 10 =
    // 30 in run 2. A second window of 0 means there is only one.
    int kinWin1 = 1;
    int kinWin2 = 0;
    // Each filter ends with a semicolon, the last one too; DecimalCommaFilters depends on that.
    std::string exFilt = "450;";
    std::string emFilt = "";
    const char* comment = "";
    // Zero leaves the KFACTOR field unset.
    double kFactor = 0.0;
    // False: the run has a TESTRUN record without a date and no measurement table, so no hash
    // value can be computed for it.
    bool table = true;
    bool settings = false;
    bool pump = false; // pump 1 injects at 15 s
    int plateWells = 96;
    int wells = 0; // measured wells of the large run; else the kind's layout
    int scanMode = 0;
    double scanDiameter = 0.0;
    bool extra = false; // asked for by an option: its own noise, so the others stay as they are
};

// Any plate size other than 1536 and 384 counts as a 96-well plate with 12 columns.
int Columns(const RunPlan& run)
{
    return run.plateWells == 1536 ? 48 : run.plateWells == 384 ? 24 : 12;
}

// The runs stand in ascending order and skip number 9, which Runs() fills in when the large run is
// asked for. Runs derived through like() keep every setting of their model except number and time
// until it is overwritten.
std::vector<RunPlan> BaseRuns()
{
    RunPlan abs {1, Kind::Absorbance, "ABS Standard", "14:02:33"};
    // The two escaped bytes are the micro sign in UTF-8. The second escape ends before the l
    // because that is no hexadecimal digit; a letter from a to f there would be swallowed.
    abs.comment = "Probe 25 \xC2\xB5l";
    // In order after the time: measurement type 1, well mode, two chromatics, one channel, 30
    // cycles in windows of 20 and 10, then the filters.
    RunPlan kin {2, Kind::Kinetic, "FL Kinetic", "14:10:05", 1, true, 2, 1, 30, 20, 10, "485;544;", "520;590;"};
    kin.pump = true;
    RunPlan fp {3, Kind::Polarisation, "FP Binding", "14:40:12", 2, false, 1, 2, 5, 5, 0, "485;", "520;"};
    fp.kFactor = 1.2;
    // 31 chromatics are the wavelengths 400 to 700 in steps of 10. A spectrum has no filters, so
    // both lists are empty.
    RunPlan spectrum {4, Kind::Spectrum, "ABS Spectrum", "14:55:47", 11, false, 31, 1, 1, 1, 0, "", ""};
    // A run like another, measured at another time.
    auto like = [](RunPlan run, int number, const char* time) {
        run.number = number;
        run.time = time;
        return run;
    };
    RunPlan signed5 = like(abs, 5, "15:05:00");
    signed5.settings = true;
    // FinishRuns expects the hash check of this run to answer CannotCompute, which depends on the
    // table being absent.
    RunPlan broken = like(abs, 8, "15:20:00");
    broken.table = false;
    // Keeps the test name, pump and filters of run 2, so TESTDEF gets no second record for it.
    // Both windows are reset because 20 + 10 would no longer match ten cycles.
    RunPlan kin2 = like(kin, 10, "14:26:05"); // 960 s after run 2, after its last cycle
    kin2.cycles = 10;
    kin2.kinWin1 = 10;
    kin2.kinWin2 = 0;
    RunPlan abs2 = like(abs, 11, "15:30:00");
    abs2.exFilt = "620;";
    return {abs, kin, fp, spectrum, signed5, like(abs, 6, "15:10:00"), like(abs, 7, "15:15:00"), broken, kin2, abs2};
}

// A 1536-well plate of two-channel kinetics: a measurement table of about 5.7 MB. Two channels need a
// two-channel measurement type.
RunPlan LargeRun(int plateWells)
{
    // Plate mode with one chromatic, two channels and 110 cycles in a single window: two records
    // per well with 110 values each.
    RunPlan large {
        9, Kind::Kinetic, "FL Kinetic 1536", "15:25:00", MESSID_DUALFLUO, false, 1, 2, 110, 110, 0, "485;", "520;"};
    large.plateWells = plateWells;
    // A count above zero makes Layout() fill the whole plate in duplicates instead of using the 48
    // wells of the small kinetic run.
    large.wells = plateWells;
    large.extra = true;
    return large;
}

RunPlan OrbitalRun()
{
    RunPlan orbital {12, Kind::Orbital, "ABS Orbital", "15:40:00"};
    orbital.scanMode = 1;
    orbital.scanDiameter = 3.0;
    orbital.extra = true;
    return orbital;
}

// "450;544;" -> "450,5;544,5;"
std::string DecimalCommaFilters(const std::string& filters)
{
    // Only the semicolons are touched, so an empty list stays empty and a filter that already had
    // decimals would get a second comma.
    std::string text;
    for (char c : filters)
        text += c == ';' ? std::string(",5;") : std::string(1, c);
    return text;
}

// The runs of an installation, in the order of their numbers.
std::vector<RunPlan> Runs(const GeneratorOptions& options)
{
    // WriteRuns and FinishRuns both call this with the same options and must get the same list, so
    // it may depend on nothing else.
    std::vector<RunPlan> runs;
    for (const RunPlan& run : BaseRuns()) {
        // These are the signed runs, and the legacy TESTRUN has no SIGNATURES field to hold a
        // signature.
        if (options.variant == "legacy-schema" && (run.number == 5 || run.number == 6))
            continue;
        // 31 chromatics do not fit a one-digit count.
        if (options.variant == "chroma-width-1" && run.kind == Kind::Spectrum)
            continue;
        runs.push_back(run);
        // Run 8 is in every variant, so run 9 is inserted whenever it is asked for and the numbers
        // stay ascending.
        if (run.number == 8 && options.large)
            runs.push_back(LargeRun(options.largeWells));
    }
    if (options.orbital)
        runs.push_back(OrbitalRun());
    // Comes last so that the optional runs get decimal commas as well.
    if (options.variant == "decimal-comma") {
        for (RunPlan& run : runs) {
            run.exFilt = DecimalCommaFilters(run.exFilt);
            run.emFilt = DecimalCommaFilters(run.emFilt);
        }
    }
    return runs;
}

bool LegacySchema(const GeneratorOptions& options)
{
    return options.variant == "legacy-schema";
}

// The order of the calls is the order of the columns in the file. Every field that
// WriteTestRunRecord sets must be listed here, since setting an unknown one ends the generation
// with an error.
std::vector<Field> TestRunFields(const GeneratorOptions& options)
{
    std::vector<Field> f;
    auto add = [&](const char* name, char type, int length, int decimals = 0) {
        f.push_back(Field {name, type, length, decimals, 0});
    };
    add("NR", 'N', 6);
    add("TESTNAME", 'C', 40);
    for (const char* n : {"ID1", "ID2", "ID3"})
        add(n, 'C', 30);
    add("COMMENT", 'C', 80);
    add("PLATENAME", 'C', 20);
    add("DATE", 'C', 10);
    add("TIME", 'C', 8);
    add("MESSTYP", 'N', 3);
    add("MEASMODE", 'N', 2);
    add("MODE", 'N', 2);
    add("NOWELLS", 'N', 4);
    add("NOKINWIN", 'N', 2);
    for (const char* n : {"KINWIN1", "KINWIN2", "KINWIN3", "KINWIN4"})
        add(n, 'N', 5);
    add("KINTIME", 'N', 10, 3);
    // One digit holds at most 9, which is why Runs() leaves the spectrum with its 31 chromatics
    // out of this variant.
    add("NOCHROMA", 'N', options.variant == "chroma-width-1" ? 1 : 2);
    for (const char* n : {"EXFILT", "EMFILT", "EMFILTB", "GAIN", "GAINB", "INTTIME"})
        add(n, 'C', 40);
    add("FLASHES", 'N', 4);
    add("KFACTOR", 'N', 8, 4);
    add("TIMERES", 'N', 1);
    add("TARGTEMP", 'N', 5, 1);
    add("NOPUMPS", 'N', 1);
    for (const char* n : {"PUMPUSED1", "PUMPUSED2", "PUMPUSED3", "PUMPUSED4"})
        add(n, 'L', 1);
    for (const char* n : {"INJTIME1", "INJTIME2", "INJTIME3", "INJTIME4"})
        add(n, 'N', 8, 2);
    for (const char* n : {"INJCYC1", "INJCYC2", "INJCYC3", "INJCYC4"})
        add(n, 'N', 4);
    for (const char* n : {"INJSPEED1", "INJSPEED2", "INJSPEED3", "INJSPEED4"})
        add(n, 'N', 4);
    add("WELLWIDTH", 'N', 6, 2);
    add("WELLSHAPE", 'N', 1);
    add("SCANMODE", 'N', 1);
    add("SCANDIA", 'N', 6, 2);
    add("LAMBDARNG", 'C', 15);
    add("LSTEP", 'N', 4);
    add("READERTYPE", 'C', 4);
    add("SERIALNUM", 'C', 12);
    add("SWVERSION", 'C', 8);
    add("USERNAME", 'C', 30);
    add("CONCUNIT", 'C', 10);
    add("MODIFSTAT", 'C', 1);
    add("AMHV", 'C', 64);
    for (const char* n : {"AUDIT", "SIGNATURES", "ST_MISC", "ST_RAWDATA", "ST_EVAL", "ST_STDCURV", "ST_RESLIST"}) {
        // As a string_view the name is compared by its text; comparing the plain pointers with the
        // literals would compare addresses.
        const std::string_view name = n;
        // The legacy form keeps the four other ST_ fields and loses these three, so
        // WriteTestRunRecord must return before its memos there.
        if (!LegacySchema(options) || (name != "AUDIT" && name != "SIGNATURES" && name != "ST_MISC"))
            add(n, 'M', 10);
    }
    add("SELEXP", 'C', 1);
    return f;
}

// One well's layout entry: name and content.
struct Well {
    std::string name;
    std::string content;
    double concentration; // for standards: the nominal value; < 0 none
};

// Rows beyond Z in lower case, as on a 1536-well plate.
std::string WellName(int index, int columns)
{
    // The index counts from 0 along the rows. With 12 columns, 16 gives row 1 and column 5, "B05";
    // with 48 columns, 1535 gives row 31 and column 48, "f48".
    const int rowIndex = index / columns;
    const char row = static_cast<char>(rowIndex < 26 ? 'A' + rowIndex : 'a' + rowIndex - 26);
    const int col = index % columns + 1;
    return std::string(1, row) + (col < 10 ? "0" : "") + std::to_string(col);
}

// Nominal values of S1 to S6; the layouts with five standards stop at 50. All must be above zero,
// because WriteMeasurementTable takes their logarithm.
const double kStandards[] = {1.0, 2.0, 5.0, 10.0, 50.0, 100.0};

// The wells are listed by content in plate order, and their names follow from the position at the
// end. Inserting an entry therefore moves all later wells, including B03 and C05, which other code
// addresses by name.
std::vector<Well> Layout(const RunPlan& run)
{
    std::vector<Well> wells;
    // 4 B, S1-S6 twice, samples twice up to the measured wells (X1-X40 on 96)
    auto duplicates = [&](int count) {
        // Blanks and standards take 4 + 12 = 16 wells, the samples the rest in pairs: 96 wells
        // give 40 samples, 384 give 184 and 1536 give 760.
        for (int i = 0; i < 4; ++i)
            wells.push_back({"", "B", -1});
        for (int s = 0; s < 6; ++s)
            for (int r = 0; r < 2; ++r)
                wells.push_back({"", "S" + std::to_string(s + 1), kStandards[s]});
        for (int x = 0; x < (count - 16) / 2; ++x)
            for (int r = 0; r < 2; ++r)
                wells.push_back({"", "X" + std::to_string(x + 1), -1});
    };
    switch (run.kind) {
    case Kind::Absorbance:
        duplicates(96);
        break;
    case Kind::Kinetic: // 2 B, S1-S6, X1-X40
        if (run.wells > 0) {
            duplicates(run.wells);
            break;
        }
        // 2 + 6 + 40 = 48 wells, so half of the 96-well plate is used, A01 to D12.
        for (int i = 0; i < 2; ++i)
            wells.push_back({"", "B", -1});
        for (int s = 0; s < 6; ++s)
            wells.push_back({"", "S" + std::to_string(s + 1), kStandards[s]});
        for (int x = 0; x < 40; ++x)
            wells.push_back({"", "X" + std::to_string(x + 1), -1});
        break;
    case Kind::Polarisation: // row A group A, row B the same in group B
    case Kind::Orbital:
        // Each group has 2 + 5 + 5 = 12 wells, exactly one row, so the second group starts at B01.
        // The contents of the first group have no suffix, those of the second end in B, as in
        // "S1B".
        for (const char* group : {"", "B"}) {
            for (int i = 0; i < 2; ++i)
                wells.push_back({"", std::string("B") + group, -1});
            for (int s = 0; s < 5; ++s)
                wells.push_back({"", "S" + std::to_string(s + 1) + group, kStandards[s]});
            for (int x = 0; x < 5; ++x)
                wells.push_back({"", "X" + std::to_string(x + 1) + group, -1});
        }
        break;
    case Kind::Spectrum:
        wells.push_back({"", "B", -1});
        for (int x = 0; x < 11; ++x)
            wells.push_back({"", "X" + std::to_string(x + 1), -1});
        break;
    }
    // Names can be given only now, when the order is final.
    for (size_t i = 0; i < wells.size(); ++i)
        wells[i].name = WellName(static_cast<int>(i), Columns(run));
    return wells;
}

// The fields depend on the run: one M field per cycle, and WAVELENGTH for a spectrum only. A rule
// that names a field of all measurement tables must therefore not rely on WAVELENGTH or on M2 and
// above.
std::vector<Field> MeasurementFields(const RunPlan& run)
{
    std::vector<Field> f;
    auto add = [&](std::string name, char type, int length, int decimals = 0) {
        f.push_back(Field {std::move(name), type, length, decimals, 0});
    };
    add("WELLNUM", 'C', 4);
    add("CONTENT", 'C', 6);
    add("CH", 'C', 2);
    if (run.kind == Kind::Spectrum)
        add("WAVELENGTH", 'N', 6, 1);
    for (int c = 1; c <= run.cycles; ++c)
        add("M" + std::to_string(c), 'N', 16, 4);
    add("KONZ_MANT", 'N', 10, 5);
    add("KONZ_CHAR", 'N', 3);
    add("DILUTION", 'N', 10, 3);
    add("MTIME", 'N', 12, 3);
    add("TEMP", 'N', 5, 1);
    for (const char* n : {"VOLPUMP1", "VOLPUMP2", "VOLPUMP3", "VOLPUMP4"})
        add(n, 'N', 6, 1);
    add("SAMPLEID", 'C', 20);
    return f;
}

// Keeps the first failure and turns all later set calls into no-ops. Callers can thus write a
// whole record without checking each field, but must ask Ok() before they report success. The
// table and the error string must outlive the writer.
class RunTableWriter {
public:
    explicit RunTableWriter(dbfio::Table& table, std::string* error)
        : m_table(table)
        , m_error(error)
    { }
    int Append() { return m_table.appendRecord(); }
    void Text(int record, std::string_view field, std::string_view text)
    {
        if (m_ok && !m_table.setValue(record, field, text))
            Fail(field);
    }
    void Number(int record, std::string_view field, double value)
    {
        if (m_ok && !m_table.setNumber(record, field, value))
            Fail(field);
    }
    void Memo(int record, std::string_view field, std::string_view text)
    {
        // Empty text counts as success and leaves the memo field untouched.
        if (m_ok && !text.empty() && !m_table.setMemo(record, m_table.fieldIndex(field), text))
            Fail(field);
    }
    bool Ok() const { return m_ok; }

private:
    // Reached only while m_ok is still true, so the message of the first failure is never
    // overwritten by a later one.
    void Fail(std::string_view field)
    {
        m_ok = false;
        *m_error = "cannot set " + std::string(field) + ": " + m_table.error();
    }
    dbfio::Table& m_table;
    std::string* m_error;
    bool m_ok = true;
};

// The closed forms of the values, with deterministic noise.
double AbsorbanceValue(double concentration, SplitMix64& rng)
{
    // A saturation curve with half its height at 20: a blank gives about 0.05, concentration 20
    // about 1.05 and 100 about 1.72, each within 0.002.
    return 0.05 + 2.0 * concentration / (concentration + 20.0) + rng.Noise(0.002);
}

double SampleConcentration(SplitMix64& rng)
{
    // Takes one number from the generator, so each call shifts all values that follow.
    return 100.0 * rng.Uniform();
}

// The cycles' times are 30 s apart.
constexpr double kCycleTime = 30.0;

// Cycles count from 1: M1 is the value at time 0, M2 the one at 30 s.
std::string CycleField(int cycle)
{
    return "M" + std::to_string(cycle);
}

// The records before the wells: the cycle times, in plate mode the second value per cycle, and for absorbance the
// 0 % and 100 % references of each chromatic.
void WriteRunRecords(const RunPlan& run, RunTableWriter& w, SplitMix64& rng)
{
    // The record marked "t" holds the start time of each cycle: 0, 30, 60 and so on. Even a run
    // with one cycle has it.
    int t = w.Append();
    w.Text(t, "CH", "t");
    for (int c = 1; c <= run.cycles; ++c)
        w.Number(t, CycleField(c), (c - 1) * kCycleTime);
    // The record marked "C" holds values around 25 for each cycle. It draws from the generator, so
    // a change of this condition alters the well values too.
    if (!run.wellMode && run.kind != Kind::Spectrum) {
        int r = w.Append();
        w.Text(r, "CH", "C");
        for (int c = 1; c <= run.cycles; ++c)
            w.Number(r, CycleField(c), 25.0 + rng.Noise(0.05));
    }
    // Two records per chromatic, told apart by the names 0ABS and 1ABS in the well field, which
    // WellName never yields.
    if (run.kind == Kind::Absorbance || run.kind == Kind::Orbital) {
        for (int ch = 0; ch < run.chroma; ++ch) {
            int zero = w.Append();
            w.Text(zero, "WELLNUM", "0ABS");
            w.Text(zero, "CH", std::to_string(ch + 1));
            w.Number(zero, "M1", 0.0);
            int full = w.Append();
            w.Text(full, "WELLNUM", "1ABS");
            w.Text(full, "CH", std::to_string(ch + 1));
            w.Number(full, "M1", 100.0);
        }
    }
}

// The measured values of record r: well number wellIndex at concentration conc, its k-th chromatic or channel (a
// spectrum: its k-th wavelength).
void WriteWellValues(
    const RunPlan& run, RunTableWriter& w, int r, const Well& well, int wellIndex, int k, double conc, SplitMix64& rng)
{
    switch (run.kind) {
    case Kind::Absorbance:
    case Kind::Orbital:
        w.Number(r, "M1", AbsorbanceValue(conc, rng));
        break;
    case Kind::Spectrum: {
        // k runs from 0 to 30, which gives 400 to 700; the curve has its top at k = 5, wavelength
        // 450.
        const double lambda = 400.0 + 10.0 * k;
        // The height depends on the position, not on the concentration: 0.18 for the first well,
        // 1.06 for the twelfth.
        const double peak = 0.1 + (wellIndex + 1) * 0.08;
        w.Number(r, "WAVELENGTH", lambda);
        w.Number(r, "M1", 0.04 + peak * std::exp(-0.5 * std::pow((lambda - 450.0) / 30.0, 2)) + rng.Noise(0.001));
        break;
    }
    case Kind::Kinetic: {
        // The signal rises from base towards base + a. For concentration 10 in the first
        // chromatic, a is 2500 and base 500, so cycle 3 at 60 s gives about 1033, or 1333 with the
        // pump's step.
        const double a = 2000.0 + 50.0 * conc * (k + 1);
        const double base = 500.0 * (k + 1);
        for (int c = 1; c <= run.cycles; ++c) {
            const double time = (c - 1) * kCycleTime;
            // Pump 1 injects at 15 s: a step from the second cycle on.
            const double step = run.pump && time > 15.0 ? 300.0 : 0.0;
            double value = base + a * (1.0 - std::exp(-0.004 * time)) + step + rng.Noise(5.0);
            // One gap in the second chromatic of run 2, at 480 s in the well of sample X7. The
            // noise has been drawn by then, so the gap does not shift the values after it.
            if (run.number == 2 && well.name == "B03" && k == 1 && c == 17)
                value = kMissing;
            w.Number(r, CycleField(c), value);
        }
        break;
    }
    case Kind::Polarisation: {
        // Channel A parallel, channel B perpendicular intensity.
        const double bound = conc / (conc + 10.0);
        // At concentration 10 half is bound, so the polarisation is 0.05 + 0.125 = 0.175, and a
        // total of 10000 splits into 5875 and 4125. The total is drawn anew for each channel, so
        // the two do not add up to the same sum exactly.
        for (int c = 1; c <= run.cycles; ++c) {
            const double total = 10000.0 + rng.Noise(50.0);
            const double polarisation = 0.05 + 0.25 * bound;
            const double parallel = total * (1.0 + polarisation) / 2.0;
            const double perpendicular = total * (1.0 - polarisation) / 2.0;
            w.Number(r, CycleField(c), k == 0 ? parallel : perpendicular);
        }
        break;
    }
    }
}

// The values depend on the order of the draws from rng: first the run records, then well by well
// the concentration, the temperature and the values. Reordering or adding a draw changes
// everything after it, also in later runs that share the generator.
bool WriteMeasurementTable(const RunPlan& run, const std::string& runDir, SplitMix64& rng, std::string* error)
{
    dbfio::Table table;
    const std::string path = runDir + "/" + std::to_string(run.number) + ".DBF";
    if (!table.create(path, dbfio::Level::Dbase3, MeasurementFields(run))) {
        *error = "cannot create " + path + ": " + table.error();
        return false;
    }
    RunTableWriter w(table, error);
    WriteRunRecords(run, w, rng);
    const std::vector<Well> wells = Layout(run);
    int wellIndex = 0;
    for (const Well& well : wells) {
        // Standards have their nominal value, samples a random one and blanks 0. It is settled
        // once per well, so all chromatics and channels of a well show the same concentration.
        const double conc
            = well.concentration >= 0 ? well.concentration : (well.content[0] == 'X' ? SampleConcentration(rng) : 0.0);
        // A spectrum has one record per wavelength; the other kinds have one for each combination
        // of chromatic and channel, numbered through in CH.
        const int records = run.kind == Kind::Spectrum ? run.chroma : run.chroma * run.channels;
        for (int k = 0; k < records; ++k) {
            const int r = w.Append();
            w.Text(r, "WELLNUM", well.name);
            w.Text(r, "CONTENT", well.content);
            w.Text(r, "CH", std::to_string(k + 1));
            w.Number(r, "DILUTION", 1.0);
            // In well mode the wells follow each other at intervals of 2.5, so B03 with index 14
            // gets 35.
            w.Number(r, "MTIME", run.wellMode ? wellIndex * 2.5 : 0.0);
            w.Number(r, "TEMP", 25.0 + rng.Noise(0.2));
            // The volume pump 1 gave each well.
            if (run.pump)
                w.Number(r, "VOLPUMP1", 50.0);
            if (well.concentration >= 0) {
                // Splits the value into mantissa and power of ten: 50 has the exponent 1 and
                // becomes 5 and 1. Blanks and samples leave both fields unset.
                const int exponent = static_cast<int>(std::floor(std::log10(well.concentration)));
                w.Number(r, "KONZ_MANT", well.concentration / std::pow(10.0, exponent));
                w.Number(r, "KONZ_CHAR", exponent);
            }
            WriteWellValues(run, w, r, well, wellIndex, k, conc, rng);
        }
        ++wellIndex;
    }
    // Checked before the table is flushed, so that the message naming the failed field is the one
    // returned.
    if (!w.Ok())
        return false;
    if (!table.flush() || !table.close()) {
        *error = "cannot write " + path + ": " + table.error();
        return false;
    }
    return true;
}

// Returns the document for the ST_MISC memo. An empty result is the only sign of failure, so a
// file that exists but is empty is reported as missing too.
std::string SettingsDocument(std::string* error)
{
    std::ifstream in(std::string(KIVO_MKREADERFIX_DATA) + "/testrun-settings.xml", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty())
        *error = "testrun-settings.xml missing";
    // Every line feed gets a carriage return in front, which counts on a data file that has bare
    // line feeds.
    std::string crlf;
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// Fills one TESTRUN record from the plan and returns whether all fields so far could be set,
// including those of earlier records, because the writer is shared.
bool WriteTestRunRecord(RunTableWriter& w, int r, const RunPlan& run, const std::string& settings, bool legacySchema)
{
    w.Number(r, "NR", run.number);
    w.Text(r, "TESTNAME", run.testName);
    w.Text(r, "ID1", "Plate " + std::to_string(run.number));
    w.Text(r, "COMMENT", run.comment);
    w.Text(r, "PLATENAME", "PLATE" + std::to_string(run.plateWells));
    // A run without a measurement table keeps a blank date but still has its time.
    if (run.table)
        w.Text(r, "DATE", "2024-03-05");
    w.Text(r, "TIME", run.time);
    w.Number(r, "MESSTYP", run.messTyp);
    w.Number(r, "MEASMODE", run.wellMode ? 1 : 0);
    w.Number(r, "MODE", run.wellMode ? 15 : 10);
    w.Number(r, "NOWELLS", run.plateWells);
    w.Number(r, "NOKINWIN", run.kinWin2 > 0 ? 2 : 1);
    w.Number(r, "KINWIN1", run.kinWin1);
    if (run.kinWin2 > 0)
        w.Number(r, "KINWIN2", run.kinWin2);
    // Must agree with kCycleTime, from which the "t" record is computed; the value is repeated
    // here. A single cycle has no interval.
    w.Number(r, "KINTIME", run.cycles > 1 ? 30.0 : 0.0);
    w.Number(r, "NOCHROMA", run.chroma);
    // A spectrum is described by LAMBDARNG and LSTEP further down instead of filters and gains.
    if (run.kind != Kind::Spectrum) {
        std::string gain, gainB, intTime;
        // One entry per chromatic: two give the gains "100;120;" and the times "40;40;".
        for (int c = 0; c < run.chroma; ++c) {
            gain += std::to_string(100 + 20 * c) + ";";
            intTime += "40;";
        }
        w.Text(r, "EXFILT", run.exFilt);
        w.Text(r, "EMFILT", run.emFilt);
        // The second channel repeats the emission filters and gains of the first.
        if (run.channels == 2) {
            w.Text(r, "EMFILTB", run.emFilt);
            w.Text(r, "GAINB", gain);
        }
        w.Text(r, "GAIN", gain);
        w.Text(r, "INTTIME", intTime);
    }
    w.Number(r, "FLASHES", 10);
    if (run.kFactor > 0)
        w.Number(r, "KFACTOR", run.kFactor);
    w.Number(r, "TIMERES", 0);
    w.Number(r, "TARGTEMP", 25.0);
    const bool pump = run.pump;
    w.Number(r, "NOPUMPS", pump ? 1 : 0);
    // All four pumps are written, the unused ones with F and zeros. The injection at 15 s lies
    // between cycles 1 and 2, which matches the step in the kinetic values.
    for (int p = 1; p <= 4; ++p) {
        const std::string n = std::to_string(p);
        w.Text(r, "PUMPUSED" + n, pump && p == 1 ? "T" : "F");
        w.Number(r, "INJTIME" + n, pump && p == 1 ? 15.0 : 0.0);
        w.Number(r, "INJCYC" + n, pump && p == 1 ? 1 : 0);
        w.Number(r, "INJSPEED" + n, pump && p == 1 ? 200 : 0);
    }
    w.Number(r, "WELLWIDTH", 6.96);
    w.Number(r, "WELLSHAPE", 0);
    w.Number(r, "SCANMODE", run.scanMode);
    w.Number(r, "SCANDIA", run.scanDiameter);
    if (run.kind == Kind::Spectrum) {
        // Range and step must fit the 31 chromatics of the plan and the wavelengths of
        // WriteWellValues: (700 - 400) / 10 + 1 = 31.
        w.Text(r, "LAMBDARNG", "400-700");
        w.Number(r, "LSTEP", 10);
    }
    w.Text(r, "READERTYPE", "HA");
    w.Text(r, "SERIALNUM", "HA0412345");
    w.Text(r, "SWVERSION", "5.20");
    w.Text(r, "USERNAME", "Operator1");
    w.Text(r, "CONCUNIT", "ng/ml");
    w.Text(r, "MODIFSTAT", "0");
    if (legacySchema)
        return w.Ok();
    // An audit entry is one line with tabs between its parts, closed by CR LF.
    w.Memo(r, "AUDIT",
        std::string("2024-03-05 ") + run.time + "\tOperator1\tCreated\tTest run " + std::to_string(run.number)
            + " measured\r\n");
    if (run.settings)
        w.Memo(r, "ST_MISC", settings);
    return w.Ok();
}

// Level 7 with every field; the older forms lack the long names or the mode.
bool WriteTestDef(
    const GeneratorOptions& options, const std::vector<RunPlan>& runs, const std::string& userRoot, std::string* error)
{
    dbfio::Table table;
    const std::string path = userRoot + "/TESTDEF.DBF";
    std::vector<Field> fields;
    dbfio::Level level = dbfio::Level::Dbase7;
    if (options.variant == "testdef-dbase3") {
        level = dbfio::Level::Dbase3;
        // dBASE III limits field names to ten characters, so ANZKINETICWINDOWS cannot occur in
        // this form.
        fields = {{"TSTNAME", 'C', 40, 0, 0}, {"CONF", 'N', 4, 0, 0}, {"KINETICS", 'N', 5, 0, 0}};
    } else {
        fields = {{"TSTNAME", 'C', 40, 0, 0}, {"CONF", 'N', 4, 0, 0}, {"ANZKINETICWINDOWS", 'N', 2, 0, 0},
            {"KINETICS", 'N', 5, 0, 0}, {"KINETICS4", 'N', 5, 0, 0}, {"ANZCHROMA", 'N', 2, 0, 0}};
        if (options.variant != "testdef-no-mode")
            fields.push_back({"MODE", 'N', 2, 0, 0});
    }
    if (!table.create(path, level, fields)) {
        *error = "cannot create " + path + ": " + table.error();
        return false;
    }
    RunTableWriter w(table, error);
    // Skips fields that the chosen form lacks, so the same lines below serve all three forms.
    // TSTNAME is in each of them and needs no such test.
    auto number = [&](int r, const char* field, double value) {
        if (table.fieldIndex(field) >= 0)
            w.Number(r, field, value);
    };
    std::map<std::string, bool> seen;
    for (const RunPlan& run : runs) {
        // Several runs share a test, and the first one decides its record: "FL Kinetic" gets the
        // 20 cycles of run 2's first window, not the 10 of run 10.
        if (seen[run.testName])
            continue;
        seen[run.testName] = true;
        const int r = w.Append();
        w.Text(r, "TSTNAME", run.testName);
        number(r, "CONF", run.messTyp + 1);
        number(r, "ANZKINETICWINDOWS", run.kinWin2 > 0 ? 2 : 1);
        number(r, "KINETICS", run.kinWin1);
        number(r, "KINETICS4", 0);
        number(r, "ANZCHROMA", run.chroma);
        number(r, "MODE", run.wellMode ? 25 : 20);
    }
    if (!w.Ok())
        return false;
    if (!table.flush() || !table.close()) {
        *error = "cannot write " + path + ": " + table.error();
        return false;
    }
    return true;
}

} // namespace

// Writes TESTRUN and the measurement tables into runDir and TESTDEF into userRoot. No signature or
// hash value exists yet; FinishRuns adds them and needs these files in place.
bool WriteRuns(
    const GeneratorOptions& options, const std::string& runDir, const std::string& userRoot, std::string* error)
{
    const std::vector<RunPlan> runs = Runs(options);
    // Read before any table is created, so a missing document fails without leaving files behind.
    const std::string settings = SettingsDocument(error);
    if (settings.empty())
        return false;
    // Shared by all runs that are not extra, in list order. A variant that leaves out a run
    // therefore has other values in the later runs than base has.
    SplitMix64 rng(options.seed);
    dbfio::Table testRun;
    const std::string path = runDir + "/TESTRUN.DBF";
    if (!testRun.create(path, dbfio::Level::Dbase3, TestRunFields(options))) {
        *error = "cannot create " + path + ": " + testRun.error();
        return false;
    }
    RunTableWriter w(testRun, error);
    for (const RunPlan& run : runs) {
        if (!WriteTestRunRecord(w, w.Append(), run, settings, LegacySchema(options)))
            return false;
        // A generator that depends only on the seed and the run number; the product wraps modulo
        // 2^64. Through it, asking for run 9 leaves the values of runs 10 and 11 unchanged.
        SplitMix64 own(options.seed ^ (0x9E3779B97F4A7C15ULL * static_cast<uint64_t>(run.number)));
        if (run.table && !WriteMeasurementTable(run, runDir, run.extra ? own : rng, error))
            return false;
    }
    if (!testRun.flush() || !testRun.close()) {
        *error = "cannot write " + path + ": " + testRun.error();
        return false;
    }
    // Comes last and uses the same list, so every test named in TESTRUN has its definition.
    return WriteTestDef(options, runs, userRoot, error);
}

namespace {

// Every field readerlib.ini or the rule document names exists in the tables written.
bool CheckNamedFields(const krl::ReaderConfig& config, const std::string& runDir, const std::string& dbMap,
    const std::vector<RunPlan>& runs, std::string* error)
{
    dbfio::Table testRun;
    if (!krl::openTestRunTable(config, runDir, false, &testRun, error))
        return false;
    // Pairs each key with a pointer to its value in config, so that the message can name the entry
    // in the file.
    for (const auto& [key, field] : {std::pair {"NumberField", &config.numberField}, {"HashField", &config.hashField},
             {"MarkField", &config.markField}, {"SignatureField", &config.signatureField},
             {"AuditField", &config.auditField}, {"ModifiedField", &config.modifiedField}}) {
        // An absent optional key names no field.
        if (!field->empty() && testRun.fieldIndex(*field) < 0) {
            *error = std::string("self-check: readerlib.ini ") + key + " \"" + *field + "\" is no field of "
                + config.testRunTable;
            return false;
        }
    }
    // Keeps all tables open for the loop over the named fields. The pointer to the new element is
    // used only during the call, so the vector may move its elements when it grows.
    std::vector<std::pair<int, dbfio::Table>> measurements;
    for (const RunPlan& run : runs) {
        if (run.table
            && !krl::openMeasurementTable(
                runDir, run.number, &measurements.emplace_back(run.number, dbfio::Table()).second, error))
            return false;
    }
    // A measurement field must be in every run's table, any other field in TESTRUN. The first
    // table that lacks it is the one reported.
    for (const DbMapField& named : DbMapFields(dbMap)) {
        std::string missing;
        if (!named.measurement && testRun.fieldIndex(named.field) < 0)
            missing = config.testRunTable;
        for (const auto& [number, table] : measurements)
            if (named.measurement && missing.empty() && table.fieldIndex(named.field) < 0)
                missing = std::to_string(number) + ".DBF";
        if (!missing.empty()) {
            *error
                = "self-check: DbMap.xml field \"" + named.field + "\" of sema " + named.sema + " is not in " + missing;
            return false;
        }
    }
    return true;
}

} // namespace

// Runs after WriteRuns and once readerlib.ini exists. The steps build on each other: check the
// field names, sign, store the hash values, change run 7, then check everything against the
// expected results.
bool FinishRuns(const GeneratorOptions& options, const InstallationFolders& folders, const std::string& dbMap,
    const krl::SigningKey& signerKey, std::string* error)
{
    const std::string& runDir = folders.runDir;
    krl::ReaderConfig config;
    if (!krl::loadReaderConfig(folders.libFolder, &config, error)) {
        *error = "readerlib.ini: " + *error;
        return false;
    }
    // The libraries must find the key where the program looks for it.
    std::error_code ec;
    // Both paths are resolved first, so a relative path or a symbolic link to the same file counts
    // as equal.
    if (config.hashKeyFile.empty()
        || fs::weakly_canonical(config.hashKeyFile, ec) != fs::weakly_canonical(folders.programKeyFile, ec)) {
        *error = "self-check: readerlib.ini HashKeyFile \"" + config.hashKeyFile
            + "\" is not the key file the program reads, " + folders.programKeyFile;
        return false;
    }
    const std::vector<RunPlan> runs = Runs(options);
    // The first list holds the runs with a measurement table, the second the signed runs that this
    // variant contains; with the legacy schema it is empty.
    std::vector<int> numbers;
    std::vector<int> signedRuns;
    for (const RunPlan& run : runs) {
        if (run.table)
            numbers.push_back(run.number);
        if (std::find(std::begin(kSignedRuns), std::end(kSignedRuns), run.number) != std::end(kSignedRuns))
            signedRuns.push_back(run.number);
    }
    // The names are checked first, so a wrong entry is reported with its key rather than as a
    // failure to sign.
    if (!CheckNamedFields(config, runDir, dbMap, runs, error)
        || !SignRuns(signerKey, config, runDir, signedRuns, error))
        return false;
    // Without hash values run 7 stays unchanged and no hash check takes place; only the signatures
    // are verified.
    if (options.noHash)
        return CheckSignatures(config, runDir, folders.userDbDir, numbers, signedRuns, error);
    std::string why;
    for (const RunPlan& run : runs) {
        if (!run.table)
            continue;
        if (krl::storeRunHash(config, runDir, run.number, &why) != krl::HashStore::Stored) {
            *error = "hash value of run " + std::to_string(run.number) + ": " + why;
            return false;
        }
    }
    // Run 7 is changed after hashing: C05, cycle 1, raised by 0.1.
    {
        // The table lives in its own block and is closed at the end, so the hash check below reads
        // the changed file.
        dbfio::Table table;
        if (!krl::openMeasurementTable(runDir, 7, &table, error))
            return false;
        // Open for writing.
        table.close();
        if (!table.open(krl::measurementTablePath(runDir, 7), true)) {
            *error = "run 7: " + table.error();
            return false;
        }
        for (int r = 0; r < table.recordCount(); ++r) {
            // The run has one chromatic and one channel, so C05 has a single record and the search
            // can stop there. The change of 0.1 is well above the four decimals that M1 stores.
            if (table.value(r, "WELLNUM") == "C05") {
                const double value = std::stod(table.value(r, "M1"));
                if (!table.setNumber(r, "M1", value + 0.1) || !table.flush()) {
                    *error = "run 7: " + table.error();
                    return false;
                }
                break;
            }
        }
        table.close();
    }
    // Covers run 8 too, which the hashing loop skipped. If run 7 were still valid here, the change
    // would not have reached the file or the check would not see it.
    for (const RunPlan& run : runs) {
        const krl::HashCheck expected = run.number == 7 ? krl::HashCheck::Changed
            : run.number == 8                           ? krl::HashCheck::CannotCompute
                                                        : krl::HashCheck::Valid;
        const krl::HashCheck got = krl::checkRunHash(config, runDir, run.number, &why);
        if (got != expected) {
            *error = "self-check: hash check of run " + std::to_string(run.number) + " gives "
                + std::to_string(static_cast<int>(got)) + " (" + why + ")";
            return false;
        }
    }
    // Comes after the change to run 7, so the signatures are verified on the files in their final
    // state.
    return CheckSignatures(config, runDir, folders.userDbDir, numbers, signedRuns, error);
}

} // namespace kivo::fix
