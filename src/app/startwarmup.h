#pragma once
#include <thread>

// Start-up work done on second threads while the main thread carries on:
// - from the first line of main(), reading the system's font configuration, which the first text
//   measured would otherwise do on the main thread;
// - also from the first line, connecting to the session message bus, which the first widget that
//   speaks to accessibility tools (the first label) would otherwise wait for. A bus that accepts
//   connections but does not answer within a second is not used at all (said on standard error).
// Construct it first thing in main(), call applicationReady() right after the QApplication.
class StartWarmUp {
public:
    StartWarmUp();
    ~StartWarmUp();
    StartWarmUp(const StartWarmUp&) = delete;
    StartWarmUp& operator=(const StartWarmUp&) = delete;

    void applicationReady();

private:
    std::thread m_fonts;
    std::thread m_bus;
};
