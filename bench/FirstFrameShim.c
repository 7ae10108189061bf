/* Loaded before SDL into a program whose start-up is being timed: at the first
   presented frame it waits for the GL driver to finish the frame, prints the
   monotonic time and ends the program. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

void SDL_RenderPresent(SDL_Renderer* renderer) {
    void (*real)(SDL_Renderer*);
    void (*finish)(void);
    *(void**)(&real) = dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    *(void**)(&finish) = SDL_GL_GetProcAddress("glFinish");
    if (finish) {
        finish();
    }
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    fprintf(stderr, "first-frame %lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
    fflush(stderr);
    _exit(0);
}
