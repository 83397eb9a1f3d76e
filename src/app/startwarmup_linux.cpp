#include "startwarmup.h"
#include <QDBusConnection>
#include <QThread>
#include <fontconfig/fontconfig.h>

// Fontconfig reads its configuration and font cache once per process, whichever thread asks first.
// The bus connection is kept for the process, attempted once, whether the bus answers or not; the
// accessibility bridge then finds it made. Without a bus address the attempt starts a helper
// process, which takes several milliseconds; here that runs beside the application's set-up.
StartWarmUp::StartWarmUp() : m_fonts([] { FcInit(); })
{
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
