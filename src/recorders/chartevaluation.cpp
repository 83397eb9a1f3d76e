/*
 * Turns a readout source's samples into evaluation results. SelectRange picks one curve's samples:
 * between both markers, else inside the zoomed view, else all of them. Evaluate then runs a
 * statistic, a tangent slope, a trapezoid area or a model fit over them, filling the result's text
 * lines, clipboard rows and the fields drawn over the chart. EvaluationClipboardText joins
 * finished results into CR LF text. A failed step leaves ok false, with its reason as the result's
 * line.
 */
#include "chartevaluation.h"
#include <algorithm>
#include <cmath>
#include "evalnumbers.h"
#include "fitsolver.h"
#include "rangestats.h"

namespace {

QString Line(const QString& name, const QString& text)
{
    return name + QStringLiteral(" = ") + text;
}

// An empty unit gives the bare number, so no trailing space is left.
QString WithUnit(const QString& number, const QString& unit)
{
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

// The digits a plain value is shown with: four, as the samples are 8-bit readings.
QString Plain(double v)
{
    return SignificantText(v, 4);
}

// Statistik, Steigung and Flaeche titles are fixed words plus the curve in parentheses. Fit breaks
// out of the switch to the model's item and formula, and with no model the title is empty.
QString Title(EvaluationKind kind, const FitModel* model, const QString& curve)
{
    const QString of = curve.isEmpty() ? QString() : QStringLiteral(" (") + curve + QLatin1Char(')');
    switch (kind) {
    case EvaluationKind::Statistik: return QStringLiteral("Statistik") + of;
    case EvaluationKind::Steigung: return QStringLiteral("Steigung") + of;
    case EvaluationKind::Flaeche: return QStringLiteral("Fläche") + of;
    case EvaluationKind::Fit: break;
    }
    return model ? model->item + of + QStringLiteral(": ") + model->formula : QString();
}

// The area's name as an integral, so that it is never taken for an input's name: "∫A dt",
// "∫(A-B) dt", on the X-Y chart "∫y dx".
QString AreaName(const QString& curve, const QString& xUnit)
{
    // With no curve name the X-Y chart's "y" is used.
    QString f = curve.isEmpty() ? QStringLiteral("y") : curve;
    // A compound name is bracketed so that "A-B" gives "∫(A-B) dt" rather than reading as ∫A minus
    // B.
    if (f.contains(QLatin1Char('-')) || f.contains(QLatin1Char('+')) || f.contains(QLatin1Char('*')))
        f = QLatin1Char('(') + f + QLatin1Char(')');
    // Only the unit "s" counts as a time axis; anything else integrates over dx.
    return QStringLiteral("∫") + f + (xUnit == QLatin1String("s") ? QStringLiteral(" dt") : QStringLiteral(" dx"));
}

}  // namespace

QString StatisticText(double value, double step, bool derived)
{
    // Fixed decimals only where they make a sensible number; a hostile file's 1e300 keeps
    // significant digits.
    if (!(step > 0) || !std::isfinite(step) || !(std::fabs(value) < 1e6))
        return Plain(value);
    // Step 0,0196 gives ceil(1.708) = 2 decimals for min and max, and 3 for mean and sd. The -1e-9
    // keeps an exact power such as 0,01 at 2 decimals when log10 is a hair off. Steps of 1 or more
    // clamp to 0 decimals.
    const int decimals = std::clamp(int(std::ceil(-std::log10(step) - 1e-9)), 0, 9) + (derived ? 1 : 0);
    return DecimalText(value, decimals);
}

QVector<int> CurvesInRange(const ReadoutSource& source, int marker1, int marker2, const std::optional<ChartView>& view)
{
    QVector<int> found;
    const int n = source.count(), curves = int(source.curves().size());
    // Markers only count when both are valid store indices; one unset marker falls back to the
    // view.
    const bool markers = marker1 >= 0 && marker2 >= 0 && marker1 < n && marker2 < n;
    for (int c = 0; c < curves; ++c) {
        const FitData d = CurveData(source, c);
        if (d.size() == 0)
            continue;
        // With markers, or without a zoom, every curve with samples qualifies. Otherwise the loop
        // stops at the first sample inside the rectangle, checking y even on a time axis.
        bool in = markers || !view;
        for (int i = 0; i < d.size() && !in; ++i)
            in = d.x[i] >= view->xmin && d.x[i] <= view->xmax && d.y[i] >= view->ymin && d.y[i] <= view->ymax;
        if (in)
            found << c;
    }
    return found;
}

// Leaves ok false, so the clipboard text shows the title and the reason.
EvaluationResult EvaluationRefusal(EvaluationKind kind, const FitModel* model, const QString& why)
{
    EvaluationResult r;
    r.title = Title(kind, model, QString());
    r.lines << why;
    return r;
}

FitData CurveData(const ReadoutSource& source, int curve)
{
    FitData d;
    const int n = source.count();
    d.x.reserve(n);
    d.y.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QVector<double> ys = source.ysOf(i);
        // Samples whose list lacks this curve index are skipped, so the result can be shorter than
        // source.count().
        if (curve < 0 || curve >= ys.size())
            continue;
        d.x.push_back(source.xOf(i));
        d.y.push_back(ys[curve]);
    }
    return d;
}

EvaluationRange SelectRange(const ReadoutSource& source, int curve, int marker1, int marker2,
                            const std::optional<ChartView>& view)
{
    EvaluationRange r;
    const QVector<ReadoutSource::Curve> curves = source.curves();
    if (curve >= 0 && curve < curves.size()) {
        r.curve = curves[curve].name;
        r.yUnit = curves[curve].unit;
    }
    r.xUnit = source.xUnit();
    r.yStep = source.resolutionY();
    const int n = source.count();
    const FitData all = CurveData(source, curve);
    // Any skipped sample would misalign store indices with marker indices, so such a curve yields
    // an empty range with no where text.
    if (int(all.x.size()) != n)
        return r;  // no such curve
    if (marker1 >= 0 && marker2 >= 0 && marker1 < n && marker2 < n) {
        // Both ends are inclusive and order-free: markers 7 and 3 give store indices 3 to 7, five
        // samples.
        const int from = std::min(marker1, marker2), to = std::max(marker1, marker2);
        r.data.x.assign(all.x.begin() + from, all.x.begin() + to + 1);
        r.data.y.assign(all.y.begin() + from, all.y.begin() + to + 1);
        r.where = QStringLiteral("zwischen den Markern");
        return r;
    }
    if (view) {
        // On a time axis the view's time span; on the X-Y chart the points inside the rectangle.
        for (int i = 0; i < n; ++i) {
            const double x = all.x[i], y = all.y[i];
            // On a time axis only x decides, so a zoom that cuts off a curve vertically still
            // counts its samples.
            const bool inside = x >= view->xmin && x <= view->xmax &&
                                (source.timeAxis() || (y >= view->ymin && y <= view->ymax));
            if (inside) {
                r.data.x.push_back(x);
                r.data.y.push_back(y);
            }
        }
        r.where = QStringLiteral("im Ausschnitt");
        return r;
    }
    r.data = all;
    r.where = QStringLiteral("ganze Aufzeichnung");
    return r;
}

EvaluationResult Evaluate(EvaluationKind kind, const FitModel* model, const EvaluationRange& range,
                          const FitData& whole, int marker1)
{
    EvaluationResult r;
    r.title = Title(kind, model, range.curve);
    const FitData& d = range.data;
    // An empty range gives x0 = x1 = 0.
    const auto [lo, hi] = d.x.empty() ? std::pair<double, double>{0, 0}
                                      : std::pair<double, double>{*std::min_element(d.x.begin(), d.x.end()),
                                                                  *std::max_element(d.x.begin(), d.x.end())};
    r.x0 = lo;
    r.x1 = hi;
    // The area's unit is y times x, for example V·s; only the area case uses it.
    const QString areaUnit = UnitProduct(range.yUnit, 1, range.xUnit, 1);
    switch (kind) {
    case EvaluationKind::Statistik: {
        const RangeStatistics s = ComputeStatistics(d.y);
        if (!s.ok) {
            r.lines << s.error;
            return r;
        }
        // Without a known step the standard deviation keeps its three significant digits.
        const QString mean = StatisticText(s.mean, range.yStep, true),
                      sd = range.yStep > 0 ? StatisticText(s.sd, range.yStep, true) : SignificantText(s.sd, 3),
                      min = StatisticText(s.min, range.yStep, false), max = StatisticText(s.max, range.yStep, false);
        r.lines << QStringLiteral("N = %1 (%2)").arg(s.n).arg(range.where)
                << Line(QStringLiteral("Mittelwert"), WithUnit(mean, range.yUnit))
                << Line(QStringLiteral("Standardabweichung"), WithUnit(sd, range.yUnit))
                << Line(QStringLiteral("Minimum"), WithUnit(min, range.yUnit))
                << Line(QStringLiteral("Maximum"), WithUnit(max, range.yUnit));
        r.rows << QStringList{QStringLiteral("N"), QString::number(s.n), QString(), QString()}
               << QStringList{QStringLiteral("Mittelwert"), mean, QString(), range.yUnit}
               << QStringList{QStringLiteral("Standardabweichung"), sd, QString(), range.yUnit}
               << QStringList{QStringLiteral("Minimum"), min, QString(), range.yUnit}
               << QStringList{QStringLiteral("Maximum"), max, QString(), range.yUnit};
        // Drawn as a horizontal line over [x0, x1], the range's x extent.
        r.meanLine = true;
        r.mean = s.mean;
        r.ok = true;
        return r;
    }
    case EvaluationKind::Steigung: {
        // The slope ignores the selected range: it is taken in `whole` at marker 1's store index.
        if (marker1 < 0) {
            r.lines << QStringLiteral("Zuerst Marker 1 mit einem Klick in das Diagramm setzen.");
            return r;
        }
        const TangentSlope t = ComputeSlope(whole, marker1);
        if (!t.ok) {
            r.lines << t.error;
            return r;
        }
        // The slope's unit is y over x, for example V/s.
        const QString unit = UnitProduct(range.yUnit, 1, range.xUnit, -1);
        // The tangent's position is named t on a time axis and x otherwise.
        const QString at = range.xUnit == QLatin1String("s") ? QStringLiteral("t") : QStringLiteral("x");
        r.lines << QStringLiteral("Tangente bei %1 = %2").arg(at, WithUnit(Plain(t.x0), range.xUnit))
                << Line(QStringLiteral("m"), MeasuredText(t.slope, t.sd, unit))
                << QStringLiteral("durch die %1 nächsten Messwerte").arg(t.used);
        QString value, sd;
        MeasuredCells(t.slope, t.sd, value, sd);
        r.rows << QStringList{QStringLiteral("m"), value, sd, unit}
               << QStringList{at, Plain(t.x0), QString(), range.xUnit}
               << QStringList{QStringLiteral("N"), QString::number(t.used), QString(), QString()};
        r.tangent = true;
        r.px = t.x0;
        r.py = t.y0;
        r.slope = t.slope;
        r.ok = true;
        return r;
    }
    case EvaluationKind::Flaeche: {
        const RangeArea a = ComputeArea(d);
        if (!a.ok) {
            r.lines << a.error;
            return r;
        }
        const QString name = AreaName(range.curve, range.xUnit);
        r.lines << Line(name, WithUnit(Plain(a.area), areaUnit))
                << QStringLiteral("N = %1 (%2, Trapezregel)").arg(a.n).arg(range.where);
        r.rows << QStringList{name, Plain(a.area), QString(), areaUnit}
               << QStringList{QStringLiteral("N"), QString::number(a.n), QString(), QString()};
        // The area drawn is under the range's own points, down to y = 0.
        r.area = d;
        r.ok = true;
        return r;
    }
    case EvaluationKind::Fit:
        break;
    }
    // Reached only for Fit, which dereferences `model`, so a Fit request needs a non-null model.
    const FitResult f = FitCurve(*model, d);
    if (!f.ok) {
        r.lines << f.error;
        return r;
    }
    // Each parameter gets a text line and a clipboard row, with its unit derived from the axes'
    // units.
    for (int k = 0; k < model->paramCount(); ++k) {
        const QString unit = model->unitOf(k, range.xUnit, range.yUnit);
        r.lines << Line(model->params[k], MeasuredText(f.params[k], f.sd[k], unit));
        QString value, sd;
        MeasuredCells(f.params[k], f.sd[k], value, sd);
        r.rows << QStringList{model->params[k], value, sd, unit};
    }
    // R² and RMSE share one text line but get separate clipboard rows.
    r.lines << QStringLiteral("R² = %1   RMSE = %2   N = %3")
                   .arg(DeterminationText(f.r2), WithUnit(SignificantText(f.rmse, 2), range.yUnit))
                   .arg(f.n);
    r.rows << QStringList{QStringLiteral("R²"), DeterminationText(f.r2), QString(), QString()}
           << QStringList{QStringLiteral("RMSE"), SignificantText(f.rmse, 2), QString(), range.yUnit}
           << QStringList{QStringLiteral("N"), QString::number(f.n), QString(), QString()};
    r.model = model;
    r.params = f.params;
    r.ok = true;
    return r;
}

QString EvaluationClipboardText(const QList<EvaluationResult>& results)
{
    QString text;
    for (const EvaluationResult& r : results) {
        // A failed result contributes its title and reason lines; a finished one its title and its
        // TAB-separated rows, never its display lines.
        text += r.title + QStringLiteral("\r\n");
        if (!r.ok) {
            for (const QString& l : r.lines)
                text += l + QStringLiteral("\r\n");
            continue;
        }
        for (const QStringList& row : r.rows)
            text += row.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    return text;
}
