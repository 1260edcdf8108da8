/* Preloaded into the saver by startup.sh: notes the time at a few calls on the way to the
 * first frame and ends the program once that frame has been handed to the window system.
 * Each line on the standard error is "name microseconds-since-the-epoch". The calls are
 * found with dlsym(RTLD_NEXT), so the probe needs no headers of the libraries it watches. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* The notes go to the file STARTUP_PROBE_LOG names (the saver keeps the standard error
 * from the video drivers while they start), else to the standard error. */
static void Note(const char* what) {
    static int fd = -1;
    if (fd < 0) {
        const char* path = getenv("STARTUP_PROBE_LOG");
        fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
        if (fd < 0) fd = dup(STDERR_FILENO);
    }
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    char line[96];
    int n = snprintf(line, sizeof line, "%s %lld\n", what, (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000);
    if (n > 0 && write(fd, line, (size_t)n) < 0) return;
}

#define NEXT(name) ((name##_fn)dlsym(RTLD_NEXT, #name))

typedef int (*SDL_SetHint_fn)(const char*, const char*);
int SDL_SetHint(const char* name, const char* value) {
    static int first = 1;
    if (first) first = 0, Note("main");
    return NEXT(SDL_SetHint)(name, value);
}

typedef int (*SDL_Init_fn)(unsigned);
int SDL_Init(unsigned flags) {
    Note("video-start");
    int r = NEXT(SDL_Init)(flags);
    Note("video");
    return r;
}

typedef int (*FcInit_fn)(void);
int FcInit(void) {
    static int first = 1;
    if (first) Note("fonts-start");
    int r = NEXT(FcInit)();
    if (first) first = 0, Note("fonts");
    return r;
}

typedef void* (*SDL_CreateWindow_fn)(const char*, int, int, int, int, unsigned);
void* SDL_CreateWindow(const char* title, int x, int y, int w, int h, unsigned flags) {
    Note("loaded");
    void* r = NEXT(SDL_CreateWindow)(title, x, y, w, h, flags);
    Note("window");
    return r;
}

/* The first frame goes out through the window's surface, or through a renderer (as earlier
 * builds of the saver presented). */
typedef int (*SDL_UpdateWindowSurfaceRects_fn)(void*, const void*, int);
int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
    Note("composed");
    int r = NEXT(SDL_UpdateWindowSurfaceRects)(window, rects, count);
    Note("shown");
    _exit(0);
    return r;
}

typedef void (*SDL_RenderPresent_fn)(void*);
void SDL_RenderPresent(void* renderer) {
    Note("composed");
    NEXT(SDL_RenderPresent)(renderer);
    Note("shown");
    _exit(0);
}
