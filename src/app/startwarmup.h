#pragma once
#include <thread>

// Start-up work that needs neither the window system nor the toolkit, begun on a second thread
// while the main thread connects to the display: reading the system's font configuration, which
// the first text measured would otherwise do on the main thread. Construct it first thing in
// main(); wait() before the first widget is made.
class StartWarmUp {
public:
    StartWarmUp();
    ~StartWarmUp() { wait(); }
    StartWarmUp(const StartWarmUp&) = delete;
    StartWarmUp& operator=(const StartWarmUp&) = delete;

    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};
