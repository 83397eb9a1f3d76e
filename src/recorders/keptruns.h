#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>
#include "channelscale.h"

class BitRecorder;
class YtRecorder;

// A recording kept for comparison, or opened from a file: times in seconds and, on the Y-t
// recorder, inputs A and B in volts (B may be missing: an export of a single channel), on the
// bit recorder the input byte. The values are fixed when the run is kept, with the scales the
// recording was made with; each input keeps its scale (unit, decimals), opened ones the unit of
// their column ("A in °C").
struct Run {
    enum Kind { Yt, Bits };
    int id = 0;        // unique in the session; 0 until kept
    QString name;
    Kind kind = Yt;
    bool hasB = true;  // Y-t runs
    bool opened = false; // read from a file, not recorded in this session
    QVector<double> t; // s
    QVector<double> a; // values of scaleA; on a bit run the input byte
    QVector<double> b; // values of scaleB; empty without B
    ChannelScale scaleA, scaleB;

    int size() const { return int(t.size()); }
    // Same name, kind and samples (the id is left out).
    bool sameAs(const Run& other) const;
    // Same kind, samples and units, whatever the names: the same measurement.
    bool sameSamples(const Run& other) const;
};

// The Y-t recorder's counted samples as a run, as values of the scales they were recorded with.
Run YtRunFrom(const YtRecorder& recorder);
Run BitRunFrom(const BitRecorder& recorder);
// The value a Y-t channel draws (ytchannel's index) from a run's values; false where the run has
// no B and the channel needs it.
bool RunChannelValue(const Run& run, int channel, int i, double& value);

// The CSV of several runs for a German spreadsheet: UTF-8 with a byte order mark, ';' between
// cells, decimal comma, CR LF; a header line naming each column with its unit and each group
// with its run ("Messung 1: t in s;A in V;B in V", bit runs "…: t in s;Eingänge"); the runs side
// by side, a shorter run's cells empty below its end. Cells with ';', quotes or line breaks are
// quoted, quotes doubled. Every value reads back as the same number: times with three decimals
// (whole milliseconds), volts with two where that is exact and otherwise with as many as it takes
// (a reading of the converter, 2,3529411764705883 V), so that a fit of the file equals the fit of
// the values measured.
QByteArray RunsCsv(const QVector<Run>& runs);
// Written atomically: the previous file stays whole until the new one is complete.
bool SaveRunsFile(const QString& path, const QVector<Run>& runs);

// Reads runs of `kind` from such a CSV (as saved again by a spreadsheet: ';' and decimal comma, or
// ',' and decimal point; UTF-8 with or without byte order mark, Windows-1252, UTF-16; CR LF, LF or
// CR line ends), columns it does not know skipped; or from a recorder's own export file (TY.txt,
// DD.txt: TAB-separated, no header) or any table brovant-cli fit reads (one header line allowed,
// columns t, A and B, or t and the input byte), whose one run is named `fileRunName`. At most
// KeptRuns::kMaxRuns runs of at most the recorder's store of samples each; times from 0 on,
// never falling, volts and input bytes as the recorder measures them. Anything else is refused with the
// line that failed in `error` ("Zeile 3: …").
struct RunsRead {
    QVector<Run> runs;
    QString error;  // empty when read
    QString note;   // what was left out, for the status line: "Spalte „Ladung in mC“ übersprungen"
};
RunsRead ReadRuns(const QByteArray& bytes, Run::Kind kind, const QString& fileRunName);
// Opens only a plain file, without waiting (a pipe or a device is refused before it is opened),
// and reads at most what a runs file can hold.
RunsRead ReadRunsFile(const QString& path, Run::Kind kind);

// The runs kept for one recorder during the session: each finished recording as "Messung 1",
// "Messung 2", …, and runs opened from files; ten at most. Opened runs go first: a new recording
// drops the oldest opened run, and only without one the oldest recording; opening never drops a
// recording (runs that find no room are not opened), and a run whose samples are kept already is
// not added again. One of them may be the recorder's current store (the recording just
// finished); the readout's source is the store or one chosen run.
class KeptRuns : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRuns = 10;

    explicit KeptRuns(Run::Kind kind, QObject* parent = nullptr);
    Run::Kind kind() const { return m_kind; }
    const QVector<Run>& runs() const { return m_runs; }
    const Run* find(int id) const;
    int indexOf(int id) const;

    // A finished recording, named "Messung n" (n counts the session's recordings), which is now
    // the recorder's store. Returns the status text when an old run had to go, else empty.
    QString keepRecording(Run run);
    // Runs opened from a file, added after the kept ones. `added` counts those added; the text
    // says which were there already, which older opened runs went and which found no room
    // ("Höchstens 10 Messungen: Vorhersage entfernt"), empty when none.
    struct Opened {
        int added = 0;
        QString remarks;
    };
    Opened addOpened(QVector<Run> runs);
    bool rename(int id, const QString& name);
    void remove(int id);

    // The run that is the recorder's store (-1: none; a recording runs or it was deleted).
    int storeRun() const { return m_storeRun; }
    // The recorder began a new store: no kept run is it any more.
    void storeOverwritten();
    // The run the readout, markers and evaluation use; -1 for the recorder's store.
    int selected() const { return m_selected; }
    void select(int id);

signals:
    void changed();          // runs kept, added, renamed or removed
    void selectedChanged();

private:
    int oldestOpened() const;  // -1: none
    void dropAt(int index);

    Run::Kind m_kind;
    QVector<Run> m_runs;
    int m_recordings = 0;  // "Messung n" so far
    int m_nextId = 1;
    int m_storeRun = -1;
    int m_selected = -1;
};
