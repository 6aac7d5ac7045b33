// The audio output volume through ALSA's simple mixer: element "Decoder"
// (index 0) on card "default". Every level handed to the mixer is also
// recorded in device.log ("volume <n>"), with or without a mixer.
#pragma once

// 0 when the mixer is open (also without the element), else the negative
// ALSA error.
int sound_init();
void sound_setVolume(int volume);
// Closes the mixer (the platform end).
void sound_term();
