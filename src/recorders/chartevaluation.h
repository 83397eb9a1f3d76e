#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>
#include "chartreadout.h"
#include "fitmodels.h"

// Evaluating what a recorder's chart shows, without widgets: which samples a result covers
// (between the readout's two markers, else the zoomed view, else the whole recording), and the
// results' texts, table rows and what is drawn for them.

// The zoomed view of a chart, in data units.
struct ChartView {
    double xmin, xmax, ymin, ymax;
};

// One curve of the chart in a range, read through the readout's source (the same values the
// readout shows).
struct EvaluationRange {
    FitData data;         // in the store's order
    QString curve;        // "A", "B", "A-B", "y"
    QString xUnit, yUnit;
    QString where;        // "zwischen den Markern", "im Ausschnitt", "ganze Aufzeichnung"
    double yStep = 0;     // the values' resolution (the converter's step); 0: unknown
};

// The samples of curve `curve` of `source`: between the markers when both are set (store indices,
// either order), else those inside `view`, else all.
EvaluationRange SelectRange(const ReadoutSource& source, int curve, int marker1, int marker2,
                            const std::optional<ChartView>& view);
// All counted samples of a curve, in the store's order.
FitData CurveData(const ReadoutSource& source, int curve);
// The curves (indices into source.curves()) an evaluation can be asked for: between the markers
// every curve; in a zoom those with a sample inside the view's rectangle (a curve out of view
// was not chosen); else every curve with samples.
QVector<int> CurvesInRange(const ReadoutSource& source, int marker1, int marker2, const std::optional<ChartView>& view);

enum class EvaluationKind { Statistik, Steigung, Flaeche, Fit };

struct EvaluationResult {
    bool ok = false;
    QString title;              // "Aufladung (A)"
    QStringList lines;          // the box's lines below the title, or the refusal
    QList<QStringList> rows;    // for the clipboard: name, value, uncertainty, unit
    // What is drawn over the chart (only when ok).
    const FitModel* model = nullptr;  // the fitted curve over [x0, x1]
    std::vector<double> params;
    double x0 = 0, x1 = 0;
    bool tangent = false;       // a short line of `slope` through (px, py)
    double px = 0, py = 0, slope = 0;
    bool meanLine = false;      // a horizontal line at `mean` over [x0, x1]
    double mean = 0;
    FitData area;               // the area under these points down to y = 0
};

// A statistic, slope, area or fit over the range. The slope is taken at marker 1 (`marker1`, a
// store index into `whole`, the curve's samples); the others over `range`.
EvaluationResult Evaluate(EvaluationKind kind, const FitModel* model, const EvaluationRange& range,
                          const FitData& whole, int marker1);

// An evaluation that cannot run, with its reason: its title as the result's would be (without a
// curve), the reason as its line.
EvaluationResult EvaluationRefusal(EvaluationKind kind, const FitModel* model, const QString& why);

// Statistics' values to the resolution measured: minimum and maximum to the decimals of the
// step (0,0196 V: two), mean and standard deviation to one more; with no step known, four
// significant digits.
QString StatisticText(double value, double step, bool derived);

// The results as text for the clipboard: per result its title line, then one TAB-separated line
// per row; CR LF as the exports.
QString EvaluationClipboardText(const QList<EvaluationResult>& results);
