// The stored form of fit results under "CalculatedParameters". Loading is strict: any deviation from the
// layout written here refuses the whole document, and the caller's records stay as they were.

#include "curvefit/CurveFitManager.h"
#include "curvefit/CurveFitter.h"
#include "curvefit/FitResult.h"
#include "curvefit/XmlNumber.h"

#include <cstring>

namespace kivo::cf {

namespace {

// SaveResults writes these three and LoadResults compares them by exact text, so changing one of
// them makes documents stored before the change unreadable.
const char* const kRoot = "CalculatedParameters";
const char* const kFormat = "KivoCurveFit";
const char* const kVersion = "1";

// pugixml copies the text into the document, so the temporary UTF-8 buffer need only live to the
// end of the statement.
void setText(pugi::xml_node node, const char* name, const QString& text)
{
    node.append_attribute(name).set_value(text.toUtf8().constData());
}
void setNumber(pugi::xml_node node, const char* name, double value)
{
    node.append_attribute(name).set_value(NumberToXml(value).toLatin1().constData());
}
void setInt(pugi::xml_node node, const char* name, long long value)
{
    node.append_attribute(name).set_value(QByteArray::number(value).constData());
}
// True is stored as "-1"; readBool also takes "1" for true, and refuses anything else but "0".
void setBool(pugi::xml_node node, const char* name, bool value)
{
    node.append_attribute(name).set_value(value ? "-1" : "0");
}

// Appends one Result element to the group. False comes before anything is appended, and
// SaveResults then drops the whole new tree. What is written here and what readResult demands must
// change together, since the reader refuses missing attributes and wrong counts.
bool writeResult(pugi::xml_node group, const TCurveFitResult& any)
{
    auto* result = dynamic_cast<const TFitResult*>(&any);
    if (!result)
        return false; // not one of ours: nothing we could read back
    const TFitModel& m = result->Model();
    pugi::xml_node r = group.append_child("Result");
    r.append_attribute("FitType").set_value(TFitTypeNames[m.type]);
    setBool(r, "Valid", m.valid);
    setBool(r, "XLog", m.xLog);
    setBool(r, "YLog", m.yLog);
    setNumber(r, "DataXMin", m.dataXMin);
    setNumber(r, "DataXMax", m.dataXMax);
    setInt(r, "ECNameIndex", result->ECNameIndex());
    setText(r, "MidpointName", result->MidpointName());
    // Percentages 50 and 90 are stored as "50 90". An empty list still writes the attribute,
    // because readResult needs it to be present.
    QStringList percents;
    for (int p : result->Percents())
        percents << QString::number(p);
    setText(r, "ECx", percents.join(QLatin1Char(' ')));
    if (m.type == ftSegmReg)
        setNumber(r, "Switch", m.xSwitch);
    // An invalid fit gets no Param or Knot elements; readResult refuses one that has them.
    if (!m.valid)
        return true;
    const TFitParamTable& table = result->Table();
    // Position matters, not just the name: readResult fills params in document order.
    for (int i = 0; i < ParamCount(m.type); ++i) {
        pugi::xml_node p = r.append_child("Param");
        setText(p, "Name", table.GetName(i));
        setNumber(p, "Value", m.params[i]);
    }
    // knotY is indexed by the size of knotX, so the two must be equally long.
    for (size_t i = 0; i < m.knotX.size(); ++i) {
        pugi::xml_node k = r.append_child("Knot");
        setNumber(k, "X", m.knotX[i]);
        setNumber(k, "Y", m.knotY[i]);
    }
    return true;
}

// Readers: false when the attribute is missing or does not parse.
bool readNumber(pugi::xml_node node, const char* name, double& value)
{
    pugi::xml_attribute a = node.attribute(name);
    return a && XmlToNumber(a.value(), value);
}
// The bounds are inclusive. An out-of-range number has already overwritten value when this returns
// false, so callers may use it only after true.
bool readInt(pugi::xml_node node, const char* name, long long lo, long long hi, long long& value)
{
    pugi::xml_attribute a = node.attribute(name);
    return a && XmlToInt(a.value(), value) && value >= lo && value <= hi;
}
bool readBool(pugi::xml_node node, const char* name, bool& value)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        return false;
    if (std::strcmp(a.value(), "-1") == 0 || std::strcmp(a.value(), "1") == 0)
        value = true;
    else if (std::strcmp(a.value(), "0") == 0)
        value = false;
    else
        return false;
    return true;
}
bool readText(pugi::xml_node node, const char* name, QString& value)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        return false;
    value = QString::fromUtf8(a.value());
    return true;
}

// The element children of a node, each of which must have one of the given names; false beyond the limit.
template <class F> bool forEachChild(pugi::xml_node node, std::initializer_list<const char*> allowed, int limit, F f)
{
    int count = 0;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_comment || child.type() == pugi::node_pi)
            continue;
        if (child.type() != pugi::node_element)
            return false;
        bool known = false;
        for (const char* name : allowed)
            known = known || std::strcmp(child.name(), name) == 0;
        // The count rises before f runs: with a limit of 2, the third element is refused without f
        // seeing it.
        if (!known || ++count > limit || !f(child))
            return false;
    }
    return true;
}

// Works in three stages: the attributes, the Param and Knot children, then the checks across both
// that depend on the fit type. out is assigned only after the last check, so a refusal leaves it
// as it was.
bool readResult(pugi::xml_node r, std::unique_ptr<TCurveFitResult>& out)
{
    pugi::xml_attribute typeAttr = r.attribute("FitType");
    if (!typeAttr)
        return false;
    TFitModel m;
    m.type = FitTypeFromEnumName(QString::fromUtf8(typeAttr.value()));
    if (m.type == ftUndef)
        return false;
    long long ecNameIndex = 0;
    QString midpoint, ecx;
    // The int32 bounds let ECNameIndex be narrowed to int below without loss.
    if (!readBool(r, "Valid", m.valid) || !readBool(r, "XLog", m.xLog) || !readBool(r, "YLog", m.yLog)
        || !readNumber(r, "DataXMin", m.dataXMin) || !readNumber(r, "DataXMax", m.dataXMax)
        || !readInt(r, "ECNameIndex", INT32_MIN, INT32_MAX, ecNameIndex) || !readText(r, "MidpointName", midpoint)
        || !readText(r, "ECx", ecx))
        return false;
    if (m.type == ftSegmReg && !readNumber(r, "Switch", m.xSwitch))
        return false;
    if (m.type == ftExponential && (m.xLog || m.yLog))
        return false;
    if (m.type == ftDoseResp && (midpoint.isEmpty() || IsReservedDoseResponseName(midpoint)))
        return false;
    // Repeated blanks are skipped, while a part such as "0" or "100" refuses the whole result.
    // Order and duplicates are kept.
    TPercentList percents;
    for (const QString& part : ecx.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        long long p = 0;
        if (!XmlToInt(part.toLatin1().constData(), p) || p < 1 || p > 99)
            return false;
        percents.push_back(int(p));
    }
    if (m.type != ftDoseResp && !percents.empty())
        return false;

    // The limit covers both kinds of child together. The bound on knots is checked inside, and the
    // parameter count once the walk is over.
    std::vector<QString> names;
    const bool ok = forEachChild(r, {"Param", "Knot"}, kMaxStoredKnots + 16, [&](pugi::xml_node c) {
        if (std::strcmp(c.name(), "Param") == 0) {
            QString name;
            double value;
            // Parameters must come before the first knot. Their names may not be empty and must
            // differ by more than case: "A" beside "a" is refused.
            if (!m.knotX.empty() || !readText(c, "Name", name) || name.isEmpty() || !readNumber(c, "Value", value))
                return false;
            for (const QString& other : names)
                if (other.compare(name, Qt::CaseInsensitive) == 0)
                    return false;
            names.push_back(name);
            m.params.push_back(value);
            return true;
        }
        double kx, ky;
        if (!readNumber(c, "X", kx) || !readNumber(c, "Y", ky) || int(m.knotX.size()) >= kMaxStoredKnots)
            return false;
        m.knotX.push_back(kx);
        m.knotY.push_back(ky);
        return true;
    });
    if (!ok)
        return false;

    const bool knotted = m.type == ftPointToPoint || m.type == ftCubicSpline;
    if (!m.valid) {
        if (!m.params.empty() || !m.knotX.empty())
            return false;
    } else {
        // The exact count is checked first because the tests below index into params.
        if (int(m.params.size()) != ParamCount(m.type))
            return false;
        // Entries for which IsModelParam is false may hold NaN or an infinity.
        for (int i = 0; i < ParamCount(m.type); ++i)
            if (IsModelParam(m.type, i) && !std::isfinite(m.params[i]))
                return false;
        if (!std::isfinite(m.dataXMin) || !std::isfinite(m.dataXMax) || m.dataXMin > m.dataXMax)
            return false;
        // Testing the minimum covers the whole range, since the maximum is not below it.
        // Dose-response needs a positive minimum even when XLog is false: 0.01 passes, 0 is
        // refused.
        if (((m.xLog && HonoursLogX(m.type)) || m.type == ftDoseResp) && !(m.dataXMin > 0))
            return false;
        // params[0] must lie strictly below params[3], and on a logarithmic Y axis both must be
        // positive: 0 and 100 are accepted when YLog is false and refused when it is true. The
        // comparisons are negated so that a NaN fails them too.
        if (m.type == ftDoseResp
            && (!(m.params[2] > 0) || (m.yLog && !(m.params[0] > 0 && m.params[3] > 0))
                || !(m.params[0] < m.params[3])))
            return false;
        if (m.type == ftSegmReg && !std::isfinite(m.xSwitch))
            return false;
        if (knotted) {
            if (int(m.knotX.size()) < (m.type == ftCubicSpline ? 3 : 2))
                return false;
            // X must rise strictly from knot to knot, so 1, 2, 2 is refused.
            for (size_t i = 0; i < m.knotX.size(); ++i)
                if (!std::isfinite(m.knotX[i]) || !std::isfinite(m.knotY[i])
                    || (i > 0 && !(m.knotX[i] > m.knotX[i - 1])))
                    return false;
        } else if (!m.knotX.empty()) {
            return false;
        }
    }
    // An invalid result has no stored names and passes null instead of an empty list. Diagnostics
    // are not part of the stored form, so a loaded result starts with default ones.
    const std::vector<QString>* useNames = m.valid ? &names : nullptr;
    out = std::make_unique<TFitResult>(
        std::move(m), midpoint, std::move(percents), int(ecNameIndex), FitDiagnostics {}, useNames);
    return true;
}

// Fills rec directly, so it may be half filled after false; LoadResults then discards it. Points
// come first, and at most one Result follows them.
bool readGroup(pugi::xml_node g, TResultRecGrp& rec)
{
    long long number = 0, fitState = 0;
    bool hasResult = false;
    if (!readText(g, "Name", rec.name) || !readInt(g, "Number", INT32_MIN, INT32_MAX, number)
        || !readNumber(g, "XMin", rec.xMin) || !readNumber(g, "XMax", rec.xMax)
        || !readInt(g, "FitState", 0, 255, fitState) || !readBool(g, "HasResult", hasResult))
        return false;
    rec.number = int32_t(number);
    rec.fitState = uint8_t(fitState);
    int points = 0;
    bool resultSeen = false;
    // One more than the point limit leaves room for the Result; the points have their own counter
    // inside.
    if (!forEachChild(g, {"Point", "Result"}, kMaxStoredPoints + 1, [&](pugi::xml_node c) {
            if (std::strcmp(c.name(), "Result") == 0) {
                if (resultSeen)
                    return false;
                resultSeen = true;
                return readResult(c, rec.result);
            }
            double x, y, sd;
            QString name;
            // X must be finite, but Y and SD may be NaN, which SaveResults writes where it has no
            // value. The pushes below keep the four lists equally long.
            if (resultSeen || ++points > kMaxStoredPoints || !readNumber(c, "X", x) || !std::isfinite(x)
                || !readNumber(c, "Y", y) || !readNumber(c, "SD", sd) || !readText(c, "Name", name))
                return false;
            rec.x.push_back(x);
            rec.y.push_back(y);
            rec.deviations.push_back(sd);
            rec.names << name;
            return true;
        }))
        return false;
    // The flag follows the element actually read; the HasResult attribute must only be present and
    // parse.
    rec.hasResult = resultSeen;
    return true;
}

} // namespace

// Replaces the results stored beneath parent. The answer is false for a null parent or for a
// result that writeResult does not recognise.
bool TCurveFitManager::SaveResults(const TResultRecChromArray& results, pugi::xml_node parent) const
{
    if (!parent)
        return false;
    // Built aside first, so a refusal leaves the parent as it was.
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(kRoot);
    root.append_attribute("Format").set_value(kFormat);
    root.append_attribute("Version").set_value(kVersion);
    for (const TResultRecChrom& chrom : results) {
        pugi::xml_node c = root.append_child("Chrom");
        setText(c, "Channel", chrom.channel);
        setText(c, "Chromatic", chrom.chromatic);
        for (const TResultRecGrp& grp : chrom.groups) {
            pugi::xml_node g = c.append_child("Group");
            setText(g, "Name", grp.name);
            setInt(g, "Number", grp.number);
            setNumber(g, "XMin", grp.xMin);
            setNumber(g, "XMax", grp.xMax);
            setInt(g, "FitState", grp.fitState);
            setBool(g, "HasResult", grp.result != nullptr);
            for (size_t i = 0; i < grp.x.size(); ++i) {
                pugi::xml_node p = g.append_child("Point");
                setNumber(p, "X", grp.x[i]);
                // The other lists may be shorter than x: with three x and two y values, the third
                // point gets NaN as its Y.
                setNumber(p, "Y", i < grp.y.size() ? grp.y[i] : kNaN);
                setNumber(p, "SD", i < grp.deviations.size() ? grp.deviations[i] : kNaN);
                setText(p, "Name", int(i) < grp.names.size() ? grp.names[qsizetype(i)] : QString());
            }
            if (grp.result && !writeResult(g, *grp.result))
                return false;
        }
    }
    // Removes every earlier element of this name, so that exactly one is left after the append.
    // The tree is copied because doc is destroyed on return.
    while (pugi::xml_node old = parent.child(kRoot))
        parent.remove_child(old);
    parent.append_copy(root);
    return true;
}

// node must be the CalculatedParameters element itself, not its parent. Records are gathered in a
// local array, and each joins its owner only once it has been read completely.
bool TCurveFitManager::LoadResults(pugi::xml_node node, TResultRecChromArray& results) const
{
    try {
        // pugixml gives empty text for a missing attribute, so one that is absent fails the
        // comparison just like a wrong one.
        if (!node || node.type() != pugi::node_element || std::strcmp(node.name(), kRoot) != 0
            || std::strcmp(node.attribute("Format").value(), kFormat) != 0
            || std::strcmp(node.attribute("Version").value(), kVersion) != 0)
            return false;
        TResultRecChromArray loaded;
        const bool ok = forEachChild(node, {"Chrom"}, kMaxStoredChroms, [&](pugi::xml_node c) {
            TResultRecChrom chrom;
            if (!readText(c, "Channel", chrom.channel) || !readText(c, "Chromatic", chrom.chromatic))
                return false;
            if (!forEachChild(c, {"Group"}, kMaxStoredGroups, [&](pugi::xml_node g) {
                    TResultRecGrp grp;
                    if (!readGroup(g, grp))
                        return false;
                    chrom.groups.push_back(std::move(grp));
                    return true;
                }))
                return false;
            loaded.push_back(std::move(chrom));
            return true;
        });
        if (!ok)
            return false;
        // The one place where the caller's records change, reached after the last check; the
        // former records are released with loaded.
        results.swap(loaded);
        return true;
    } catch (...) {
        // The library answers status codes only; the stored results stay as they were.
        return false;
    }
}

} // namespace kivo::cf
