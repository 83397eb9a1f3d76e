#pragma once
#include <QObject>
#include <functional>
#include <memory>

// Ends a run cleanly when the user presses Ctrl+C or the system asks the program to end, for as long
// as the object lives: `stop` then runs from the event loop, never inside the system's handler.
// Linux: SIGINT and SIGTERM (interrupt_linux.cpp); Windows: the console's control events
// (interrupt_win.cpp). The destructor gives the system its default handling back.
class InterruptWatch {
public:
    InterruptWatch(QObject* context, std::function<void()> stop);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
