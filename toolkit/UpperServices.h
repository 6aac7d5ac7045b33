// Functions the toolkit calls that higher libraries define (the media player
// and the box's applications). The executable links the real ones; until a
// library exists, app/standin/ supplies a stand-in for the executable and
// toolkit/tests/support/ a recording double for the toolkit's unit tests.
#pragma once

// Applications' start-up, called once by the GUI thread before the main loop.
int zelShell_PrepareApps();

// Media layer's platform start, called between the frame-buffer mode set and
// its mapping. Returns 0 on success.
int nxp_fb_init();

// Initial volume (0..100) and aspect ratio (0 = 16:9, 1 = 4:3) from the settings.
void tvHostApp_sound_setVolume(int volume);
// Switches the video output at once (the setup pages): 0 16:9, else 4:3.
void tvHostApp_setAspectRatio(int mode);
void tvHostApp_initAspectRatio(int flag);

// Media layer's platform end, called before the frame buffer is unmapped.
void nxp_fb_uninit();

// The media layer's DirectFB main interface, made by nxp_fb_init; null
// before. The remote's event buffer is created on it.
struct _IDirectFB;
typedef struct _IDirectFB IDirectFB;
extern IDirectFB* pgfx_dfb;

// The key-click flag `keyBeep` of the player's state record `appControlInfo`.
bool appControlInfo_keyBeep();
// The key click on the audio device that nxp_fb_init opened
// (tmdlAudioIO_AudioBeep with `value`).
void nxp_audioBeep(int value);
