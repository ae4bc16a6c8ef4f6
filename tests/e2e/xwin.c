/* Small X11 helper for the window tests: finds a top-level window by its title,
 * reports its size and visibility, resizes it, or asks it to close the way a
 * window manager's close button does (WM_DELETE_WINDOW).
 *
 *   xwin wait TITLE [SECONDS]     print "W H" once a viewable window has TITLE
 *   xwin size TITLE               print "W H"
 *   xwin id TITLE                 print the window id
 *   xwin resize TITLE W H
 *   xwin close TITLE
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Windows come and go while the app starts (GTK and WebKit make short-lived ones), so one can
 * vanish between listing it and asking for its name: such an error only means "not this one". */
static int ignore_x_error(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

static Window find(Display* d, Window w, const char* title) {
    char* name = NULL;
    if (XFetchName(d, w, &name) && name) {
        int match = strcmp(name, title) == 0;
        XFree(name);
        if (match) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
        }
    }
    Window root, parent, *kids = NULL;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) found = find(d, kids[i], title);
        if (kids) XFree(kids);
    }
    return found;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: xwin wait|size|resize|close TITLE ...\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "xwin: cannot open display\n");
        return 2;
    }
    XSetErrorHandler(ignore_x_error);
    const char* cmd = argv[1];
    const char* title = argv[2];
    double limit =
        strcmp(cmd, "wait") == 0 && argc > 3 ? atof(argv[3]) : (strcmp(cmd, "wait") == 0 ? 30 : 0);
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    Window w = 0;
    for (;;) {
        w = find(d, DefaultRootWindow(d), title);
        clock_gettime(CLOCK_MONOTONIC, &now);
        double spent = (now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
        if (w || spent >= limit) break;
        usleep(50000);
    }
    if (!w) {
        fprintf(stderr, "xwin: no viewable window titled \"%s\"\n", title);
        return 1;
    }
    if (strcmp(cmd, "wait") == 0 || strcmp(cmd, "size") == 0) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a)) {
            fprintf(stderr, "xwin: window \"%s\" went away\n", title);
            return 1;
        }
        printf("%d %d\n", a.width, a.height);
    } else if (strcmp(cmd, "id") == 0) {
        printf("0x%lx\n", (unsigned long)w);
    } else if (strcmp(cmd, "resize") == 0 && argc == 5) {
        XResizeWindow(d, w, (unsigned)atoi(argv[3]), (unsigned)atoi(argv[4]));
        XSync(d, False);
    } else if (strcmp(cmd, "close") == 0) {
        XEvent e;
        memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XSync(d, False);
    } else {
        fprintf(stderr, "xwin: unknown command %s\n", cmd);
        return 2;
    }
    XCloseDisplay(d);
    return 0;
}
