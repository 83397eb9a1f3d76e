// brovant-cli record: the Y-t, X-Y or bit recorder headless, with the window's logic and timers.
#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <memory>
#include "bitrecorder.h"
#include "command.h"
#include "interfacelink.h"
#include "interrupt.h"
#include "recordertables.h"
#include "session.h"
#include "trigger.h"
#include "voltsdivisor.h"
#include <QRegularExpression>
#include "xyrecorder.h"
#include "ytrecorder.h"

namespace {
int run(Session& session, const QStringList& args);
const CliCommand cmd(
    "record",
    "record yt|xy|bit [--span I] [--channel I] [--x I] [--y I] [--rate I] [--continuous] [--volts 5|3.3]\n"
    "      [--trigger T] [--pretrigger 0|10|25|50] [--port PORT] [--folder DIR] [--duration SECONDS]",
    "Zeichnet auf wie der TY-, XY- oder Bit-Schreiber, mit denselben Zeitabständen: --span 0..22\n"
    "      (yt, bit; Vorgabe 3, 10 s), --channel 0..6 (yt, Vorgabe 0), --x und --y 0..4 (xy, Vorgaben 0\n"
    "      und 1), --rate 0..4 (xy, Vorgabe 2), --continuous wie \"Dauer\" (yt, bit), --volts 3.3 für den\n"
    "      3,3-V-Modus, --trigger startet erst beim Auslöser: yt \"A>2,5\", \"A<1,2\", \"B>…\", \"B<…\" (steigt über,\n"
    "      fällt unter, Volt), bit \"change\" (Eingänge ändern sich), \"3=1\", \"3=0\" (Eingang 3 wird 1, wird 0);\n"
    "      --pretrigger ist der Vorlauf in Prozent der Zeitspanne (Vorgabe 0). Kommt der Auslöser nicht\n"
    "      innerhalb einer Zeitspanne, endet es mit 3 und schreibt nichts.\n"
    "      --port verbindet ein Gerät wie probe (sonst Simulation), --folder ist der\n"
    "      Speicherordner, --duration hält nach so vielen Sekunden an. Eine Aufzeichnung endet mit ihrer\n"
    "      Zeitspanne (yt, bit), an der Punktgrenze (xy), nach --duration oder bei SIGINT/SIGTERM.\n"
    "      Statustexte gehen auf die Standardfehlerausgabe, am Ende der Textexport des Schreibers auf die\n"
    "      Standardausgabe. Mit --folder werden die Dateien geschrieben, wann das Fenster sie schreibt,\n"
    "      und bei jedem Ende einer Aufzeichnung. Ende mit 0, wenn aufgezeichnet wurde, 1, wenn an PORT\n"
    "      kein Gerät antwortet oder der Ordner fehlt, 2 bei einem Aufruffehler, 3, wenn das Gerät während\n"
    "      der Aufzeichnung verloren ging (die Aufzeichnung lief mit simulierten Werten weiter) oder der\n"
    "      Auslöser nicht kam.",
    run);

// Selects which recorder run builds and which options parse allows.
enum class Kind { YT, XY, Bit };

// The defaults match the help text: span 3 (10 s), x 0, y 1, rate 2. durationMs -1 means no time
// limit. preTriggerGiven records that --pretrigger appeared, because setting the percent alone
// does not make the trigger non-immediate.
struct Options {
    Kind kind = Kind::YT;
    int span = 3, channel = 0, x = 0, y = 1, rate = 2;
    bool continuous = false;
    bool volts3V3 = false;
    QString port, folder;
    qint64 durationMs = -1;
    TriggerSetting trigger;
    bool preTriggerGiven = false;
};

// "A>2,5", "A<1,2", "B>…", "B<…" (threshold in volts, decimal comma or point).
bool parseYtTrigger(const QString& text, TriggerSetting& t)
{
    // The pattern has no sign, so a negative threshold never matches. It is static so that it is
    // compiled once. For example, "A>2,5" gives ARises at 2.5 V.
    static const QRegularExpression form(QStringLiteral("^([AB])([<>])(\\d+(?:[,.]\\d+)?)$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    const double volts = m.captured(3).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    // The limit is 5 V regardless of --volts.
    if (volts > 5.0)
        return false;
    const bool rises = m.captured(2) == QLatin1String(">");
    t.kind = m.captured(1) == QLatin1String("A") ? (rises ? TriggerSetting::ARises : TriggerSetting::AFalls)
                                                 : (rises ? TriggerSetting::BRises : TriggerSetting::BFalls);
    t.thresholdVolts = volts;
    return true;
}

// "change", or "n=1" / "n=0" for input n (0..7).
bool parseBitTrigger(const QString& text, TriggerSetting& t)
{
    if (text == QLatin1String("change")) {
        t.kind = TriggerSetting::InputsChange;
        return true;
    }
    // A single input digit 0..7 and a level: "3=1" gives InputRises on input 3, "3=0" gives
    // InputFalls.
    static const QRegularExpression form(QStringLiteral("^([0-7])=([01])$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    t.kind = m.captured(2) == QLatin1String("1") ? TriggerSetting::InputRises : TriggerSetting::InputFalls;
    t.input = m.captured(1).toInt();
    return true;
}

// Parses one option value as a whole number in [min, max]; false when it is none.
bool parseIndex(const QString& text, int min, int max, int& out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    // toInt accepts a leading '+', so "+3" is refused explicitly.
    if (!ok || v < min || v > max || text.startsWith('+'))
        return false;
    // out is written only on success, so a rejected value leaves the default untouched.
    out = v;
    return true;
}

// Returns an empty string, or the usage error.
QString parse(const QStringList& args, Options& o)
{
    // The recorder kind must come first, because the option table and the trigger syntax depend on
    // it.
    if (args.isEmpty())
        return QStringLiteral("kein Schreiber angegeben (yt, xy oder bit)");
    const QString kind = args.first();
    if (kind == "yt")
        o.kind = Kind::YT;
    else if (kind == "xy")
        o.kind = Kind::XY;
    else if (kind == "bit")
        o.kind = Kind::Bit;
    else
        return QStringLiteral("unbekannter Schreiber '%1' (yt, xy oder bit)").arg(kind);

    struct IndexOption {
        const char* name;
        int* target;
        int max;
        bool allowed;
    };
    // Each row gives the upper bound (the lower bound is 0) and whether the option belongs to this
    // recorder. For example, "--channel" with xy reports that it does not exist for xy.
    const IndexOption indexOptions[] = {
        {"--span", &o.span, 22, o.kind != Kind::XY},  {"--channel", &o.channel, 6, o.kind == Kind::YT},
        {"--x", &o.x, 4, o.kind == Kind::XY},         {"--y", &o.y, 4, o.kind == Kind::XY},
        {"--rate", &o.rate, 4, o.kind == Kind::XY},
    };
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // --continuous takes no value, so it is handled before the generic value consumption.
        if (a == "--continuous") {
            if (o.kind == Kind::XY)
                return QStringLiteral("--continuous gibt es nur für yt und bit");
            o.continuous = true;
            continue;
        }
        if (!a.startsWith("--"))
            return QStringLiteral("unerwartetes Argument '%1'").arg(a);
        if (i + 1 >= args.size())
            return QStringLiteral("%1 braucht einen Wert").arg(a);
        // The next argument is consumed as the value whatever it is.
        const QString value = args.at(++i);
        bool known = false;
        for (const IndexOption& io : indexOptions) {
            if (a != QLatin1String(io.name))
                continue;
            known = true;
            if (!io.allowed)
                return QStringLiteral("%1 gibt es nicht für %2").arg(a, kind);
            if (!parseIndex(value, 0, io.max, *io.target))
                return QStringLiteral("%1 braucht eine ganze Zahl von 0 bis %2").arg(a).arg(io.max);
        }
        if (known)
            continue;
        if (a == "--volts") {
            // Only the exact strings "5" or "3.3" are accepted; "3,3" is refused.
            if (value != "5" && value != "3.3")
                return QStringLiteral("--volts ist 5 oder 3.3");
            o.volts3V3 = value == "3.3";
        } else if (a == "--trigger") {
            if (o.kind == Kind::XY)
                return QStringLiteral("--trigger gibt es nur für yt und bit");
            if (o.kind == Kind::YT && !parseYtTrigger(value, o.trigger))
                return QStringLiteral("--trigger für yt ist A>V, A<V, B>V oder B<V mit V von 0 bis 5 Volt (\"A>2,5\")");
            if (o.kind == Kind::Bit && !parseBitTrigger(value, o.trigger))
                return QStringLiteral("--trigger für bit ist change, n=1 oder n=0 mit n von 0 bis 7");
        } else if (a == "--pretrigger") {
            int percent = -1;
            // PreTriggerItem is negative for percentages the recorders do not offer, so only 0,
            // 10, 25 and 50 pass.
            if (!parseIndex(value, 0, 100, percent) || PreTriggerItem(percent) < 0)
                return QStringLiteral("--pretrigger ist 0, 10, 25 oder 50");
            o.trigger.preTriggerPercent = percent;
            o.preTriggerGiven = true;
        } else if (a == "--port") {
            o.port = value;
        } else if (a == "--folder") {
            o.folder = value;
        } else if (a == "--duration") {
            bool ok = false;
            const double seconds = value.toDouble(&ok);
            // !(seconds > 0) also rejects NaN. The upper bound is 7 days. For example, "1.5"
            // becomes 1500 ms.
            if (!ok || !(seconds > 0) || seconds > 7 * 86400.0)
                return QStringLiteral("--duration braucht Sekunden größer als 0");
            o.durationMs = qRound64(seconds * 1000);
        } else {
            return QStringLiteral("unbekannte Option '%1'").arg(a);
        }
    }
    // A pretrigger without a real trigger has nothing to precede.
    if (o.preTriggerGiven && o.trigger.immediate())
        return QStringLiteral("--pretrigger braucht --trigger");
    return {};
}

int run(Session& session, const QStringList& args)
{
    Options o;
    const QString error = parse(args, o);
    if (!error.isEmpty())
        return UsageError(cmd, error);
    // The folder is checked before the voltage scale, the save folder or the port are touched.
    if (!o.folder.isEmpty() && !QDir(o.folder).exists()) {
        Err() << "brovant-cli record: den Ordner " << o.folder << " gibt es nicht" << Qt::endl;
        return 1;
    }
    // The scale is set before any reading, so live values and recorded volts use it.
    session.voltageScale().setLowVoltage(o.volts3V3);
    // Stored as an absolute path. Without --folder, an empty path is set.
    SetSaveFolder(o.folder.isEmpty() ? QString() : QDir(o.folder).absolutePath());
    // ConnectDevice reports its own error. Exit code 1 follows.
    if (!o.port.isEmpty() && !ConnectDevice(session, cmd, o.port))
        return 1;

    // chart and timer are declared before recorder, so the recorder is destroyed first while both
    // still exist.
    NullChart chart;
    QTimer timer;
    std::unique_ptr<Recorder> recorder;
    switch (o.kind) {
    case Kind::YT: {
        // Each recorder gets its settings through setters and only then Setup().
        auto* yt = new YtRecorder(session.link(), &chart, &timer);
        yt->setSpanIndex(o.span);
        yt->setChannel(o.channel);
        yt->setContinuous(o.continuous);
        yt->setTrigger(o.trigger);
        yt->Setup();
        recorder.reset(yt);
        break;
    }
    case Kind::XY: {
        auto* xy = new XyRecorder(session.link(), &chart, &timer);
        xy->setQuantityX(o.x);
        xy->setQuantityY(o.y);
        xy->setRateIndex(o.rate);
        xy->Setup();
        timer.start();  // as on the shown X-Y tab: the cursor runs before and after the recording
        recorder.reset(xy);
        break;
    }
    case Kind::Bit: {
        auto* bit = new BitRecorder(session.link(), &chart, &timer);
        bit->setSpanIndex(o.span);
        bit->setContinuous(o.continuous);
        bit->setTrigger(o.trigger);
        bit->Setup();
        recorder.reset(bit);
        break;
    }
    }
    // A plain pointer for the lambdas below. Ownership stays with recorder for the whole function.
    Recorder* rec = recorder.get();

    bool lost = false;
    QObject::connect(rec, &Recorder::statusChanged, [](const QString& s) { Err() << s << Qt::endl; });
    // The message with the first simulated row appears once. For example, after 120 rows it names
    // row 121. lost makes the exit code 3 even though the export is still printed.
    QObject::connect(rec, &Recorder::connectionLost, [rec, &lost, &session] {
        // The window's disconnect: back to simulation; the recording goes on with simulated values.
        session.link().ClosePort();
        Err() << " Verbindung getrennt, Simulation aktiv." << Qt::endl;
        if (!lost)
            Err() << "brovant-cli record: Gerät verloren; ab Zeile " << rec->count() + 1
                  << " der laufenden Aufnahme stammen die Werte aus der Simulation" << Qt::endl;
        lost = true;
    });
    // Every timer timeout drives one Tick of the recorder.
    QObject::connect(&timer, &QTimer::timeout, rec, &Recorder::Tick);
    // Every ending leaves a complete file (with --folder); a continuous recording goes on.
    QObject::connect(rec, &Recorder::recordingEnded, [rec, &o] {
        // The save happens at every ending. The quit is posted rather than called directly, so it
        // takes effect once control returns to the event loop. A continuous recording that is
        // still running keeps the loop alive.
        rec->AutoSave();
        if (!rec->recording() || !o.continuous)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    // A wait for the trigger lasts one span at most; stopped before the trigger, nothing was recorded.
    bool noTrigger = false, stoppedWaiting = false;
    // Only span recorders (Y-t and bit) can wait for a trigger. For X-Y the cast gives null and no
    // limit is set.
    QTimer waitLimit;
    waitLimit.setSingleShot(true);
    if (auto* span = qobject_cast<SpanRecorder*>(rec)) {
        waitLimit.setInterval(TimeSpanAt(o.span).spanMs);
        // waitLimit is the context, so the connection goes away together with it.
        QObject::connect(span, &SpanRecorder::waitingChanged, &waitLimit, [&waitLimit](bool waiting) {
            if (waiting)
                waitLimit.start();
            else
                waitLimit.stop();
        });
        // The Click cancels the wait. noTrigger makes run print no export and exit with 3.
        QObject::connect(&waitLimit, &QTimer::timeout, rec, [rec, &noTrigger] {
            noTrigger = true;
            rec->Click();
            QCoreApplication::quit();
        });
    }
    // The action depends on the state. A wait is cancelled and the loop left at once. A running
    // recording is stopped, and its recordingEnded handler then quits. Otherwise the loop just
    // quits.
    auto stop = [rec, &stoppedWaiting] {
        if (rec->waiting()) {
            stoppedWaiting = true;
            rec->Click();
            QCoreApplication::quit();
        } else if (rec->recording()) {
            rec->Click();
        } else {
            QCoreApplication::quit();
        }
    };
    // rec is the context, so the timer cannot fire into a destroyed recorder.
    if (o.durationMs > 0)
        QTimer::singleShot(o.durationMs, rec, stop);

    // Ctrl+C, or the system asking the program to end, stops the recording like its Stop button.
    auto interrupt = std::make_unique<InterruptWatch>(rec, stop);

    // The first Click starts. The loop runs only if that left the recorder recording; otherwise
    // run falls through to the export.
    rec->Click();  // start
    if (rec->recording())
        QCoreApplication::exec();
    // Stopped after the loop so that no Tick runs while the export is printed.
    timer.stop();

    // Either flag means nothing was recorded. No export is printed, the watch is released, the
    // port is closed and the exit code is 3.
    if (noTrigger || stoppedWaiting) {
        if (noTrigger)
            Err() << "brovant-cli record: kein Auslöser innerhalb von " << TimeSpanAt(o.span).spanMs / 1000
                  << " s; nichts aufgezeichnet" << Qt::endl;
        else
            Err() << "brovant-cli record: beendet, bevor der Auslöser kam; nichts aufgezeichnet" << Qt::endl;
        interrupt.reset();
        session.link().ClosePort();
        return 3;
    }
    // The export is printed even after a lost device. The exit code then tells that part of it is
    // simulated.
    Out() << rec->exportText();
    Out().flush();
    // Ended after the export is out: a console being closed waits for it until then.
    interrupt.reset();
    session.link().ClosePort();  // the device's outputs are left as they are
    return lost ? 3 : 0;
}
}  // namespace
