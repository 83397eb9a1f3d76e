#include "startwarmup.h"
#include <QDBusConnection>
#include <fontconfig/fontconfig.h>

// Fontconfig reads its configuration and font cache once per process, whichever thread asks first.
StartWarmUp::StartWarmUp() : m_fonts([] { FcInit(); }) {}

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
    // The bus connection is kept for the process, attempted once, whether the bus answers or not;
    // the accessibility bridge then finds it made. The toolkit wants the application object first.
    m_bus = std::thread([] { QDBusConnection::sessionBus(); });
}
