// Starts a program and reports when its first top-level window is mapped, exactly: the watcher
// selects SubstructureNotify on the root window before it forks, so the MapNotify event arrives
// with no polling in between. Then it waits two seconds and reads the program's resident memory.
//
//   brovant-measure-startwatch PROGRAM [ARGS...]
// prints "MS KB": milliseconds from just before the fork until the map, and VmRSS in kB.
// The program's standard error is discarded. Exit 1 when the program ends or maps nothing within 20 s. Needs an X display (Xvfb will do):
// without a window manager the top-level windows are children of the root window.
#include <xcb/xcb.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

long residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    // A busy X server may refuse a connection for a moment; try a few times.
    xcb_connection_t* c = nullptr;
    for (int attempt = 0; attempt < 10; ++attempt) {
        c = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(c))
            break;
        std::fprintf(stderr, "X display refused the connection (%d)\n", xcb_connection_has_error(c));
        xcb_disconnect(c);
        c = nullptr;
        usleep(200000);
    }
    if (!c)
        return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so that the selection is in force before the program starts.
    if (xcb_generic_error_t* e = xcb_request_check(c, xcb_change_window_attributes_checked(c, screen->root, XCB_CW_EVENT_MASK, &mask))) {
        std::fprintf(stderr, "cannot watch the root window (error %d)\n", e->error_code);
        return 2;
    }

    const double start = nowMs();
    const pid_t pid = fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        // The program's own messages would mix with the figures.
        if (int null = open("/dev/null", O_WRONLY); null >= 0)
            dup2(null, STDERR_FILENO);
        execvp(argv[1], argv + 1);
        _exit(127);
    }

    double mapped = -1;
    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (mapped < 0 && nowMs() - start < 20000) {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            if ((ev->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(ev);
                // Tool tips and menus bypass the window manager; the main window does not.
                if (!map->override_redirect && mapped < 0)
                    mapped = nowMs();
            }
            std::free(ev);
        }
        if (mapped >= 0 || waitpid(pid, nullptr, WNOHANG) == pid)
            break;
        poll(&pfd, 1, 100);
    }
    if (mapped < 0) {
        std::fprintf(stderr, "no window mapped\n");
        stop(pid);
        return 1;
    }
    sleep(2);
    const long kb = residentKb(pid);
    stop(pid);
    std::printf("%.1f %ld\n", mapped - start, kb);
    return 0;
}
