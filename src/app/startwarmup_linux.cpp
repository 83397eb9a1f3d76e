#include "startwarmup.h"
#include <QDBusConnection>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include "busprobe.h"

namespace {
// The toolkit waits for the session bus without a time limit; one that has not answered within
// this time is taken as dead.
constexpr int kBusAnswerMs = 1000;

// A bus that accepts connections but never answers would hold the bus thread, and the first label
// (through the accessibility bridge) with it, for ever. Such a bus is replaced by an address the
// bus library refuses at once, before any other thread reads the environment.
void AvoidSilentSessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (ProbeSessionBus(address, kBusAnswerMs) != BusProbe::Silent)
        return;
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    std::fputs("Brovant: Der Sitzungsbus (D-Bus) antwortet nicht. Das Programm läuft ohne ihn, "
               "also ohne Verbindung zu Bildschirmlesern und anderen Hilfsprogrammen.\n",
               stderr);
}
}  // namespace

// Fontconfig reads its configuration and font cache once per process, whichever thread asks first.
// The bus connection is kept for the process, attempted once, whether the bus answers or not; the
// accessibility bridge then finds it made. Without a bus address the attempt starts a helper
// process, which takes several milliseconds; here that runs beside the application's set-up.
StartWarmUp::StartWarmUp()
{
    AvoidSilentSessionBus();
    m_fonts = std::thread([] { FcInit(); });
    // The toolkit takes the first thread that asks for its thread data as its main thread: this one
    // asks before the bus thread does.
    QThread::currentThread();
    m_bus = std::thread([] { QDBusConnection::sessionBus(); });
}

StartWarmUp::~StartWarmUp()
{
    if (m_fonts.joinable())
        m_fonts.join();
    if (m_bus.joinable())
        m_bus.join();
}

void StartWarmUp::applicationReady()
{
    // The fonts are ready long before the first widget; joined here so that the toolkit never
    // reads the configuration a second time beside this thread.
    if (m_fonts.joinable())
        m_fonts.join();
}
