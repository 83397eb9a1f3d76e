#include "interrupt.h"
#include <QMetaObject>
#include <mutex>
#include <windows.h>

namespace {
// The system calls the handler on a thread of its own; it only posts `stop` to the event loop.
std::mutex g_mutex;
QObject* g_context = nullptr;
std::function<void()> g_stop;
HANDLE g_finished = nullptr;  // set once the watch has ended

BOOL WINAPI onControl(DWORD event)
{
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_context)
            return FALSE;  // the system's default: end the program
        QMetaObject::invokeMethod(g_context, g_stop, Qt::QueuedConnection);
    }
    // Closing the console ends the program as soon as this handler returns (after at most about
    // five seconds): wait a little for the recording to end and write its files.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::WaitForSingleObject(g_finished, 4000);
    return TRUE;  // Ctrl+C and Ctrl+Break: handled, the program goes on to its clean end
}
}  // namespace

struct InterruptWatch::Private {};

InterruptWatch::InterruptWatch(QObject* context, std::function<void()> stop) : d(new Private)
{
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        g_context = context;
        g_stop = std::move(stop);
        if (!g_finished)
            g_finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);  // kept for the whole run
        else
            ::ResetEvent(g_finished);
    }
    ::SetConsoleCtrlHandler(onControl, TRUE);
}

InterruptWatch::~InterruptWatch()
{
    ::SetConsoleCtrlHandler(onControl, FALSE);
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        g_context = nullptr;
        g_stop = nullptr;
    }
    if (g_finished)
        ::SetEvent(g_finished);
}
