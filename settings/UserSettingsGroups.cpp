/*
 * Moves window, panel, list, format, printer, export and grid settings between the running program
 * and the name/value arrays of the settings manager. A group is a pair of functions: the collector
 * gets entries that already carry their names and fills in the values it knows, the restorer walks
 * stored entries and applies them; names neither knows are passed over. The state itself lives
 * elsewhere, in the program, print and number format options, the page setup, the export globals
 * and the main window behind GetKivoFormHost(), which may be null. The TKivoFormSettings methods
 * at the end tie the pairs to group ids, attribute lists and scopes.
 */
#include "settings/UserSettingsGroups.h"

#include "settings/KivoFormHost.h"
#include "settings/KivoMainSettings.h"
#include "settings/SettingsTextForms.h"

#include "core/ExportNames.h"
#include "core/GlobalPaths.h"
#include "core/StringUtils.h"
#include "core/formats/FormatSettings.h"
#include "core/formats/NumberFormats.h"
#include "core/settings/ProgramOptions.h"
#include "output/PageSetup.h"
#include "output/PrintObjects.h"

#include "core/settings/SettingsManager.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// The spellings that RestoreMainFormSettings puts in place of a stored name that differs just in
// case.
const QStringList kColorSchemes {QStringLiteral("Blue"), QStringLiteral("Silver"), QStringLiteral("Black")};
// The position in this list is the TColSortOrder value: sortOrderOf casts the index to the enum
// and sortOrderName indexes with it, so the order here must follow the enum.
const QStringList kSortOrderNames {
    QStringLiteral("soNone"), QStringLiteral("soAscending"), QStringLiteral("soDescending")};

// The comparison is exact and minds case, so a name must be spelled the same in the attribute
// list, the collector and the restorer.
bool isAttr(const TSettingValue& v, const char* name)
{
    return v.Name == QLatin1String(name);
}

// Gives the first entry of that name, or nullptr, which lets a caller tell "not stored" from a
// stored value. The pointer goes into the array and holds as long as the array is not changed.
const TSettingValue* findValue(const TSVArray& values, const char* name)
{
    for (const TSettingValue& v : values)
        if (isAttr(v, name))
            return &v;
    return nullptr;
}

QStringList attributeNames(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* n : list)
        result.append(QString::fromLatin1(n));
    return result;
}

TColSortOrder sortOrderOf(const QString& name)
{
    // Blanks around the name are dropped, but case counts: " soAscending" gives index 1, while
    // "soascending" is not found and gives soNone.
    const qsizetype at = kSortOrderNames.indexOf(name.trimmed());
    return at < 0 ? soNone : TColSortOrder(at);
}

QString sortOrderName(TColSortOrder order)
{
    // An order outside the list is written as the first name, "soNone", instead of reading past
    // the end.
    return kSortOrderNames.value(int(order), kSortOrderNames[0]);
}

// The four table view columns in the order of their attributes.
struct TTableColumn {
    // The start of the attribute names; "Width", "Grouped", "SortOrder" or "Pos" is added to it,
    // as in "TableViewWellColWidth".
    const char* Prefix;
    // A function rather than a reference, so the column's settings object is fetched when a value
    // is moved and not while this table is initialised.
    TColSettingsObj& (*Settings)();
};
// No prefix here is the start of another one, so an attribute name matches at most one row when
// the collector and restorer test with startsWith. A new row must keep this.
const TTableColumn kTableColumns[]
    = {{"TableViewWellCol", &TableViewWellColSettings}, {"TableViewWellRow", &TableViewWellRowSettings},
        {"TableViewContent", &TableViewContentSettings}, {"TableViewGroup", &TableViewGroupSettings}};

// The parts of a "(...)" entry: split at ";", the caption keeps any ";" of its own (the fixed parts are at the end).
QStringList entryParts(const QString& entry, int fixedParts)
{
    QStringList parts = entry.split(QLatin1Char(';'));
    // A text with too few parts comes back as it was split, so callers must check the size before
    // they use the fixed parts.
    if (parts.size() <= fixedParts)
        return parts;
    // With two fixed parts, "a;b;Name;True" splits in four; the last two are the tail and the rest
    // is joined again, giving "a;b", "Name", "True".
    const QStringList tail = parts.mid(parts.size() - fixedParts);
    QStringList result {parts.mid(0, parts.size() - fixedParts).join(QLatin1Char(';'))};
    result.append(tail);
    return result;
}

} // namespace

// ---- attribute lists

const QStringList& MainFormAttributes()
{
    // "Heigth" is spelled this way here and in the code that compares names; changing one place
    // alone would lose the value. A name added here also needs a branch in CollectMainFormSettings
    // and RestoreMainFormSettings.
    static const QStringList list
        = attributeNames({"Width", "Heigth", "Top", "Left", "WindowState", "ShowSpectrumBackground", "ShowSpectrumBar",
            "SpectrumBackgroundPaleFactor", "WorkflowAppendMode", "NumRows", "ShowQuickCaptions", "ClassicMenuStyle",
            "PrintBlackWhite", "ChromaticLinesColored", "NumMRUListEntries", "PrintMicroplates16To384Pages",
            "PrintMicroplates1536Pages", "PrintHeader", "PrintFooter", "FixToolBar", "Office2007RibbonMenu",
            "ColorScheme", "DefaultEntryFontName", "DefaultEntryFontSize", "DefaultEntryFontStyle"});
    return list;
}

const QStringList& NavigationPanelAttributes()
{
    // DockIndex and DockType stand before ParentDockControl because RestoreNavigationPanel docks
    // as soon as it meets ParentDockControl, with the index and type it has read until then.
    static const QStringList list
        = attributeNames({"Width", "Heigth", "Top", "Left", "AutoHide", "DockIndex", "DockType", "ParentDockControl"});
    return list;
}

const QStringList& FloatFormAttributes()
{
    // The same four names as the bounds of the navigation panel, which is why collectPanelBounds
    // can fill both groups.
    static const QStringList list = attributeNames({"Width", "Heigth", "Top", "Left"});
    return list;
}

const QStringList& TableColumnAttributes()
{
    // Built from kTableColumns, so a row added there brings its four attributes with it: four
    // prefixes times four kinds make 16 names, starting with "TableViewWellColWidth".
    static const QStringList list = [] {
        QStringList l;
        for (const TTableColumn& c : kTableColumns)
            for (const char* kind : {"Width", "Grouped", "SortOrder", "Pos"})
                l.append(QString::fromLatin1(c.Prefix) + QString::fromLatin1(kind));
        return l;
    }();
    return list;
}

const QStringList& NumberFormatAttributes()
{
    static const QStringList list = attributeNames({"StandardNumberFormats", "NumberFormat", "MaxAfterDecDigits",
        "MaxPreDecDigits", "KinTimesAllwaysInSec", "KinTimesLowerBorder", "KinTimesUpperBorder",
        "KinTimesSecondMilliSecondBorder", "KinTimeFormat", "TimeSeparator"});
    return list;
}

const QStringList& PrinterSettingsAttributes()
{
    static const QStringList list = attributeNames({"SelectedPrinterIdx", "LastUsedPDFPrintingPath",
        "LastUsedHTMLPrintingPath", "PrintPageLeftMargin", "PrintPageRightMargin", "PrintPageTopMargin",
        "PrintPageBottomMargin", "PrintHeaderSpace", "PrintFooterSpace", "PrintPrevShowMarginLines"});
    return list;
}

const QStringList& CSVSettingsAttributes()
{
    static const QStringList list
        = attributeNames({"CSVPath", "CSVExt", "CSVSep", "CSVHeader", "CSVOverwrite", "CSVFileName", "CSVFileList"});
    return list;
}

// ---- fonts

QString FontStyleText(const TFontRec& font)
{
    QString text;
    // The place in this array is the number written: bold and underlined gives "0;2;", a plain
    // font gives an empty text. ReadFontStyleText maps the same numbers back.
    const bool styles[] = {font.Bold, font.Italic, font.Underline, font.StrikeOut};
    for (int i = 0; i < 4; ++i)
        if (styles[i])
            text += QString::number(i) + QLatin1Char(';');
    return text;
}

void ReadFontStyleText(const QString& text, TFontRec& font, int* skipped)
{
    // The text describes the whole style, so all four flags are cleared first; an empty text makes
    // the font plain.
    font.Bold = font.Italic = font.Underline = font.StrikeOut = false;
    for (const QString& part : text.split(QLatin1Char(';'))) {
        if (part.trimmed().isEmpty())
            continue;
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        // "0;x;2;" sets bold and underline and counts one skip. skipped may be null when the
        // caller does not want the count. A number outside 0..3 is passed over without being
        // counted.
        if (!ok) {
            if (skipped)
                ++*skipped;
            continue;
        }
        if (n == 0)
            font.Bold = true;
        else if (n == 1)
            font.Italic = true;
        else if (n == 2)
            font.Underline = true;
        else if (n == 3)
            font.StrikeOut = true;
    }
}

// Quotes and line breaks already have a meaning in a CSV text, and an empty separator would run
// the fields together. More than one character is allowed.
bool IsUsableCsvSeparator(const QString& separator)
{
    return !separator.isEmpty() && !separator.contains(QLatin1Char('"')) && !separator.contains(QLatin1Char('\r'))
        && !separator.contains(QLatin1Char('\n'));
}

// ---- main window

void CollectMainFormSettings(TSVArray& values)
{
    // Without a main window the placement comes from a default TWindowPlacement, the header and
    // footer texts are empty and FixToolBar is true; the other values do not need the window.
    IKivoFormHost* host = GetKivoFormHost();
    // One copy of the options serves the whole loop, so the collected values belong together.
    const TProgramOptions o = GetProgramOptions();
    const TPrintOptions& print = PrintOptions();
    const TWindowPlacement place = host ? host->GetWindowPlacement() : TWindowPlacement();
    for (TSettingValue& v : values) {
        if (isAttr(v, "Width"))
            v.Value = place.Width;
        else if (isAttr(v, "Heigth"))
            v.Value = place.Height;
        else if (isAttr(v, "Top"))
            v.Value = place.Top;
        else if (isAttr(v, "Left"))
            v.Value = place.Left;
        else if (isAttr(v, "WindowState"))
            v.Value = QVariant::fromValue<quint8>(quint8(std::clamp(place.WindowState, 0, 2)));
        else if (isAttr(v, "ShowSpectrumBackground"))
            v.Value = o.ShowSpectrumBackground;
        else if (isAttr(v, "ShowSpectrumBar"))
            v.Value = o.ShowSpectrumBar;
        else if (isAttr(v, "SpectrumBackgroundPaleFactor"))
            v.Value = o.SpectrumBackgroundPaleFactor;
        else if (isAttr(v, "WorkflowAppendMode"))
            v.Value = o.WorkflowAppendMode;
        else if (isAttr(v, "NumRows"))
            v.Value = o.NumRows;
        else if (isAttr(v, "ShowQuickCaptions"))
            v.Value = o.ShowQuickCaptions;
        else if (isAttr(v, "ClassicMenuStyle"))
            v.Value = o.ClassicMenuStyle;
        else if (isAttr(v, "PrintBlackWhite"))
            v.Value = print.PrintBlackWhite;
        else if (isAttr(v, "ChromaticLinesColored"))
            v.Value = o.ChromaticLinesColored;
        else if (isAttr(v, "NumMRUListEntries"))
            v.Value = o.NumMRUListEntries;
        else if (isAttr(v, "PrintMicroplates16To384Pages"))
            v.Value = print.PrintMicroplates16To384Pages;
        else if (isAttr(v, "PrintMicroplates1536Pages"))
            v.Value = print.PrintMicroplates1536Pages;
        else if (isAttr(v, "PrintHeader"))
            v.Value = host ? host->SaveHeaderFooter(true) : QString();
        else if (isAttr(v, "PrintFooter"))
            v.Value = host ? host->SaveHeaderFooter(false) : QString();
        else if (isAttr(v, "FixToolBar"))
            v.Value = host ? host->GetFixToolBar() : true;
        else if (isAttr(v, "Office2007RibbonMenu"))
            v.Value = o.Office2007RibbonMenu;
        else if (isAttr(v, "ColorScheme"))
            v.Value = o.ColorScheme;
        else if (isAttr(v, "DefaultEntryFontName"))
            v.Value = o.DefaultEntryFont.Name;
        else if (isAttr(v, "DefaultEntryFontSize"))
            v.Value = int32_t(std::lround(o.DefaultEntryFont.PointSize));
        else if (isAttr(v, "DefaultEntryFontStyle"))
            v.Value = FontStyleText(o.DefaultEntryFont);
    }
    // Gets the same array after the loop, so a value it writes replaces one set above.
    CollectViewModeValues(values);
}

// Changes are gathered in the copy o and stored once by SetProgramOptions, whereas print options
// and window settings are applied as they are met. The copy "before" stays untouched and tells at
// the end which parts of the window need a refresh.
void RestoreMainFormSettings(const TSVArray& values)
{
    IKivoFormHost* host = GetKivoFormHost();
    const TProgramOptions before = GetProgramOptions();
    TProgramOptions o = before;
    TPrintOptions& print = PrintOptions();
    bool menuStyle = false;
    // The four bounds go to the window in one call, and before the loop, so that WindowState
    // follows them wherever it stands in the array. With none of them stored the window stays
    // where it is; with just Width 800 stored the call is 0, 0, 800, 100.
    if (host
        && (findValue(values, "Width") || findValue(values, "Heigth") || findValue(values, "Top")
            || findValue(values, "Left"))) {
        const auto read = [&](const char* name, int32_t def) {
            const TSettingValue* v = findValue(values, name);
            return v ? StoredInt(*v, def) : def;
        };
        host->SetWindowBounds(read("Left", 0), read("Top", 0), read("Width", 200), read("Heigth", 100));
    }
    int skippedStyles = 0;
    QString firstSkipped;
    for (const TSettingValue& v : values) {
        if (isAttr(v, "WindowState")) {
            const int32_t state = StoredInt(v, 0);
            if (host) {
                // State 2 first moves the window to the top left corner. The size read back here
                // already includes the bounds restored above, so it is kept.
                if (state == 2) {
                    const TWindowPlacement now = host->GetWindowPlacement();
                    host->SetWindowBounds(0, 0, now.Width, now.Height);
                }
                host->SetWindowState(std::clamp(state, 0, 2));
            }
        } else if (isAttr(v, "ShowSpectrumBackground"))
            o.ShowSpectrumBackground = StoredBool(v, o.ShowSpectrumBackground);
        else if (isAttr(v, "ShowSpectrumBar"))
            o.ShowSpectrumBar = StoredBool(v, o.ShowSpectrumBar);
        else if (isAttr(v, "SpectrumBackgroundPaleFactor"))
            o.SpectrumBackgroundPaleFactor = StoredDouble(v, o.SpectrumBackgroundPaleFactor);
        else if (isAttr(v, "WorkflowAppendMode"))
            o.WorkflowAppendMode = StoredBool(v, o.WorkflowAppendMode);
        else if (isAttr(v, "NumRows"))
            o.NumRows = StoredInt(v, o.NumRows);
        else if (isAttr(v, "ShowQuickCaptions"))
            o.ShowQuickCaptions = StoredBool(v, true);
        else if (isAttr(v, "ClassicMenuStyle"))
            o.ClassicMenuStyle = std::clamp(StoredInt(v, 0), 0, 2);
        else if (isAttr(v, "PrintBlackWhite"))
            print.PrintBlackWhite = StoredBool(v, false);
        else if (isAttr(v, "ChromaticLinesColored"))
            o.ChromaticLinesColored = StoredBool(v, o.ChromaticLinesColored);
        else if (isAttr(v, "NumMRUListEntries"))
            o.NumMRUListEntries = StoredInt(v, 5);
        else if (isAttr(v, "PrintMicroplates16To384Pages"))
            print.PrintMicroplates16To384Pages = StoredInt(v, 0);
        else if (isAttr(v, "PrintMicroplates1536Pages"))
            print.PrintMicroplates1536Pages = StoredInt(v, 0);
        else if (isAttr(v, "PrintHeader") || isAttr(v, "PrintFooter")) {
            if (host)
                host->LoadHeaderFooter(isAttr(v, "PrintHeader"), StoredString(v, {}));
        } else if (isAttr(v, "FixToolBar")) {
            if (host)
                host->SetFixToolBar(StoredBool(v, true));
        } else if (isAttr(v, "Office2007RibbonMenu")) {
            // Being stored is enough to ask for ApplyMenuStyle below, even if the value is the
            // same as before.
            o.Office2007RibbonMenu = StoredBool(v, true);
            menuStyle = true;
        } else if (isAttr(v, "ColorScheme")) {
            QString name = StoredString(v, QStringLiteral("Blue")).trimmed();
            // "silver" becomes "Silver"; a name not in the list goes on unchanged. With a window,
            // the name that SetColorScheme returns is the one kept, not the one asked for.
            for (const QString& scheme : kColorSchemes)
                if (scheme.compare(name, Qt::CaseInsensitive) == 0)
                    name = scheme;
            o.ColorScheme = host ? host->SetColorScheme(name) : name;
        } else if (isAttr(v, "DefaultEntryFontName"))
            o.DefaultEntryFont.Name = StoredString(v, QStringLiteral("Tahoma"));
        else if (isAttr(v, "DefaultEntryFontSize"))
            o.DefaultEntryFont.PointSize = StoredInt(v, 8);
        else if (isAttr(v, "DefaultEntryFontStyle")) {
            const QString text = StoredString(v, {});
            // The reader reports just a count, so the whole style text stands in for the first
            // skipped entry in the report.
            ReadFontStyleText(text, o.DefaultEntryFont, &skippedStyles);
            if (skippedStyles > 0)
                firstSkipped = text;
        }
    }
    // Does nothing for a count of 0, so it needs no test here.
    ReportSkippedEntries(skippedStyles, firstSkipped, MainFormGroupId, QStringLiteral("DefaultEntryFontStyle"));
    // Must come before the window calls below: the Apply functions are given no values, so the new
    // options have to be in place by then.
    SetProgramOptions(o);
    RestoreViewModeValues(values);
    // Options and view mode values are already restored at this point, so they also work without a
    // main window; just the refreshes are left out.
    if (!host)
        return;
    if (menuStyle)
        host->ApplyMenuStyle();
    // Compared with the options from before the loop, so a restore that changes neither value does
    // not refresh the display.
    if (o.ShowQuickCaptions != before.ShowQuickCaptions || o.ClassicMenuStyle != before.ClassicMenuStyle)
        host->ApplyDisplayOptions();
    // The same test for the values that concern rows and the list of last opened runs.
    if (o.WorkflowAppendMode != before.WorkflowAppendMode || o.NumRows != before.NumRows
        || o.NumMRUListEntries != before.NumMRUListEntries)
        host->ApplyRowOptions();
}

// ---- navigation panel and float form

namespace {

// The bounds both panel groups store; false for any other attribute.
bool collectPanelBounds(TSettingValue& v, const TDockPanelState& s)
{
    if (isAttr(v, "Width"))
        v.Value = s.Width;
    else if (isAttr(v, "Heigth"))
        v.Value = s.Height;
    else if (isAttr(v, "Top"))
        v.Value = s.Top;
    else if (isAttr(v, "Left"))
        v.Value = s.Left;
    else
        return false;
    return true;
}

} // namespace

void CollectNavigationPanel(TSVArray& values)
{
    IKivoFormHost* host = GetKivoFormHost();
    TDockPanelState s;
    // Without a window or a panel state the array is left as it came, rather than filled with
    // default bounds.
    if (!host || !host->GetNavigationPanel(s))
        return;
    for (TSettingValue& v : values) {
        if (collectPanelBounds(v, s))
            continue;
        if (isAttr(v, "AutoHide"))
            v.Value = s.AutoHide;
        else if (isAttr(v, "DockIndex"))
            v.Value = s.DockIndex;
        else if (isAttr(v, "DockType"))
            v.Value = QVariant::fromValue<quint8>(quint8(std::clamp(s.DockType, 0, 255)));
        else if (isAttr(v, "ParentDockControl"))
            v.Value = s.Floating ? QString() : s.ParentDockControl;
    }
}

// Docks or floats the panel first, then sets its bounds, then auto-hide. registerFloatForm is
// called when docking fails and may be empty; RegisterWindowSettings passes one that registers the
// float form's group.
void RestoreNavigationPanel(const TSVArray& values, const std::function<void()>& registerFloatForm)
{
    IKivoFormHost* host = GetKivoFormHost();
    TDockPanelState now;
    if (!host || !host->GetNavigationPanel(now))
        return;
    // These starting values hold for attributes that are not stored. One that is stored but does
    // not convert gives index 0 or type 0 instead.
    int32_t index = -1;
    int32_t type = 2;
    int32_t bounds[4] = {200, 100, 0, 0}; // width, height, top, left
    bool haveBounds = false;
    bool autoHide = false;
    bool docked = false;
    for (const TSettingValue& v : values) {
        if (isAttr(v, "DockIndex"))
            index = StoredInt(v, 0);
        else if (isAttr(v, "DockType"))
            type = StoredInt(v, 0);
        else if (isAttr(v, "ParentDockControl")) {
            // Uses the index and type read so far, so entries for them that come later in the
            // array have no effect on the docking.
            docked = host->DockNavigationPanel(StoredString(v, {}), type, index);
            if (!docked) {
                host->FloatNavigationPanel();
                if (registerFloatForm)
                    registerFloatForm();
            }
        } else if (isAttr(v, "Width")) {
            bounds[0] = StoredInt(v, 200), haveBounds = true;
        } else if (isAttr(v, "Heigth")) {
            bounds[1] = StoredInt(v, 100), haveBounds = true;
        } else if (isAttr(v, "Top")) {
            bounds[2] = StoredInt(v, 0), haveBounds = true;
        } else if (isAttr(v, "Left")) {
            bounds[3] = StoredInt(v, 0), haveBounds = true;
        } else if (isAttr(v, "AutoHide"))
            autoHide = StoredBool(v, false);
    }
    // The array holds width, height, top, left, but the call takes left, top, width, height, hence
    // the indexes 3, 2, 0, 1. If none of the four was stored, the bounds that docking gave stay.
    if (haveBounds)
        host->SetNavigationPanelBounds(bounds[3], bounds[2], bounds[0], bounds[1]);
    // Called even when AutoHide is not stored; the panel then gets false.
    host->SetNavigationPanelAutoHide(autoHide);
}

void CollectFloatForm(TSVArray& values)
{
    IKivoFormHost* host = GetKivoFormHost();
    TDockPanelState s;
    if (!host || !host->GetNavigationPanel(s))
        return;
    // The result is not needed: this group holds bounds and nothing else, so any other name is
    // simply left alone.
    for (TSettingValue& v : values)
        collectPanelBounds(v, s);
}

void RestoreFloatForm(const TSVArray& values)
{
    IKivoFormHost* host = GetKivoFormHost();
    TDockPanelState s;
    // s is not used after this; the call checks that there is a panel to move.
    if (!host || !host->GetNavigationPanel(s))
        return;
    const auto read = [&](const char* name, int32_t def) {
        const TSettingValue* v = findValue(values, name);
        return v ? StoredInt(*v, def) : def;
    };
    // Unlike RestoreNavigationPanel this sets the bounds even when none is stored; missing ones
    // become 0, 0, 200 and 100.
    host->SetNavigationPanelBounds(read("Left", 0), read("Top", 0), read("Width", 200), read("Heigth", 100));
}

// ---- template buttons and last opened test runs

void CollectTemplateButtonSettings(TSVArray& values)
{
    IKivoFormHost* host = GetKivoFormHost();
    if (!host)
        return;
    QString names;
    QString captions;
    // Both texts come from one call, so they describe the same set of buttons.
    host->CollectTemplateButtons(names, captions);
    for (TSettingValue& v : values) {
        if (isAttr(v, "TemplateNames"))
            v.Value = names;
        else if (isAttr(v, "TemplateButtonNames"))
            v.Value = captions;
    }
}

void RestoreTemplateButtonSettings(const TSVArray& values)
{
    IKivoFormHost* host = GetKivoFormHost();
    if (!host)
        return;
    QString names;
    QString captions;
    for (const TSettingValue& v : values) {
        if (isAttr(v, "TemplateNames"))
            names = StoredString(v, {});
        else if (isAttr(v, "TemplateButtonNames"))
            captions = StoredString(v, {});
    }
    // The loop reads both texts first because the buttons are rebuilt from the pair, whichever
    // entry comes first. Without names the present buttons stay, even if captions were stored.
    if (!names.trimmed().isEmpty())
        host->RecreateTemplateButtons(names, captions);
}

void CollectMRUList(TSVArray& values)
{
    IKivoFormHost* host = GetKivoFormHost();
    if (!host)
        return;
    const QStringList list = host->GetMRUList();
    QString text;
    // Written from the end of the list to its start: a window list A, B, C is stored as "C;B;A;".
    // RestoreMRUList depends on this order.
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        text += list[i] + QLatin1Char(';');
    for (TSettingValue& v : values)
        if (isAttr(v, "MRUList"))
            v.Value = text;
}

void RestoreMRUList(const TSVArray& values)
{
    IKivoFormHost* host = GetKivoFormHost();
    const TSettingValue* v = findValue(values, "MRUList");
    // No stored entry leaves the window's list alone, while a stored empty text goes on and sets
    // an empty list.
    if (!host || !v)
        return;
    // Prepending turns the stored order round again: "C;B;A;" grows from C over B, C to A, B, C.
    // The empty part after the last ";" is dropped.
    QStringList newestFirst;
    // Each part is added as the newest; a rest without ";" too.
    for (const QString& part : StoredString(*v, {}).split(QLatin1Char(';')))
        if (!part.isEmpty())
            newestFirst.prepend(part);
    host->SetMRUList(newestFirst);
}

// ---- table columns

void CollectTableColumns(TSVArray& values)
{
    for (TSettingValue& v : values)
        for (const TTableColumn& c : kTableColumns) {
            const QString prefix = QString::fromLatin1(c.Prefix);
            if (!v.Name.startsWith(prefix))
                continue;
            // What is left after the prefix picks the field: "TableViewWellColSortOrder" leaves
            // "SortOrder".
            const QString kind = v.Name.mid(prefix.size());
            const TColSettingsObj& s = c.Settings();
            if (kind == QLatin1String("Width"))
                v.Value = s.Width;
            else if (kind == QLatin1String("Grouped"))
                v.Value = s.Grouped;
            else if (kind == QLatin1String("SortOrder"))
                v.Value = sortOrderName(s.SortOrder);
            else if (kind == QLatin1String("Pos"))
                v.Value = s.Position;
        }
}

void RestoreTableColumns(const TSVArray& values)
{
    for (const TSettingValue& v : values)
        for (const TTableColumn& c : kTableColumns) {
            const QString prefix = QString::fromLatin1(c.Prefix);
            if (!v.Name.startsWith(prefix))
                continue;
            const QString kind = v.Name.mid(prefix.size());
            // A reference to the live settings of the column, so the assignments below need no
            // storing step. Width, Grouped and Pos become -1 when their value does not convert,
            // the sort order becomes soNone.
            TColSettingsObj& s = c.Settings();
            if (kind == QLatin1String("Width"))
                s.Width = StoredInt(v, -1);
            else if (kind == QLatin1String("Grouped"))
                s.Grouped = StoredInt(v, -1);
            else if (kind == QLatin1String("SortOrder"))
                s.SortOrder = sortOrderOf(StoredString(v, QStringLiteral("soNone")));
            else if (kind == QLatin1String("Pos"))
                s.Position = StoredInt(v, -1);
        }
}

// ---- number formats

void CollectNumberFormats(TSVArray& values)
{
    const TNumberFormatOptions o = GetNumberFormatOptions();
    for (TSettingValue& v : values) {
        if (isAttr(v, "StandardNumberFormats"))
            v.Value = GetUserFormatsXML();
        else if (isAttr(v, "NumberFormat"))
            v.Value = QVariant::fromValue<quint16>(GetDecimalSeparatorMode());
        else if (isAttr(v, "MaxAfterDecDigits"))
            v.Value = o.MaxAfterDecDigits;
        else if (isAttr(v, "MaxPreDecDigits"))
            v.Value = o.MaxPreDecDigits;
        else if (isAttr(v, "KinTimesAllwaysInSec"))
            v.Value = QVariant::fromValue<qint16>(qint16(o.KinTimesAllwaysInSec));
        else if (isAttr(v, "KinTimesLowerBorder"))
            v.Value = int32_t(std::lround(o.KinTimesLowerBorder));
        else if (isAttr(v, "KinTimesUpperBorder"))
            v.Value = int32_t(std::lround(o.KinTimesUpperBorder));
        else if (isAttr(v, "KinTimesSecondMilliSecondBorder"))
            v.Value = int32_t(std::lround(o.KinTimesSecondMilliSecondBorder));
        else if (isAttr(v, "KinTimeFormat"))
            v.Value = o.KinTimeFormat;
        else if (isAttr(v, "TimeSeparator"))
            v.Value = QString(GetFormatSettings().TimeSeparator);
    }
}

void RestoreNumberFormats(const TSVArray& values)
{
    IKivoFormHost* host = GetKivoFormHost();
    // The digit counts, borders and time format are gathered in this copy and stored after the
    // loop. User formats, decimal separator and time separator have their own setters and apply at
    // once.
    TNumberFormatOptions o = GetNumberFormatOptions();
    for (const TSettingValue& v : values) {
        if (isAttr(v, "StandardNumberFormats")) {
            const QString xml = StoredString(v, {});
            // A blank text keeps the user formats that are loaded now.
            if (!xml.trimmed().isEmpty())
                SetUserFormatsFromXML(xml);
        } else if (isAttr(v, "NumberFormat")) {
            const int32_t mode = StoredInt(v, 0);
            // With the mode unchanged the window is just asked to update its entry fields.
            // DecimalSeparatorChanged is kept for a real change and is called after the new mode
            // is set.
            if (mode == GetDecimalSeparatorMode()) {
                if (host)
                    host->UpdateEntryFieldSeparators();
            } else {
                // Limited before the cast to an unsigned type: -1 becomes 0 and 5 becomes 1, where
                // a bare cast of -1 would give 65535.
                SetDecimalSeparatorMode(uint16_t(std::clamp(mode, 0, 1)));
                if (host)
                    host->DecimalSeparatorChanged();
            }
        } else if (isAttr(v, "MaxAfterDecDigits"))
            o.MaxAfterDecDigits = StoredInt(v, 6);
        else if (isAttr(v, "MaxPreDecDigits"))
            o.MaxPreDecDigits = StoredInt(v, 6);
        else if (isAttr(v, "KinTimesAllwaysInSec"))
            o.KinTimesAllwaysInSec = StoredInt(v, 0);
        else if (isAttr(v, "KinTimesLowerBorder"))
            o.KinTimesLowerBorder = StoredInt(v, int32_t(o.KinTimesLowerBorder));
        else if (isAttr(v, "KinTimesUpperBorder"))
            o.KinTimesUpperBorder = StoredInt(v, int32_t(o.KinTimesUpperBorder));
        else if (isAttr(v, "KinTimesSecondMilliSecondBorder"))
            o.KinTimesSecondMilliSecondBorder = StoredInt(v, int32_t(o.KinTimesSecondMilliSecondBorder));
        else if (isAttr(v, "KinTimeFormat"))
            o.KinTimeFormat = StoredString(v, o.KinTimeFormat);
        else if (isAttr(v, "TimeSeparator")) {
            // An empty text keeps the current separator.
            const QString text = StoredString(v, {});
            // The separator is a single character, so just the first one of a longer text is used;
            // the test also keeps at(0) within the text.
            if (!text.isEmpty())
                SetTimeSeparator(text.at(0));
        }
    }
    // Stores the options and recomputes the limits (UpdateScientificLimits).
    SetNumberFormatOptions(o);
}

// ---- printer

void CollectPrinterSettings(TSVArray& values)
{
    const TPageSetup& p = PageSetup();
    IKivoFormHost* host = GetKivoFormHost();
    for (TSettingValue& v : values) {
        if (isAttr(v, "SelectedPrinterIdx"))
            v.Value = p.SelectedPrinterIdx;
        else if (isAttr(v, "LastUsedPDFPrintingPath"))
            v.Value = p.LastUsedPDFPrintingPath;
        else if (isAttr(v, "LastUsedHTMLPrintingPath"))
            v.Value = p.LastUsedHTMLPrintingPath;
        else if (isAttr(v, "PrintPageLeftMargin"))
            v.Value = p.LeftMargin;
        else if (isAttr(v, "PrintPageRightMargin"))
            v.Value = p.RightMargin;
        else if (isAttr(v, "PrintPageTopMargin"))
            v.Value = p.TopMargin;
        else if (isAttr(v, "PrintPageBottomMargin"))
            v.Value = p.BottomMargin;
        else if (isAttr(v, "PrintHeaderSpace"))
            v.Value = p.HeaderSpace;
        else if (isAttr(v, "PrintFooterSpace"))
            v.Value = p.FooterSpace;
        else if (isAttr(v, "PrintPrevShowMarginLines"))
            v.Value = host ? host->GetShowMarginLines() : true;
    }
}

void RestorePrinterSettings(const TSVArray& values)
{
    // The live page setup, changed entry by entry. Margins and the header and footer space keep
    // their current value when the stored one does not convert, the printer index becomes -1 and
    // the two paths become empty.
    TPageSetup& p = PageSetup();
    IKivoFormHost* host = GetKivoFormHost();
    for (const TSettingValue& v : values) {
        if (isAttr(v, "SelectedPrinterIdx"))
            p.SelectedPrinterIdx = StoredInt(v, -1);
        else if (isAttr(v, "LastUsedPDFPrintingPath"))
            p.LastUsedPDFPrintingPath = StoredString(v, {});
        else if (isAttr(v, "LastUsedHTMLPrintingPath"))
            p.LastUsedHTMLPrintingPath = StoredString(v, {});
        else if (isAttr(v, "PrintPageLeftMargin"))
            p.LeftMargin = StoredDouble(v, p.LeftMargin);
        else if (isAttr(v, "PrintPageRightMargin"))
            p.RightMargin = StoredDouble(v, p.RightMargin);
        else if (isAttr(v, "PrintPageTopMargin"))
            p.TopMargin = StoredDouble(v, p.TopMargin);
        else if (isAttr(v, "PrintPageBottomMargin"))
            p.BottomMargin = StoredDouble(v, p.BottomMargin);
        else if (isAttr(v, "PrintHeaderSpace"))
            p.HeaderSpace = StoredDouble(v, p.HeaderSpace);
        else if (isAttr(v, "PrintFooterSpace"))
            p.FooterSpace = StoredDouble(v, p.FooterSpace);
        else if (isAttr(v, "PrintPrevShowMarginLines") && host)
            host->SetShowMarginLines(StoredBool(v, host->GetShowMarginLines()));
    }
}

// ---- CSV and Excel export

void CollectCSVSettings(TSVArray& values)
{
    for (TSettingValue& v : values) {
        if (isAttr(v, "CSVPath"))
            v.Value = ExportDir;
        else if (isAttr(v, "CSVExt"))
            v.Value = ExportFormat;
        else if (isAttr(v, "CSVSep"))
            v.Value = CsvSeparator;
        else if (isAttr(v, "CSVHeader"))
            v.Value = CsvWithHeader;
        else if (isAttr(v, "CSVOverwrite"))
            v.Value = CsvOverwriteWithoutAsking;
        else if (isAttr(v, "CSVFileName"))
            v.Value = ExportNamePattern;
        else if (isAttr(v, "CSVFileList")) {
            QString text;
            // Without a list the text stays empty, and RestoreCSVSettings answers a blank text
            // with GetExportNamePatterns().
            if (ExportNameList)
                for (const QString& entry : *ExportNameList)
                    text += entry + QLatin1Char('|');
            v.Value = text;
        }
    }
}

void RestoreCSVSettings(const TSVArray& values)
{
    // The targets are the program-wide export variables themselves, so an attribute that is not in
    // the array leaves its variable as it is.
    for (const TSettingValue& v : values) {
        if (isAttr(v, "CSVPath"))
            ExportDir = StoredString(v, {});
        else if (isAttr(v, "CSVExt"))
            ExportFormat = StoredString(v, {});
        else if (isAttr(v, "CSVSep")) {
            // A separator that breaks every export keeps the current one.
            const QString separator = StoredString(v, {});
            if (IsUsableCsvSeparator(separator))
                CsvSeparator = separator;
        } else if (isAttr(v, "CSVHeader"))
            CsvWithHeader = StoredBool(v, true);
        else if (isAttr(v, "CSVOverwrite"))
            CsvOverwriteWithoutAsking = StoredBool(v, false);
        else if (isAttr(v, "CSVFileName"))
            ExportNamePattern = StoredString(v, GetExportNameTag(0));
        else if (isAttr(v, "CSVFileList")) {
            const QString text = StoredString(v, {});
            ExportNameList = text.trimmed().isEmpty() ? GetExportNamePatterns() : text.split(QLatin1Char('|'));
        }
    }
}

void CollectExcelSettings(TSVArray& values)
{
    const TProgramOptions o = GetProgramOptions();
    for (TSettingValue& v : values) {
        if (isAttr(v, "ExcelExportHeaderPos"))
            v.Value = QVariant::fromValue<qint16>(qint16(o.ExcelExportHeaderPos));
        else if (isAttr(v, "ExcelExportCycleInOneSheet"))
            v.Value = o.ExcelExportCycleInOneSheet;
    }
}

void RestoreExcelSettings(const TSVArray& values)
{
    // Starts from the current options because SetProgramOptions takes the whole set; fields other
    // than the two Excel ones go back unchanged.
    TProgramOptions o = GetProgramOptions();
    for (const TSettingValue& v : values) {
        if (isAttr(v, "ExcelExportHeaderPos")) {
            const int32_t position = StoredInt(v, 1);
            // A position outside 0..2 becomes 1 and is not moved to the nearest limit: 7 gives 1,
            // not 2.
            o.ExcelExportHeaderPos = position >= 0 && position <= 2 ? position : 1;
        } else if (isAttr(v, "ExcelExportCycleInOneSheet"))
            o.ExcelExportCycleInOneSheet = StoredBool(v, o.ExcelExportCycleInOneSheet);
    }
    SetProgramOptions(o);
}

void CollectMichaelisSettings(TSVArray& values)
{
    // The value lives in the main window; without one the array is left as it came.
    if (IKivoFormHost* host = GetKivoFormHost())
        for (TSettingValue& v : values)
            if (isAttr(v, "ShowKMandVmax"))
                v.Value = host->GetShowKMandVmax();
}

void RestoreMichaelisSettings(const TSVArray& values)
{
    if (IKivoFormHost* host = GetKivoFormHost())
        for (const TSettingValue& v : values)
            if (isAttr(v, "ShowKMandVmax"))
                host->SetShowKMandVmax(StoredBool(v, true));
}

// ---- grid views

std::vector<std::pair<int32_t, bool>> PlanColumnPositions(
    const std::vector<TGridColumnState>& columns, const QString& positionList)
{
    // Pairs of an index into columns and a visible flag, in the wanted order, with every column in
    // it once. For columns A, B, C the text "(C;C;True)(A;A;False)" gives 2 shown, 0 hidden, then
    // 1 with the visibility it has now.
    std::vector<std::pair<int32_t, bool>> order;
    // Marks the columns already placed. A repeated entry cannot place a column twice, and two
    // nameless columns with the same caption are taken one after the other.
    std::vector<bool> used(columns.size(), false);
    for (const QString& entry : ReadValueList(positionList)) {
        const QStringList parts = entryParts(entry, 2);
        // Caption, key and visibility are all needed; a shorter entry is passed over, and its
        // column is added by the last loop.
        if (parts.size() < 3)
            continue;
        // Anything but "True", in any case, hides the column.
        const bool visible = parts[2].trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        const QString key = parts[1].trimmed();
        bool isIndex = false;
        const int index = key.toInt(&isIndex);
        // A column without a name is found by its caption, which must match exactly, although its
        // entry carries the index. A named column is found by its name, or by its index when the
        // key is a number.
        const auto names = [&](const TGridColumnState& c) {
            if (c.Name.isEmpty())
                return c.Caption == parts[0];
            return isIndex ? c.Index == index : c.Name == key;
        };
        for (size_t i = 0; i < columns.size(); ++i)
            if (!used[i] && names(columns[i])) {
                used[i] = true;
                order.emplace_back(int32_t(i), visible);
                break;
            }
    }
    // Columns the text does not mention go to the end in their present order with their present
    // visibility, so one added since the text was stored is not lost.
    for (size_t i = 0; i < columns.size(); ++i)
        if (!used[i])
            order.emplace_back(int32_t(i), columns[i].Visible);
    return order;
}

QString GridPositionListText(const std::vector<TGridColumnState>& columns)
{
    // The order of the entries is the order of the columns passed in. The key in the middle is the
    // name, or the index for a column without one: "(Sample;Name1;True)" or "(Sample;3;True)".
    QString text;
    for (const TGridColumnState& c : columns)
        text += QStringLiteral("(%1;%2;%3)")
                    .arg(c.Caption)
                    .arg(c.Name.isEmpty() ? QString::number(c.Index) : c.Name)
                    .arg(c.Visible ? QStringLiteral("True") : QStringLiteral("False"));
    return text;
}

QString GridSortedColsText(const std::vector<TGridColumnState>& columns)
{
    // Points into columns, which stays unchanged until the text is built.
    std::vector<const TGridColumnState*> sorted;
    for (const TGridColumnState& c : columns)
        if (c.SortOrder != soNone)
            sorted.push_back(&c);
    // SortIndex is not written; the order of the entries carries it. B ascending at index 0 and A
    // descending at index 1 give "(B;soAscending)(A;soDescending)". Columns with equal indexes
    // keep their column order.
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->SortIndex < b->SortIndex; });
    QString text;
    for (const TGridColumnState* c : sorted)
        text += QStringLiteral("(%1;%2)").arg(c->Caption, sortOrderName(c->SortOrder));
    return text;
}

QString GridGroupedColsText(const std::vector<TGridColumnState>& columns)
{
    std::vector<const TGridColumnState*> grouped;
    for (const TGridColumnState& c : columns)
        if (c.GroupIndex >= 0)
            grouped.push_back(&c);
    // Here the index is written as well, lowest first, so a restore sets the outer group before
    // the inner ones. Columns with a negative index are not grouped and were left out above.
    std::stable_sort(grouped.begin(), grouped.end(), [](auto* a, auto* b) { return a->GroupIndex < b->GroupIndex; });
    QString text;
    for (const TGridColumnState* c : grouped)
        text += QStringLiteral("(%1;%2)").arg(c->Caption).arg(c->GroupIndex);
    return text;
}

void CollectGridViewSettings(ISettingsGridView& view, TSVArray& values)
{
    // Read once, so that the position, sort and group texts describe the same state of the grid.
    // For a view that cannot group, the GroupedCols value is left as it came.
    const std::vector<TGridColumnState> columns = view.GetGridColumns();
    for (TSettingValue& v : values) {
        if (isAttr(v, "PositionList"))
            v.Value = GridPositionListText(columns);
        else if (isAttr(v, "SortedCols"))
            v.Value = GridSortedColsText(columns);
        else if (isAttr(v, "FilteredCols"))
            v.Value = view.GetGridFilterText();
        else if (isAttr(v, "GroupedCols") && view.CanGroupColumns())
            v.Value = GridGroupedColsText(columns);
    }
}

void RestoreGridViewSettings(ISettingsGridView& view, const TSVArray& values)
{
    // Entries are applied in the order of the array. PositionList should come first, since it
    // rebuilds the columns that the sort and group entries then address.
    for (const TSettingValue& v : values) {
        const QString text = StoredString(v, {});
        if (isAttr(v, "PositionList")) {
            // A blank text keeps the columns as they are; the view is not rebuilt.
            if (!text.trimmed().isEmpty())
                view.RebuildGridColumns(PlanColumnPositions(view.GetGridColumns(), text));
        } else if (isAttr(v, "SortedCols") || (isAttr(v, "GroupedCols") && view.CanGroupColumns())) {
            const bool sorted = isAttr(v, "SortedCols");
            // Read again for this entry, because a PositionList handled before may have changed
            // the indexes that the two setters take.
            const std::vector<TGridColumnState> columns = view.GetGridColumns();
            for (const QString& entry : ReadValueList(text)) {
                // Only the last part is fixed, so the caption may hold ";": "Conc; mM;soAscending"
                // gives "Conc; mM" and "soAscending".
                const QStringList parts = entryParts(entry, 1);
                if (parts.size() < 2)
                    continue;
                // The first column with exactly this caption is taken; an entry that matches none
                // has no effect. Columns not named in the text are not touched, so an earlier sort
                // or group on them is not cleared here.
                for (size_t i = 0; i < columns.size(); ++i)
                    if (columns[i].Caption == parts[0]) {
                        if (sorted)
                            view.SetGridColumnSortOrder(int32_t(i), sortOrderOf(parts[1]));
                        else
                            view.SetGridColumnGroupIndex(int32_t(i), parts[1].trimmed().toInt());
                        break;
                    }
            }
        } else if (isAttr(v, "FilteredCols"))
            view.ApplyGridFilterText(text.trimmed());
    }
}

// ---- registration

void TKivoFormSettings::RegisterWindowSettings()
{
    // Registered even without a main window, as most of this group's values are program options;
    // the panel group below needs the window and its panel.
    RegisterNamedGroup(stWinUser, MainFormGroupId, MainFormGroupId, MainFormAttributes(), RestoreMainFormSettings,
        CollectMainFormSettings);
    IKivoFormHost* host = GetKivoFormHost();
    TDockPanelState panel;
    if (!host || !host->GetNavigationPanel(panel))
        return;
    // The stored placement is applied while the panel is hidden.
    host->SetNavigationPanelVisible(false);
    // The restore function holds this object, so the group must not be restored after the object
    // is gone. Its inner function adds the float form's group when the panel could not be docked.
    RegisterNamedGroup(
        stWinUser, NavigationPanelGroupId, NavigationPanelGroupId, NavigationPanelAttributes(),
        [this](const TSVArray& values) { RestoreNavigationPanel(values, [this] { RegisterFloatFormSettings(); }); },
        CollectNavigationPanel);
    // The panel is shown after the registration, whether or not it was visible before.
    host->SetNavigationPanelVisible(true);
}

void TKivoFormSettings::RegisterFloatFormSettings()
{
    // Reached from RestoreNavigationPanel when docking fails; the group stores bounds alone,
    // through the same window calls as the panel.
    RegisterNamedGroup(stWinUser, FloatFormGroupId, QStringLiteral("FloatForm"), FloatFormAttributes(),
        RestoreFloatForm, CollectFloatForm);
}

void TKivoFormSettings::UnregisterFloatForm()
{
    // Without a settings manager there is nothing to detach from.
    if (ISettingsManager* settings = GetSettingsManager())
        settings->DetachObject(FloatFormGroupId, QString());
}

void TKivoFormSettings::RegisterUserSettings()
{
    ISettingsManager* settings = GetSettingsManager();
    // An empty ID1 means there is no user to store these groups for, so none of them is
    // registered.
    if (!settings || settings->GetScopeId(stZEPUser).ID1.isEmpty())
        return;
    RegisterNamedGroup(stZEPUser, TemplateButtonsGroupId, TemplateButtonsGroupId,
        attributeNames({"TemplateNames", "TemplateButtonNames"}), RestoreTemplateButtonSettings,
        CollectTemplateButtonSettings);
    RegisterNamedGroup(stZEPUser, MRUListGroupId, QStringLiteral("MRUList"), attributeNames({"MRUList"}),
        RestoreMRUList, CollectMRUList);
    RegisterTableColumnSettings();
    RegisterNamedGroup(stZEPUser, NumberFormatsGroupId, NumberFormatsGroupId, NumberFormatAttributes(),
        RestoreNumberFormats, CollectNumberFormats);
    RegisterNamedGroup(stZEPUser, PrinterSettingsGroupId, PrinterSettingsGroupId, PrinterSettingsAttributes(),
        RestorePrinterSettings, CollectPrinterSettings);
    RegisterNamedGroup(stZEPUser, CSVSettingsGroupId, CSVSettingsGroupId, CSVSettingsAttributes(), RestoreCSVSettings,
        CollectCSVSettings);
    RegisterNamedGroup(stZEPUser, ExcelSettingsGroupId, ExcelSettingsGroupId,
        attributeNames({"ExcelExportHeaderPos", "ExcelExportCycleInOneSheet"}), RestoreExcelSettings,
        CollectExcelSettings);
    RegisterNamedGroup(stZEPUser, MichaelisGroupId, QStringLiteral("SaturationChartSettings"),
        attributeNames({"ShowKMandVmax"}), RestoreMichaelisSettings, CollectMichaelisSettings);
}

void TKivoFormSettings::RegisterTableColumnSettings()
{
    RegisterNamedGroup(stZEPUser, TableColumnsGroupId, TableColumnsGroupId, TableColumnAttributes(),
        RestoreTableColumns, CollectTableColumns);
}

void TKivoFormSettings::RegisterGridViewSettings(ISettingsGridView* view, TSettingsType scope)
{
    // Scopes from stNone upwards are refused here and in UnregisterGridViewSettings, so the two
    // stay in step.
    if (!view || scope >= stNone)
        return;
    // Must come before the group is registered: both functions below hold the bare pointer and ask
    // IsObjectValid first, so a call that arrives after the view was unregistered does nothing.
    RegisterValidObject(view);
    auto apply = [view](const TSVArray& values) {
        if (IsObjectValid(view))
            RestoreGridViewSettings(*view, values);
    };
    auto collect = [view](TSVArray& values) {
        if (IsObjectValid(view))
            CollectGridViewSettings(*view, values);
    };
    // PositionList leads the list for the reason given in RestoreGridViewSettings. GroupedCols is
    // registered for every view, even one that cannot group and so leaves it unfilled.
    RegisterGroup(scope, view->GridViewName(), view->GridViewClass(),
        {{"PositionList"}, {"SortedCols"}, {"FilteredCols"}, {"GroupedCols"}}, apply, collect, QString(), view);
}

void TKivoFormSettings::UnregisterGridViewSettings(ISettingsGridView* view, TSettingsType scope)
{
    ISettingsManager* settings = GetSettingsManager();
    if (!view || !settings || scope >= stNone)
        return;
    // The scope must be the one used at registration, since it decides who detaches the group:
    // DetachTestRun for a test run, the settings manager for the others.
    if (scope == stTestrun)
        DetachTestRun(view->GridViewName());
    else
        settings->DetachObject(view->GridViewName(), QString());
    // Comes after the detaching, so a collect or restore that runs during it still finds the view
    // valid.
    UnregisterValidObject(view);
}

} // namespace kivo
