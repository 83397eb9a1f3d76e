// The program binary on an X display (the test runs under xvfb-run), driven with real keys and mouse
// moves (xdotool) as a user drives it. Started in hostile surroundings - settings files that are
// pipes, a session bus that accepts and then never answers or answers garbage - its window comes
// up, Ctrl+O opens the program dialog, Escape closes it, and the window closes when asked to as a
// window manager asks. And after a file name typed into the dialog, tooltips still appear.
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <xcb/xcb.h>
#include <sys/stat.h>
#include <functional>

namespace {
const QString kMainTitle = QStringLiteral(" Brovant Ferrow");
const QString kOpenTitle = QStringLiteral("Programm laden");

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(50);  // the fake bus serves its connections meanwhile
    }
    return true;
}

bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// The top-level windows on the display, as a window manager would see them.
class Display {
public:
    Display()
    {
        // A busy X server may refuse a connection for a moment.
        for (int attempt = 0; attempt < 20; ++attempt) {
            m_c = xcb_connect(nullptr, nullptr);
            if (!xcb_connection_has_error(m_c))
                break;
            xcb_disconnect(m_c);
            m_c = nullptr;
            QTest::qWait(100);
        }
    }
    ~Display()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }
    bool ok() const { return m_c; }

    struct Window {
        xcb_window_t id = 0;
        QString name;
        uint pid = 0;
        bool tooltip = false;
        QRect frame;
    };

    // The mapped top-level windows of process `pid`.
    QList<Window> visibleWindows(uint pid)
    {
        QList<Window> out;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, root), nullptr);
        if (!tree)
            return out;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, children[i]), nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            free(a);
            if (!viewable)
                continue;
            Window w;
            w.id = children[i];
            const QByteArray pidBytes = property(w.id, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
            if (pidBytes.size() < 4)
                continue;
            w.pid = *reinterpret_cast<const uint32_t*>(pidBytes.constData());
            if (w.pid != pid)
                continue;
            w.name = QString::fromUtf8(property(w.id, atom("_NET_WM_NAME"), atom("UTF8_STRING")));
            const QByteArray types = property(w.id, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
            const xcb_atom_t tip = atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
            for (int k = 0; k + 4 <= types.size(); k += 4)
                w.tooltip |= *reinterpret_cast<const xcb_atom_t*>(types.constData() + k) == tip;
            if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w.id), nullptr)) {
                w.frame = QRect(g->x, g->y, g->width, g->height);
                free(g);
            }
            out.append(w);
        }
        free(tree);
        return out;
    }

    Window find(uint pid, const QString& name)
    {
        for (const Window& w : visibleWindows(pid)) {
            if (w.name == name)
                return w;
        }
        return {};
    }

    bool anyTooltip(uint pid)
    {
        for (const Window& w : visibleWindows(pid)) {
            if (w.tooltip)
                return true;
        }
        return false;
    }

    // A shown window of `pid` other than those named, no tooltip: a pop-up such as a completer's list.
    bool anyPopup(uint pid, const QStringList& names)
    {
        for (const Window& w : visibleWindows(pid)) {
            if (!w.tooltip && !names.contains(w.name))
                return true;
        }
        return false;
    }

    xcb_window_t inputFocus()
    {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
        const xcb_window_t focus = r ? r->focus : 0;
        free(r);
        return focus;
    }

    // What a window manager sends when the user closes a window.
    void askToClose(xcb_window_t window)
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = window;
        e.type = atom("WM_PROTOCOLS");
        e.data.data32[0] = atom("WM_DELETE_WINDOW");
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(m_c);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
        free(r);
        return a;
    }
    QByteArray property(xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
    {
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, name, type, 0, 1024), nullptr);
        QByteArray out;
        if (r) {
            out = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
            free(r);
        }
        return out;
    }

    xcb_connection_t* m_c = nullptr;
};

// A session bus that accepts every connection and then says nothing, or only garbage.
class FakeBus : public QObject {
public:
    FakeBus(const QString& path, bool garbage)
    {
        m_server.listen(path);
        connect(&m_server, &QLocalServer::newConnection, this, [this, garbage] {
            while (QLocalSocket* s = m_server.nextPendingConnection()) {
                if (garbage)
                    s->write(QByteArray("\x00\xffHTTP/1.0 400 Bad Request\r\n\r\n", 30).repeated(20));
            }
        });
    }
    bool listening() const { return m_server.isListening(); }

private:
    QLocalServer m_server;
};
}  // namespace

class TstHostileStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowComesUpAndCloses_data();
    void windowComesUpAndCloses();
    void tooltipsAfterATypedFileName();

private:
    // Starts the program in `work` with its settings below `home`; the process runs on the display.
    void start(QProcess& program, const QString& home, const QString& work, const QString& busAddress);
    // Waits until the main window has the keyboard focus, presses Ctrl+O and waits until the open
    // dialog is shown and has the keyboard focus itself.
    Display::Window openDialog(Display& display, QProcess& program);
    // Gives `window` the keyboard focus (no window manager runs) and waits until it has it.
    static bool focus(Display& display, xcb_window_t window);
    void closeAndEnd(Display& display, QProcess& program);
};

void TstHostileStart::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X display (the test runs under xvfb-run)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
}

void TstHostileStart::start(QProcess& program, const QString& home, const QString& work, const QString& busAddress)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(work);
    program.start(QStringLiteral(BROVANT_APP_PATH), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
}

bool TstHostileStart::focus(Display& display, xcb_window_t window)
{
    xdotool({"windowfocus", QString::number(window)});
    return waitUntil([&] { return display.inputFocus() == window; }, 15000);
}

Display::Window TstHostileStart::openDialog(Display& display, QProcess& program)
{
    const uint pid = uint(program.processId());
    Display::Window main;
    waitUntil([&] { return (main = display.find(pid, kMainTitle)).id != 0; }, 15000);
    // A key goes to the window with the keyboard focus; the program takes it from the queue in turn.
    if (!main.id || !focus(display, main.id))
        return {};
    xdotool({"key", "ctrl+o"});
    Display::Window dialog;
    if (!waitUntil([&] { return (dialog = display.find(pid, kOpenTitle)).id != 0; }, 15000))
        return {};
    // Mapped is not yet focused: the program gives the dialog the focus once it is shown.
    if (!waitUntil([&] { return display.inputFocus() == dialog.id; }, 15000))
        return {};
    return dialog;
}

void TstHostileStart::closeAndEnd(Display& display, QProcess& program)
{
    const uint pid = uint(program.processId());
    xdotool({"key", "Escape"});
    QVERIFY2(waitUntil([&] { return display.find(pid, kOpenTitle).id == 0; }, 15000), "the dialog stays open");
    const Display::Window main = display.find(pid, kMainTitle);
    QVERIFY(main.id);
    display.askToClose(main.id);
    QVERIFY2(waitUntil([&] { return program.state() == QProcess::NotRunning; }, 15000),
             "the program does not end when its window is closed");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TstHostileStart::windowComesUpAndCloses_data()
{
    QTest::addColumn<QStringList>("pipes");    // settings files made pipes, below ~/.config
    QTest::addColumn<QString>("bus");          // "", "silent" or "garbage"
    QTest::addColumn<QString>("errorText");    // what standard error says about it
    const QString notUsed = QStringLiteral("ist keine gewöhnliche Datei und wird nicht benutzt");
    const QString noBus = QStringLiteral("Der Sitzungsbus (D-Bus) antwortet nicht");
    QTest::newRow("own settings a pipe") << QStringList{"Brovant/brovant.conf"} << "" << notUsed;
    QTest::newRow("shared dialog settings a pipe") << QStringList{"QtProject.conf"} << "" << notUsed;
    QTest::newRow("lock files pipes") << QStringList{"Brovant/brovant.conf.lock", "QtProject.conf.lock"} << ""
                                      << notUsed;
    QTest::newRow("silent bus") << QStringList{} << "silent" << noBus;
    QTest::newRow("bus answering garbage") << QStringList{} << "garbage" << noBus;
}

void TstHostileStart::windowComesUpAndCloses()
{
    QFETCH(QStringList, pipes);
    QFETCH(QString, bus);
    QFETCH(QString, errorText);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString config = home.filePath(QStringLiteral(".config"));
    QVERIFY(QDir().mkpath(config + QStringLiteral("/Brovant")));
    for (const QString& pipe : pipes)
        QVERIFY(mkfifo(QFile::encodeName(config + QLatin1Char('/') + pipe).constData(), 0600) == 0);
    QString address = QStringLiteral("disabled:");  // no bus at all
    std::unique_ptr<FakeBus> fakeBus;
    if (!bus.isEmpty()) {
        const QString socket = home.filePath(QStringLiteral("bus"));
        fakeBus = std::make_unique<FakeBus>(socket, bus == QLatin1String("garbage"));
        QVERIFY(fakeBus->listening());
        address = QStringLiteral("unix:path=") + socket;
    }

    Display display;
    QVERIFY(display.ok());
    QProcess program;
    QElapsedTimer clock;
    clock.start();
    start(program, home.path(), home.path(), address);
    const Display::Window dialog = openDialog(display, program);
    const qint64 answeredAfter = clock.elapsed();
    QVERIFY2(dialog.id, "no window, or it does not answer Ctrl+O, or the dialog gets no keyboard focus");
    QVERIFY2(answeredAfter < 10000, qPrintable(QString::number(answeredAfter)));
    closeAndEnd(display, program);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(errors.contains(errorText), qPrintable(errors));
}

// Program tab, Ctrl+O, a file name typed and Enter: the program is loaded, no pop-up of the dialog
// is left over the window, and the window still shows tooltips.
void TstHostileStart::tooltipsAfterATypedFileName()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QFile blink(home.filePath(QStringLiteral("blink.brv")));
    QVERIFY(blink.open(QIODevice::WriteOnly));
    blink.write("[DoIt]\r\nPROGRAMM\r\n Ausgang 1 = T\r\nENDE.\r\n");
    blink.close();
    Display display;
    QVERIFY(display.ok());
    QProcess program;
    start(program, home.path(), home.path(), QStringLiteral("disabled:"));
    const uint pid = uint(program.processId());
    QVERIFY(openDialog(display, program).id);
    xdotool({"key", "Escape"});
    QVERIFY(waitUntil([&] { return display.find(pid, kOpenTitle).id == 0; }, 15000));

    Display::Window main = display.find(pid, kMainTitle);
    QVERIFY(main.id);
    QVERIFY(focus(display, main.id));
    xdotool({"key", "alt+p"});  // the "&Programm" tab; Ctrl+O there opens the program dialog
    QVERIFY2(openDialog(display, program).id, "no program dialog with the keyboard focus");
    // The name completer offers the file once the dialog has listed the folder: its list shows.
    xdotool({"type", "--delay", "60", "blink.brv"});
    QVERIFY2(waitUntil([&] { return display.anyPopup(pid, {kMainTitle, kOpenTitle}); }, 15000),
             "the name completer shows no list");
    xdotool({"key", "Return"});
    const QString loadedTitle = QStringLiteral("Brovant - ") + blink.fileName();
    QVERIFY2(waitUntil([&] { return display.find(pid, loadedTitle).id != 0; }, 15000), "the program is not loaded");
    main = display.find(pid, loadedTitle);

    QVERIFY2(waitUntil([&] { return display.visibleWindows(pid).size() == 1; }, 15000),
             "a list of the dialog is left open over the window");
    QTRY_COMPARE_WITH_TIMEOUT(display.inputFocus(), main.id, 15000);
    // The pointer comes to rest on the connection indicator at the right of the status line.
    const QPoint over(main.frame.x() + main.frame.width() * 3 / 4, main.frame.bottom() - 10);
    xdotool({"mousemove", "--sync", QString::number(over.x() - 5), QString::number(over.y())});
    xdotool({"mousemove", "--sync", QString::number(over.x()), QString::number(over.y())});
    QVERIFY2(waitUntil([&] { return display.anyTooltip(pid); }, 15000), "no tooltip");

    display.askToClose(main.id);
    QVERIFY(waitUntil([&] { return program.state() == QProcess::NotRunning; }, 15000));
}

QTEST_GUILESS_MAIN(TstHostileStart)
#include "tst_hostilestart.moc"
