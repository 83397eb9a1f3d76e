#pragma once
#include <QFrame>
#include <QPointF>
#include <QToolButton>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include "keptruns.h"
#include "recorder.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class ChartOverlay;
class ReadoutSource;
class TDiagramm;

// The curves of a Y-t run: the channel's value the recorder draws in red (A, A-B, …), and input B
// drawn in the highlight colour. A bit run draws its lanes in its A colour.
enum class RunCurve { A, B };

// The colours of a kept run's curves (by its id, so they stay when others go), and the pale shades
// they are drawn in under the current recording. A and B of one run differ in hue, no two of the
// ten runs share both, and none is the current recording's red or highlight blue or a fit's colour.
QColor RunColor(int id, RunCurve curve = RunCurve::A);
QColor PaleRunColor(int id, const QColor& background, RunCurve curve = RunCurve::A);

// Over a Y-t or bit chart while a triggered start waits: the threshold as a dashed line and the
// watched value moving from right to left over the span; after the trigger fired, a vertical
// line labelled "Auslöser" at its moment. Drawn over the chart's picture, never into it.
class TriggerOverlay : public QWidget {
    Q_OBJECT
public:
    TriggerOverlay(TDiagramm* chart, SpanRecorder* recorder, bool bits);
    // The samples of the wait shown (seconds on the wait's clock, value).
    const QVector<QPointF>& waitTrace() const { return m_trace; }
    // Where the label "Auslöser" is written beside the trigger's line; null while none is drawn.
    QRect labelRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TDiagramm* m_chart;
    SpanRecorder* m_rec;
    bool m_bits;
    QVector<QPointF> m_trace;
};

// The legend of the runs over the chart: the current recording first, then the earlier runs,
// each with the key of its curves (a line in each curve's colour, named "A", "B", "A-B", …) and
// its name. A click makes an entry the readout's source; the right button's menu (the chart's own
// menu does not follow it) renames or deletes a run, after asking.
class RunsLegend : public QWidget {
    Q_OBJECT
public:
    // One key line: a curve's colour and name (no name on the bit chart).
    struct Key {
        QColor color;
        QString name;
    };
    // `channel`: the Y-t chart's ytchannel index; empty on the bit chart.
    RunsLegend(TDiagramm* chart, KeptRuns* runs, std::function<bool()> hasStore, std::function<int()> channel);
    // The entries in order: run ids, -1 for the current recording.
    QVector<int> entries() const;
    QRect entryRect(int index) const;
    // Where entry `index` writes its name, and the name as written there in `bold` or not (cut
    // with "…" only when the chart is too narrow for it).
    QRect entryTextRect(int index) const;
    QString shownName(int index, bool bold) const;
    // The key of an entry's curves, in the colours the chart draws them in.
    QVector<Key> keyOf(int id) const;
    void relayout();
    // "Löschen" in a run's menu: asks, then deletes the run. True when deleted.
    bool removeRun(int id);

    // Whether to delete the run named so; by default a question box ("Abbrechen" is the default).
    std::function<bool(const QString& name)> confirmRemove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString entryName(int id) const;
    int entryAt(const QPoint& pos) const;
    int keyWidth(const QVector<Key>& key) const;
    QFont boldFont() const;
    void showMenu(int id, const QPoint& globalPos);

    TDiagramm* m_chart;
    KeptRuns* m_runs;
    std::function<bool()> m_hasStore;
    std::function<int()> m_channel;
    QVector<QRect> m_rects;
};

// The trigger and the kept runs on a Y-t or bit page: a small button in the chart's top-left
// corner opens a panel with "Auslöser", the threshold (Y-t), "Vorlauf", "frühere Messungen",
// "Messungen speichern …" and "Messungen öffnen …". Owns the overlay and the legend.
class RunsAndTrigger : public QObject {
    Q_OBJECT
public:
    struct Frame {
        TDiagramm* chart = nullptr;
        SpanRecorder* recorder = nullptr;
        KeptRuns* runs = nullptr;
        ChartOverlay* overlay = nullptr;
        bool bits = false;
        std::function<std::unique_ptr<ReadoutSource>()> storeReadout;    // the recorder's store
        std::function<std::unique_ptr<ReadoutSource>(int id)> runReadout;
        std::function<void(const QString&)> setStatus;
        std::function<QString(QWidget*, bool save)> chooseFile;           // empty: cancelled
        std::function<int()> channel;                                     // Y-t: ytchannel's index
    };
    RunsAndTrigger(const Frame& frame, QObject* parent);

    QToolButton* button() const { return m_button; }
    QFrame* panel() const { return m_panel; }
    QComboBox* triggerList() const { return m_trigger; }
    QDoubleSpinBox* threshold() const { return m_threshold; }
    QComboBox* preTriggerList() const { return m_pre; }
    QCheckBox* showEarlier() const { return m_showEarlier; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* openButton() const { return m_open; }
    RunsLegend* legend() const { return m_legend; }
    TriggerOverlay* triggerOverlay() const { return m_triggerOverlay; }

    bool earlierShown() const;
    // From the chart's paint, before the recorder draws its store: the earlier runs, pale.
    void drawEarlierRuns();
    // "Messungen speichern …" and "Messungen öffnen …" with a path; the status line says how it went.
    bool saveRuns(const QString& path);
    bool openRuns(const QString& path);
    void showPanel();

private:
    void settingsChanged();
    void updateLegend();
    void selectionChanged();

    Frame m_frame;
    QToolButton* m_button = nullptr;
    QFrame* m_panel = nullptr;
    QComboBox* m_trigger = nullptr;
    QDoubleSpinBox* m_threshold = nullptr;
    QComboBox* m_pre = nullptr;
    QCheckBox* m_showEarlier = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_open = nullptr;
    RunsLegend* m_legend = nullptr;
    TriggerOverlay* m_triggerOverlay = nullptr;
};
