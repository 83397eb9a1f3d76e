#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include "chartevaluation.h"

class QMenu;
class QFrame;
class ChartOverlay;
class TDiagramm;

// The colour of the n-th result shown (from 0, in turn); a refusal is drawn in dark red.
QColor ResultColor(int n);

// The evaluation of a recorder's chart: the menu "Auswertung" (statistics, slope, area, fitted
// curves, copying), and the results over the chart. Each result is a box with its numbers, closable
// on its own, and a drawing (the fitted curve, the tangent, the mean, the area) in a colour of its
// own. Everything sits in child widgets over the chart's finished picture, never in it: the chart's
// picture, its store, the exports and the auto-saves stay as they are; with no result shown
// nothing of this is visible. The data come from the readout's source, so the evaluation reads the
// values the readout shows; the range from its markers, else the chart's zoomed view.
class EvaluationOverlay : public QWidget {
    Q_OBJECT
public:
    // `recording`: true while the recorder records (nothing is evaluated then).
    EvaluationOverlay(TDiagramm* chart, ChartOverlay* readout, std::function<bool()> recording);
    ~EvaluationOverlay() override;

    QMenu* menu() const { return m_menu; }
    // F9: the menu at the pointer when it is over the chart, else at the chart's middle.
    void popupMenu();

    // A menu item's work; `model` only for a fit.
    void evaluate(EvaluationKind kind, const FitModel* model = nullptr);
    void closeAll();
    // A widget over the chart that the boxes leave free (the legend of runs, the key of the
    // curves): while it is shown they start below it.
    void keepClearOf(QWidget* widget);
    void closeResult(int index);
    int resultCount() const { return int(m_results.size()); }
    const EvaluationResult& result(int index) const { return m_results[index].result; }
    QFrame* box(int index) const { return m_results[index].box; }

    // "Auswertung kopieren" and "Kopieren als Bild mit Auswertung".
    void copyText();
    void copyPicture();
    QImage pictureWithResults() const;

    // Which of several curves to evaluate (their names); -1 when the user declines. By default a
    // small menu at the pointer.
    std::function<int(const QStringList&)> chooseCurve;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Shown {
        EvaluationResult result;
        QColor color;
        QFrame* box = nullptr;
        bool moved = false;  // dragged by the user: placeBoxes leaves it there
    };
    void buildMenu();
    void updateMenu();
    void addResult(const EvaluationResult& result);
    void placeBoxes();
    QFrame* makeBox(const EvaluationResult& result, const QColor& color);
    QPointF toPixel(double x, double y) const;
    bool dragBox(QObject* watched, QEvent* event);

    QPointer<TDiagramm> m_chart;
    QPointer<QWidget> m_keepClear;
    ChartOverlay* m_readout;
    std::function<bool()> m_recording;
    QMenu* m_menu = nullptr;
    QList<QAction*> m_dataActions;  // need a stopped recording with samples
    QAction* m_copyText = nullptr;
    std::vector<Shown> m_results;
    int m_colorIndex = 0;
    QFrame* m_dragging = nullptr;
    QPoint m_dragOffset;
};
