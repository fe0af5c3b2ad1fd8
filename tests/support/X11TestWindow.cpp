#include "support/X11TestWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace Quorvel::test {

namespace {

pid_t gXvfb = -1;

void StopXvfb()
{
    if (gXvfb > 0)
    {
        ::kill(gXvfb, SIGTERM);
        ::waitpid(gXvfb, nullptr, 0);
        gXvfb = -1;
    }
}

bool CanOpen()
{
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay(display);
    return true;
}

} // namespace

bool EnsureTestDisplay()
{
    static const bool ready = [] {
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && *display != '\0' && CanOpen())
            return true;
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        gXvfb = ::fork();
        if (gXvfb == 0)
        {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (gXvfb < 0)
            return false;
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
        {
            StopXvfb();
            return false;
        }
        std::atexit(StopXvfb);
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        return CanOpen();
    }();
    return ready;
}

struct X11TestWindow::State
{
    ::Display* mDisplay = nullptr;
    ::Window mWindow = 0;
};

X11TestWindow::X11TestWindow(int width, int height) : mState(std::make_unique<State>())
{
    mState->mDisplay = XOpenDisplay(nullptr);
    if (mState->mDisplay == nullptr)
        return;
    for (const char* atom : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                             "_NET_WM_STATE_HIDDEN", "_MOTIF_WM_HINTS", "_NET_WM_NAME", "_NET_WM_ICON",
                             "_NET_FRAME_EXTENTS", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE"})
        XInternAtom(mState->mDisplay, atom, False);
    const int screen = DefaultScreen(mState->mDisplay);
    mState->mWindow = XCreateSimpleWindow(mState->mDisplay, RootWindow(mState->mDisplay, screen), 0, 0,
                                          static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                          BlackPixel(mState->mDisplay, screen), BlackPixel(mState->mDisplay, screen));
    XMapWindow(mState->mDisplay, mState->mWindow);
    XSync(mState->mDisplay, False);
}

X11TestWindow::~X11TestWindow()
{
    if (mState->mDisplay == nullptr)
        return;
    XDestroyWindow(mState->mDisplay, mState->mWindow);
    XCloseDisplay(mState->mDisplay);
}

unsigned long X11TestWindow::GetId() const { return mState->mWindow; }

int X11TestWindow::CountChildren() const
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(mState->mDisplay, mState->mWindow, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        XFree(children);
    return static_cast<int>(count);
}

bool X11TestWindow::GetChildSize(int& width, int& height) const
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(mState->mDisplay, mState->mWindow, &root, &parent, &children, &count) == 0 || count == 0)
        return false;
    XWindowAttributes attributes{};
    XGetWindowAttributes(mState->mDisplay, children[0], &attributes);
    XFree(children);
    width = attributes.width;
    height = attributes.height;
    return true;
}

namespace {

int CountColoursOf(::Display* display, ::Window window, int x, int y, int width, int height, int limit)
{
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    std::set<unsigned long> seen;
    for (int j = 0; j < height && static_cast<int>(seen.size()) < limit; j += 3)
        for (int i = 0; i < width && static_cast<int>(seen.size()) < limit; i += 3)
            seen.insert(XGetPixel(image, i, j));
    XDestroyImage(image);
    return static_cast<int>(seen.size());
}

} // namespace

int X11TestWindow::CountColours(int x, int y, int width, int height, int limit) const
{
    return CountColoursOf(mState->mDisplay, mState->mWindow, x, y, width, height, limit);
}

int CountWindowColours(unsigned long window, int width, int height, int limit)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0;
    const int count = CountColoursOf(display, window, 0, 0, width, height, limit);
    XCloseDisplay(display);
    return count;
}

} // namespace Quorvel::test
