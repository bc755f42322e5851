/* Two small X clients for the window checks.

     x11_manager silent [MAP_AFTER_S]
         Takes the root window's SubstructureRedirect as a window manager does and announces
         itself as an EWMH manager (_NET_SUPPORTING_WM_CHECK, _NET_SUPPORTED with fullscreen),
         then answers nothing: a window's map request and its configure requests stay unanswered.
         With MAP_AFTER_S (seconds, > 0) it maps every window that asked, that long after the
         first request, and from then on grants what windows ask (a manager that was only slow).
         Prints "managing" once it holds the redirect, and one line per request it saw.
     x11_manager probe [TIMEOUT_S]
         Maps a small window and waits (default 20 s) until a window manager has reparented it
         into a frame and it is viewable, waking the manager each second it has not (see
         run_probe); then closes it. Exit 0 once seen; otherwise 1, with a
         line saying what was seen (mapped or not, its parent).

   Both print to stdout, flushed line by line; errors go to stderr. DISPLAY names the screen. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_s(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int redirect_refused = 0;
static int on_error(Display* display, XErrorEvent* e) {
    (void)display;
    if (e->error_code == BadAccess) redirect_refused = 1;
    /* Windows that go away while a request about them is under way: nothing to do. */
    return 0;
}

/* Waits up to `seconds` for the connection to have something to read (0 < seconds). */
static void wait_readable(Display* display, double seconds) {
    struct pollfd p = {ConnectionNumber(display), POLLIN, 0};
    poll(&p, 1, seconds > 0 ? (int)(seconds * 1000) + 1 : 0);
}

enum { kMaxPending = 64 };

static int run_silent(Display* display, double map_after) {
    Window root = DefaultRootWindow(display);
    XSetErrorHandler(on_error);
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    if (redirect_refused) {
        fprintf(stderr, "x11_manager: another window manager holds the screen\n");
        return 1;
    }
    /* The EWMH announcement a real manager makes: a check window named on the root and on itself,
       and the list of what it supports. */
    Window check = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
    Atom wm_check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom supported[] = {XInternAtom(display, "_NET_SUPPORTED", False), XInternAtom(display, "_NET_WM_STATE", False),
                        XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False),
                        XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False)};
    XChangeProperty(display, check, wm_check, XA_WINDOW, 32, PropModeReplace, (unsigned char*)&check, 1);
    XChangeProperty(display, root, wm_check, XA_WINDOW, 32, PropModeReplace, (unsigned char*)&check, 1);
    XChangeProperty(display, root, supported[0], XA_ATOM, 32, PropModeReplace, (unsigned char*)supported,
                    sizeof supported / sizeof supported[0]);
    XSync(display, False);
    printf("managing\n");
    fflush(stdout);

    const double start = now_s();
    double first_request = -1;
    int granting = 0;
    Window pending[kMaxPending];
    int npending = 0;
    for (;;) {
        if (!granting && first_request >= 0 && map_after > 0 && now_s() >= first_request + map_after) {
            for (int i = 0; i < npending; ++i) XMapWindow(display, pending[i]);
            printf("mapped %d window(s) at %.1f s\n", npending, now_s() - start);
            fflush(stdout);
            npending = 0;
            granting = 1;
            XFlush(display);
        }
        if (!XPending(display)) {
            double wait = 1.0;
            if (!granting && first_request >= 0 && map_after > 0) wait = first_request + map_after - now_s();
            wait_readable(display, wait < 0.01 ? 0.01 : wait);
            continue;
        }
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == MapRequest) {
            if (first_request < 0) first_request = now_s();
            printf("map request from 0x%lx at %.1f s%s\n", e.xmaprequest.window, now_s() - start,
                   granting ? ": mapped" : ": not answered");
            fflush(stdout);
            if (granting) XMapWindow(display, e.xmaprequest.window);
            else if (npending < kMaxPending) pending[npending++] = e.xmaprequest.window;
        } else if (e.type == ConfigureRequest) {
            if (granting) {
                XWindowChanges c;
                c.x = e.xconfigurerequest.x;
                c.y = e.xconfigurerequest.y;
                c.width = e.xconfigurerequest.width;
                c.height = e.xconfigurerequest.height;
                c.border_width = e.xconfigurerequest.border_width;
                c.sibling = e.xconfigurerequest.above;
                c.stack_mode = e.xconfigurerequest.detail;
                XConfigureWindow(display, e.xconfigurerequest.window, (unsigned)e.xconfigurerequest.value_mask, &c);
            }
        }
        XFlush(display);
    }
}

static int run_probe(Display* display, double timeout) {
    Window root = DefaultRootWindow(display);
    Window w = XCreateSimpleWindow(display, root, 0, 0, 64, 48, 0, 0, 0xffffff);
    XStoreName(display, w, "window-manager probe");
    XSelectInput(display, w, StructureNotifyMask);
    XMapWindow(display, w);
    XFlush(display);
    const double start = now_s(), deadline = start + timeout;
    /* openbox can hold the probe's map request read but unhandled: it reads events into Xlib's
       queue during its start-up and then waits in its main loop for the connection to become
       readable, so a request read that way waits for the next event of any kind. Each second
       without a frame the probe changes a property on the root window, an event openbox
       listens to, which wakes it. */
    const Atom nudge = XInternAtom(display, "_X11_MANAGER_PROBE_NUDGE", False);
    double next_nudge = start + 1;
    int nudges = 0;
    int mapped = 0, reparented = 0;
    Window parent = root;
    for (;;) {
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == MapNotify) mapped = 1;
            if (e.type == UnmapNotify) mapped = 0;
            if (e.type == ReparentNotify) {
                parent = e.xreparent.parent;
                reparented = parent != root;
            }
        }
        if (mapped && reparented) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable) break;
        }
        const double left = deadline - now_s();
        if (left <= 0) {
            XWindowAttributes a;
            const char* state = "?";
            if (XGetWindowAttributes(display, w, &a))
                state = a.map_state == IsViewable ? "viewable" : a.map_state == IsUnviewable ? "unviewable" : "unmapped";
            printf("probe window 0x%lx after %.0f s and %d nudge(s): %s, %s (parent 0x%lx)\n", w, timeout, nudges,
                   state, reparented ? "reparented" : "not reparented", parent);
            fflush(stdout);
            return 1;
        }
        if (now_s() >= next_nudge) {
            const long value = ++nudges;
            XChangeProperty(display, root, nudge, XA_CARDINAL, 32, PropModeReplace, (const unsigned char*)&value, 1);
            XFlush(display);
            next_nudge += 1;
        }
        wait_readable(display, left < 0.05 ? left : 0.05);
    }
    XDeleteProperty(display, root, nudge);
    printf("probe window 0x%lx: reparented into 0x%lx and viewable after %.2f s and %d nudge(s)\n", w, parent,
           now_s() - start, nudges);
    fflush(stdout);
    XDestroyWindow(display, w);
    XSync(display, False);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2 || (strcmp(argv[1], "silent") != 0 && strcmp(argv[1], "probe") != 0)) {
        fprintf(stderr, "usage: x11_manager silent [MAP_AFTER_S] | probe [TIMEOUT_S]\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x11_manager: cannot open display %s\n", getenv("DISPLAY") ? getenv("DISPLAY") : "(unset)");
        return 1;
    }
    const double seconds = argc > 2 ? atof(argv[2]) : 0;
    const int status = strcmp(argv[1], "silent") == 0 ? run_silent(display, seconds)
                                                      : run_probe(display, seconds > 0 ? seconds : 20);
    XCloseDisplay(display);
    return status;
}
