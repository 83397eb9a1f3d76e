/*
 * Builds the JSON that the class view's page polls, and the file it downloads, from the session's
 * live reads and from whichever recorder was started last. The constructor switches the shown kind
 * when a recorder's caption turns to Recorder::kStop. It also watches the span recorders for the
 * end of a trigger wait. Both events increment m_recording, which is part of seriesId, so a page
 * holding an old series receives everything again from 0. stateJson sends the live values and, for
 * the shown recording, its axes, its curves and at most kMaxSamplesPerAnswer samples. downloadName
 * gates both downloadData and the server's /daten path.
 */
#include "classviewsource.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include "bitrecorder.h"
#include "connectionstate.h"
#include "interfacelink.h"
#include "keptruns.h"
#include "latestreads.h"
#include "recordertables.h"
#include "session.h"
#include "valueage.h"
#include "voltsdivisor.h"
#include "xyrecorder.h"
#include "ytrecorder.h"

namespace {
// Four decimals are more than the chart can show and keep the answers short.
double rounded(double v)
{
    // For example, 1.234567 becomes 12345.67, rounds to 12346 and is returned as 1.2346.
    return std::round(v * 1e4) / 1e4;
}

QJsonValue byteOrNull(int32_t v)
{
    // A negative value means nothing has been read yet and is sent as null.
    return v < 0 ? QJsonValue() : QJsonValue(v);
}

QString modeName(ConnectionState::Mode mode)
{
    switch (mode) {
    case ConnectionState::Mode::Hardware: return QStringLiteral("hardware");
    case ConnectionState::Mode::Lost: return QStringLiteral("verloren");
    case ConnectionState::Mode::Simulation: break;
    }
    // Simulation, and any mode not listed above, is named simulation.
    return QStringLiteral("simulation");
}

// A curve of the page's chart: its name in the key, its colour, and its column in the samples.
QJsonObject curve(const QString& name, const QString& colour, int column)
{
    // The column indexes each sample array that stateJson builds, where column 0 is the x value.
    // For example, a Yt sample is [time, red, highlight], so its curves use columns 1 and 2.
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("farbe"), colour}, {QStringLiteral("spalte"), column}};
}

QString kindName(ClassViewSource::Kind kind)
{
    switch (kind) {
    case ClassViewSource::Kind::Yt: return QStringLiteral("yt");
    case ClassViewSource::Kind::Xy: return QStringLiteral("xy");
    case ClassViewSource::Kind::Bit: return QStringLiteral("bit");
    case ClassViewSource::Kind::None: break;
    }
    // Kind::None gives an empty name.
    return {};
}
}  // namespace

QString ClassViewVolts(int32_t raw, const ChannelScale& scale)
{
    // A negative raw value gives an empty text, which stateJson sends as null.
    return raw < 0 ? QString() : scale.text(scale.value(raw));
}

ClassViewSource::ClassViewSource(const Session& session, YtRecorder* yt, XyRecorder* xy, BitRecorder* bit,
                                 QObject* parent)
    : QObject(parent), m_session(session), m_yt(yt), m_xy(xy), m_bit(bit)
{
    // The recorder started last is the one shown, from its start on.
    const auto watch = [this](Recorder* r, Kind kind) {
        connect(r, &Recorder::captionChanged, this, [this, kind](const QString& caption) {
            // The caption turning to kStop is taken as that recorder's start, which makes it the
            // shown one and begins a new series.
            if (caption == Recorder::kStop)
                started(kind);
        });
    };
    watch(m_yt, Kind::Yt);
    watch(m_xy, Kind::Xy);
    watch(m_bit, Kind::Bit);
    // A triggered start keeps the previous recording until the trigger fires; then the store
    // begins anew, and so does the series.
    for (SpanRecorder* r : {static_cast<SpanRecorder*>(m_yt), static_cast<SpanRecorder*>(m_bit)})
        connect(r, &SpanRecorder::waitingChanged, this, [this](bool waiting) {
            // Only the end of waiting counts, so the previous samples stay shown while the trigger
            // is pending. The XY recorder is not watched here.
            if (!waiting)
                storeBegun();
        });
}

void ClassViewSource::storeBegun()
{
    // A new value of m_recording changes the first field of seriesId.
    ++m_recording;
}

void ClassViewSource::started(Kind kind)
{
    m_kind = kind;
    ++m_recording;
}

const Recorder* ClassViewSource::recorder() const
{
    switch (m_kind) {
    case Kind::Yt: return m_yt;
    case Kind::Xy: return m_xy;
    case Kind::Bit: return m_bit;
    case Kind::None: break;
    }
    return nullptr;
}

ClassViewSource::Axes ClassViewSource::axesOf(Kind kind) const
{
    // An m_axes hook that returns a value replaces the computed axes. When it returns nullopt, the
    // axes below are used.
    if (m_axes) {
        if (const std::optional<Axes> shown = m_axes(kind))
            return *shown;
    }
    Axes a;
    // The scales of the recording shown, whose values the chart draws.
    const ChannelScale sa = recorder() ? recorder()->scaleA() : m_session.voltageScale().inputScale();
    const ChannelScale sb = recorder() ? recorder()->scaleB() : m_session.voltageScale().inputScale();
    if (kind == Kind::Yt || kind == Kind::Bit) {
        const SpanRecorder* r = kind == Kind::Yt ? static_cast<const SpanRecorder*>(m_yt) : m_bit;
        const TimeSpan& span = TimeSpanAt(r->spanIndex());
        // The x axis is in seconds because the samples' times are sent divided by 1000.
        a.xmax = span.spanMs / 1000;
        a.xdiv = span.xStep;
        a.captionX = QStringLiteral("s");
    }
    if (kind == Kind::Yt) {
        const AxisRange y = YtChannelAxis(m_yt->channel(), sa);
        a.ymin = y.min;
        a.ymax = y.max;
        a.captionY = YtChannelScale(m_yt->channel(), sa, sb).unit();
    } else if (kind == Kind::Bit) {
        a.ymax = 8;
        a.ydiv = 1;
        a.captionY = QStringLiteral("Bit");
    } else if (kind == Kind::Xy) {
        const AxisRange x = XyQuantityAxis(m_xy->quantityX(), sa), y = XyQuantityAxis(m_xy->quantityY(), sa);
        a.xmin = x.min;
        a.xmax = x.max;
        a.ymin = y.min;
        a.ymax = y.max;
        a.captionX = XyQuantityScale(m_xy->quantityX(), sa, sb).unit();
        a.captionY = XyQuantityScale(m_xy->quantityY(), sa, sb).unit();
    }
    return a;
}

QString ClassViewSource::seriesId() const
{
    const Recorder* r = recorder();
    if (!r)
        return {};
    // What changes the drawn values of the samples already sent.
    const qint64 scale = std::llround(r->scaleA().countsPerUnit() * 1000.0);
    QString view;
    switch (m_kind) {
    case Kind::Yt: view = QString::number(m_yt->channel()); break;
    case Kind::Xy: view = QStringLiteral("%1.%2").arg(m_xy->quantityX()).arg(m_xy->quantityY()); break;
    default: view = QStringLiteral("0"); break;
    }
    // The two-argument arg fills %2 and %3. For example, recording 3, kind Yt, channel 2 and scale
    // 12346 give "3-yt-2-12346".
    return QStringLiteral("%1-%2-%3-%4").arg(m_recording).arg(kindName(m_kind), view).arg(scale);
}

QByteArray ClassViewSource::stateJson(const QString& series, int from) const
{
    const LatestReads& reads = m_session.latestReads();
    const ConnectionState& state = m_session.connectionState();
    const ChannelScale input = m_session.voltageScale().inputScale();
    QJsonObject live;
    const QString a = ClassViewVolts(reads.analogA(), input), b = ClassViewVolts(reads.analogB(), input);
    // An empty text, meaning nothing has been read, is sent as null.
    live.insert(QStringLiteral("a"), a.isEmpty() ? QJsonValue() : QJsonValue(a));
    live.insert(QStringLiteral("b"), b.isEmpty() ? QJsonValue() : QJsonValue(b));
    live.insert(QStringLiteral("ein"), byteOrNull(reads.inputs()));
    live.insert(QStringLiteral("aus"), int(m_session.link().LastOutputs()));
    live.insert(QStringLiteral("zustand"), ValueStateText(state.mode()));
    live.insert(QStringLiteral("modus"), modeName(state.mode()));
    // How old each value is, labelled as the projector view labels it.
    QJsonObject ageText, ageMs;
    const std::pair<const char*, LatestReads::Value> aged[] = {
        {"a", LatestReads::A}, {"b", LatestReads::B}, {"ein", LatestReads::Inputs}};
    for (const auto& [name, value] : aged) {
        const int64_t ms = reads.ageMs(value);
        ageText.insert(QLatin1String(name), ValueAgeText(ms));
        // A negative age, meaning no value yet, is sent as null, while its text still comes from
        // ValueAgeText.
        ageMs.insert(QLatin1String(name), ms < 0 ? QJsonValue() : QJsonValue(double(ms)));
    }
    live.insert(QStringLiteral("alter"), ageText);
    live.insert(QStringLiteral("alterMs"), ageMs);
    live.insert(QStringLiteral("skala"), state.lowVoltage() ? QStringLiteral("3,3 V") : QString());
    // The unit of each live value, which the page writes after it.
    live.insert(QStringLiteral("einheit"), QJsonObject{{QStringLiteral("a"), input.unit()}, {QStringLiteral("b"), input.unit()}});

    const Recorder* r = recorder();
    // Without a recorder, `aufnahme` is null and the page shows only the live values.
    if (!r) {
        live.insert(QStringLiteral("aufnahme"), QJsonValue());
        return QJsonDocument(live).toJson(QJsonDocument::Compact);
    }
    const QString id = seriesId();
    const int count = r->count();
    // Within a series the samples only grow; a page that has more than there are missed a new
    // beginning and gets everything.
    const int first = series == id && from >= 0 && from <= count ? from : 0;
    const int last = std::min(count, first + kMaxSamplesPerAnswer);

    QJsonObject rec;
    rec.insert(QStringLiteral("serie"), id);
    rec.insert(QStringLiteral("art"), kindName(m_kind));
    rec.insert(QStringLiteral("laeuft"), r->recording());
    rec.insert(QStringLiteral("wartet"), r->waiting());
    rec.insert(QStringLiteral("ab"), first);
    rec.insert(QStringLiteral("anzahl"), count);
    // `mehr` is true when the cap cut the answer short, and the page then asks again from `ab`
    // plus the values received.
    rec.insert(QStringLiteral("mehr"), last < count);
    const Axes ax = axesOf(m_kind);
    rec.insert(QStringLiteral("achsen"), QJsonObject{{QStringLiteral("xmin"), ax.xmin},
                                                     {QStringLiteral("xmax"), ax.xmax},
                                                     {QStringLiteral("xdiv"), ax.xdiv},
                                                     {QStringLiteral("ymin"), ax.ymin},
                                                     {QStringLiteral("ymax"), ax.ymax},
                                                     {QStringLiteral("ydiv"), ax.ydiv},
                                                     {QStringLiteral("xtitel"), ax.captionX},
                                                     {QStringLiteral("ytitel"), ax.captionY}});
    QJsonArray values;
    // The curves with the names the window's channel list gives them, in the window's colours.
    const CurveColors colours = m_colors ? m_colors() : CurveColors{};
    QJsonArray curves;
    switch (m_kind) {
    case Kind::Yt: {
        const int ch = m_yt->channel();
        const bool red = YtDrawsRed(ch), high = YtDrawsHighlight(ch);
        const QStringList channels = YtChannelItems();
        rec.insert(QStringLiteral("titel"), QStringLiteral("TY-Schreiber: ") + channels.value(ch));
        if (red)
            curves.append(curve(ch == ChAB ? channels.value(ChA) : channels.value(ch), colours.red, 1));
        if (high)
            curves.append(curve(channels.value(ChB), colours.highlight, 2));
        const ChannelScale& sb = m_yt->scaleB();
        const ChannelScale cs = YtChannelScale(ch, m_yt->scaleA(), sb);
        for (int i = first; i < last; ++i) {
            const YtRecorder::YTSample& s = m_yt->samples()[i];
            // A column that the channel does not draw is sent as null, so every row keeps three
            // entries.
            values.append(QJsonArray{s.Time / 1000.0, red ? QJsonValue(rounded(YtChannelValue(ch, s.A, s.B, cs))) : QJsonValue(),
                                     high ? QJsonValue(rounded(sb.value(s.B))) : QJsonValue()});
        }
        break;
    }
    case Kind::Xy: {
        const QStringList q = XyQuantityItems();
        rec.insert(QStringLiteral("titel"), QStringLiteral("XY-Schreiber: ") + q.value(m_xy->quantityY())
                                                 + QStringLiteral(" über ") + q.value(m_xy->quantityX()));
        curves.append(curve(q.value(m_xy->quantityY()) + QStringLiteral(" über ") + q.value(m_xy->quantityX()),
                            colours.red, 1));
        const ChannelScale sx = m_xy->scaleX(), sy = m_xy->scaleY();
        for (int i = first; i < last; ++i) {
            const XyRecorder::XYPoint& p = m_xy->points()[i];
            // XY rows carry only the two scaled values, which fill columns 0 and 1.
            values.append(QJsonArray{rounded(sx.value(p.X)), rounded(sy.value(p.Y))});
        }
        break;
    }
    case Kind::Bit:
        rec.insert(QStringLiteral("titel"), QStringLiteral("Bit-Schreiber"));
        curves.append(curve(QStringLiteral("Eingänge"), colours.red, 1));
        for (int i = first; i < last; ++i) {
            const BitRecorder::DDSample& s = m_bit->samples()[i];
            // A Bit row is the time in seconds followed by the input byte as an integer.
            values.append(QJsonArray{s.Time / 1000.0, int(s.Inputs)});
        }
        break;
    case Kind::None: break;
    }
    rec.insert(QStringLiteral("werte"), values);
    rec.insert(QStringLiteral("kurven"), curves);
    // Where the device was lost: from which sample on the values are simulated, and the moment
    // of the loss on the recording's clock (s).
    QJsonArray lost;
    for (const SimulatedStretches::Stretch& s : r->simulatedStretches().stretches())
        lost.append(QJsonArray{s.from, s.to, s.lostAtMs / 1000.0});
    rec.insert(QStringLiteral("verloren"), lost);
    // The trigger's moment on the recording's clock (s), where the window draws its line.
    const int32_t triggerMs = m_kind == Kind::Yt ? m_yt->triggerTimeMs() : m_kind == Kind::Bit ? m_bit->triggerTimeMs() : -1;
    // The trigger is sent only once it is set and the recorder no longer waits. Otherwise it is
    // null.
    rec.insert(QStringLiteral("trigger"), triggerMs >= 0 && !r->waiting() ? QJsonValue(triggerMs / 1000.0) : QJsonValue());
    rec.insert(QStringLiteral("daten"), !downloadName().isEmpty());
    live.insert(QStringLiteral("aufnahme"), rec);
    return QJsonDocument(live).toJson(QJsonDocument::Compact);
}

QString ClassViewSource::downloadName() const
{
    const Recorder* r = recorder();
    // There is no download while recording or when no samples exist, and the empty name hides
    // /daten.
    if (!r || r->recording() || r->count() == 0)
        return {};
    QString name = r->fileName();
    if (m_kind != Kind::Xy)
        name.replace(QLatin1String(".txt"), QLatin1String(".csv"));
    return name;
}

QByteArray ClassViewSource::downloadType() const
{
    return m_kind == Kind::Xy ? QByteArrayLiteral("text/plain; charset=utf-8") : QByteArrayLiteral("text/csv; charset=utf-8");
}

QByteArray ClassViewSource::downloadData() const
{
    // Past this check a recorder is shown, which the default branch relies on when it calls
    // recorder().
    if (downloadName().isEmpty())
        return {};
    // The kept runs' CSV, of this one recording, named after its recorder.
    Run run;
    switch (m_kind) {
    case Kind::Yt:
        run = YtRunFrom(*m_yt);
        run.name = QStringLiteral("TY-Schreiber");
        break;
    case Kind::Bit:
        run = BitRunFrom(*m_bit);
        run.name = QStringLiteral("Bit-Schreiber");
        break;
    // XY returns its recorder's text export, matching the text/plain type from downloadType.
    default: return recorder()->exportText().toUtf8();
    }
    // The CSV is built from a list that holds only this recording's run.
    return RunsCsv({run});
}
