#pragma once
#include "channelscale.h"
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class Recorder;
class YtRecorder;
class XyRecorder;
class BitRecorder;
class Session;

// What the class view's page shows, taken from what the program holds anyway: the link's latest
// reads, the output byte, the connection state and the recorders' stores. It never reads the
// device or a file.
//
// The recording shown is the one in progress or the last one finished, of whichever recorder
// was started last. Its samples are sent in parts: the page says which series it has and how
// many samples of it; the answer holds only the samples after those. The series changes when a
// new recording starts or when the window shows the recording otherwise (another Y-t channel or
// X-Y quantity): the page then gets everything again. A recording's volts use the divisor it was
// recorded with; the live values use the scale in force.
class ClassViewSource : public QObject {
    Q_OBJECT
public:
    enum class Kind { None, Yt, Xy, Bit };

    // A chart's axes as the window shows them.
    struct Axes {
        double xmin = 0, xmax = 10, xdiv = 0, ymin = 0, ymax = 5, ydiv = 0;
        QString captionX, captionY;
    };

    // The colours of the window's curves as "#rrggbb": the red one and the highlighted one (B).
    struct CurveColors {
        QString red = QStringLiteral("#ff0000");
        QString highlight = QStringLiteral("#308cc6");
    };

    // The live values come from `session`, the recordings from the three recorders.
    ClassViewSource(const Session& session, YtRecorder* yt, XyRecorder* xy, BitRecorder* bit,
                    QObject* parent = nullptr);

    // The window's curve colours; without, the defaults above.
    void setCurveColors(std::function<CurveColors()> colors) { m_colors = std::move(colors); }

    // The window's axes of a recorder's chart; where it gives none (the chart is not made yet),
    // the axes follow the recorder's settings.
    void setAxes(std::function<std::optional<Axes>(Kind)> axes) { m_axes = std::move(axes); }

    Kind kind() const { return m_kind; }
    const Recorder* recorder() const;

    // The page's poll: live values and the recording's samples after the first `from` of `series`.
    // Each live value comes with its age as the projector view labels it (ValueAgeText): "alter"
    // holds the labels (empty while live, "—" if never read), "alterMs" the milliseconds since the
    // read (null if never read); "zustand" is the projector's state word, "modus" the state.
    QByteArray stateJson(const QString& series, int from) const;
    // The data of the shown recording as a file to download: the runs' CSV for a German
    // spreadsheet (Y-t, bit) or the export text (X-Y); its name ("TY.csv", "XY.txt") and type.
    // The name is empty while there is nothing to download (no samples, or still recording).
    QByteArray downloadData() const;
    QString downloadName() const;
    QByteArray downloadType() const;

    // Samples in one answer at most; the page asks again at once for the rest.
    static constexpr int kMaxSamplesPerAnswer = 2000;

private:
    void started(Kind kind);
    void storeBegun();
    Axes axesOf(Kind kind) const;
    QString seriesId() const;

    const Session& m_session;
    YtRecorder* m_yt;
    XyRecorder* m_xy;
    BitRecorder* m_bit;
    Kind m_kind = Kind::None;
    int m_recording = 0;  // counts the stores begun (starts, triggers fired), for the series id
    std::function<std::optional<Axes>(Kind)> m_axes;
    std::function<CurveColors()> m_colors;
};

// A live voltage as the page shows it: two decimals with a decimal comma ("2,35"); empty before
// the first read.
QString ClassViewVolts(int32_t raw, const ChannelScale& scale);
