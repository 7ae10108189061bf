/* The game library's boundary with its host application: the calls a phone's
 * host (or the desktop host, or the automation driver) makes, and the one callback
 * through which the library hands over each message to the host. Plain C, so that
 * any host can be a thin layer over it. The engine's director must be installed
 * before the first call. */
#ifndef MOLARIX_GAME_SHELL_NATIVEHOST_H
#define MOLARIX_GAME_SHELL_NATIVEHOST_H

#ifdef __cplusplus
extern "C" {
#endif

/* Receives each message's JSON envelope. */
typedef void (*MolarixMessageCallback)(const char* json, void* user);

void molarix_set_message_callback(MolarixMessageCallback callback, void* user);

/* The drawing surface was created with this size in pixels. The first call starts
 * the game; later calls (a re-created surface) change nothing. */
void molarix_native_init(int width, int height);

void molarix_did_enter_background(void);
void molarix_will_enter_foreground(void);

/* Touches in view coordinates (origin top left), `count` entries in each array. */
void molarix_touches_began(int count, const int* ids, const float* xs, const float* ys);
void molarix_touches_moved(int count, const int* ids, const float* xs, const float* ys);
void molarix_touches_ended(int count, const int* ids, const float* xs, const float* ys);

void molarix_back_key(void);

/* A reply from the host, as JSON text; delivered to the game on the next frame.
 * Returns 0 when the text is not a reply the game can read (it is then dropped). */
int molarix_host_reply(const char* json);

/* Runs one frame of the animation interval. */
void molarix_run_frame(void);

/* Nonzero once the game has asked to end the application. */
int molarix_has_ended(void);

#ifdef __cplusplus
}
#endif

#endif
