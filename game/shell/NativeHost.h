/* The game library's boundary with its host application: the calls a phone's
 * host (or the desktop host, or the automation driver) makes, and the one callback
 * through which the library hands over each message to the host. Plain C, so that
 * any host can be a thin layer over it.
 *
 * Threads. The game thread is the one that created the game (molarix_create, or
 * the installation of the engine's director); it runs every frame, and only it may
 * call the functions marked "game thread". The functions marked "any thread" may
 * also be called from another thread (a phone's UI thread): their work is then
 * queued and done on the game thread at the start of its next frame, in the order
 * the calls were made (from the game thread they act at once). No call may overlap
 * molarix_create or molarix_destroy. The message callback is always called on the
 * game thread. */
#ifndef MOLARIX_GAME_SHELL_NATIVEHOST_H
#define MOLARIX_GAME_SHELL_NATIVEHOST_H

#ifdef __cplusplus
extern "C" {
#endif

/* Where the game keeps its files. NULL fields take the defaults: the content folder
 * next to the executable, the XDG data folder, no log file. */
typedef struct MolarixConfig {
    const char* content_dir;
    const char* writable_dir;
    const char* log_file;
} MolarixConfig;

/* Game thread (this call makes it the game thread). Creates the game: the engine and
 * its services, on the headless backends (the host draws nothing itself yet).
 * Returns 0 when a game exists already. Provided by the molarix_native library. */
int molarix_create(const MolarixConfig* config);

/* Game thread. Ends the game and frees it; a later molarix_create starts afresh.
 * Calls from other threads must have stopped. */
void molarix_destroy(void);

/* Receives each message's JSON envelope. */
typedef void (*MolarixMessageCallback)(const char* json, void* user);

/* Game thread. */
void molarix_set_message_callback(MolarixMessageCallback callback, void* user);

/* Game thread. The drawing surface was created with this size in pixels. The first
 * call starts the game; later calls (a re-created surface) change nothing. */
void molarix_native_init(int width, int height);

/* Any thread. */
void molarix_did_enter_background(void);
void molarix_will_enter_foreground(void);

/* Any thread. Touches in view coordinates (origin top left), `count` entries in each
 * array (copied before the call returns). */
void molarix_touches_began(int count, const int* ids, const float* xs, const float* ys);
void molarix_touches_moved(int count, const int* ids, const float* xs, const float* ys);
void molarix_touches_ended(int count, const int* ids, const float* xs, const float* ys);

/* Any thread. */
void molarix_back_key(void);

/* Any thread. A reply from the host, as JSON text; delivered to the game on the next
 * frame. Returns 0 when the text is not a reply the game can read (it is then
 * dropped, with a log line). */
int molarix_host_reply(const char* json);

/* Game thread. Runs one frame of the animation interval. */
void molarix_run_frame(void);

/* Any thread. Nonzero once the game has asked to end the application. */
int molarix_has_ended(void);

#ifdef __cplusplus
}
#endif

#endif
