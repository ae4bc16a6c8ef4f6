/* Small X11 helper for the window tests: finds a top-level window by its title,
 * reports its size and visibility, resizes it, or asks it to close the way a
 * window manager's close button does (WM_DELETE_WINDOW).
 *
 *   xwin wait TITLE [SECONDS]     print "W H" once a viewable window has TITLE
 *   xwin size TITLE               print "W H"
 *   xwin id TITLE                 print the window id
 *   xwin resize TITLE W H
 *   xwin close TITLE
 *   xwin shot TITLE FILE          write what the window shows as a PNG image
 *   xwin minimise TITLE           take the window off the screen as a window manager
 *                                 minimises it (unmapped, iconic), print its id
 *   xwin restore ID               put a minimised window back on the screen
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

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

static void put32(unsigned char* p, unsigned long v) {
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

/* One PNG chunk: length, type, data, and the CRC of type and data. */
static int chunk(FILE* f, const char* type, const unsigned char* data, unsigned long size) {
    unsigned char head[8], crc[4];
    put32(head, size);
    memcpy(head + 4, type, 4);
    uLong c = crc32(crc32(0L, Z_NULL, 0), head + 4, 4);
    if (size) c = crc32(c, data, (uInt)size);
    put32(crc, c);
    return fwrite(head, 1, 8, f) == 8 && (size == 0 || fwrite(data, 1, size, f) == size) &&
           fwrite(crc, 1, 4, f) == 4;
}

/* Writes the window's pixels as an 8-bit RGB PNG; 0 on success. */
static int shot(Display* d, Window w, const char* path) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return 1;
    XImage* img = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    if (!img) return 1;
    const unsigned long row = 1 + 3 * (unsigned long)a.width;
    const unsigned long raw = row * (unsigned long)a.height;
    unsigned char* pixels = malloc(raw);
    uLongf packed = compressBound(raw);
    unsigned char* z = malloc(packed);
    int failed = !pixels || !z;
    for (int y = 0; !failed && y < a.height; ++y) {
        unsigned char* out = pixels + row * (unsigned long)y;
        *out++ = 0; /* no filter */
        for (int x = 0; x < a.width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            *out++ = (unsigned char)((p & img->red_mask) >> __builtin_ctzl(img->red_mask));
            *out++ = (unsigned char)((p & img->green_mask) >> __builtin_ctzl(img->green_mask));
            *out++ = (unsigned char)((p & img->blue_mask) >> __builtin_ctzl(img->blue_mask));
        }
    }
    XDestroyImage(img);
    if (!failed) failed = compress2(z, &packed, pixels, raw, 6) != Z_OK;
    FILE* f = failed ? NULL : fopen(path, "wb");
    if (f) {
        static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        unsigned char header[13] = {0};
        put32(header, (unsigned long)a.width);
        put32(header + 4, (unsigned long)a.height);
        header[8] = 8, header[9] = 2; /* 8 bits per channel, RGB */
        failed = !(fwrite(signature, 1, 8, f) == 8 && chunk(f, "IHDR", header, 13) &&
                   chunk(f, "IDAT", z, packed) && chunk(f, "IEND", NULL, 0));
        failed |= fclose(f) != 0;
    } else {
        failed = 1;
    }
    free(pixels);
    free(z);
    return failed;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: xwin wait|size|id|resize|close|shot TITLE ...\n");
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
    if (strcmp(cmd, "restore") == 0) {
        /* a minimised window is not viewable, so it is named by its id */
        XMapWindow(d, (Window)strtoul(title, NULL, 0));
        XSync(d, False);
        XCloseDisplay(d);
        return 0;
    }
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
    } else if (strcmp(cmd, "minimise") == 0) {
        /* a window manager's minimise: the window leaves the screen with WM_STATE iconic */
        Atom state = XInternAtom(d, "WM_STATE", False);
        long iconic[2] = {IconicState, None};
        XUnmapWindow(d, w);
        XChangeProperty(d, w, state, state, 32, PropModeReplace, (unsigned char*)iconic, 2);
        XSync(d, False);
        printf("0x%lx\n", (unsigned long)w);
    } else if (strcmp(cmd, "shot") == 0 && argc == 4) {
        if (shot(d, w, argv[3]) != 0) {
            fprintf(stderr, "xwin: cannot write %s\n", argv[3]);
            return 1;
        }
    } else {
        fprintf(stderr, "xwin: unknown command %s\n", cmd);
        return 2;
    }
    XCloseDisplay(d);
    return 0;
}
