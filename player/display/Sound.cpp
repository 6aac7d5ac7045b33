/*
 * Drives the ALSA simple-mixer element that sets the output volume. sound_init opens the mixer,
 * finds the element and applies the volume stored in appControlInfo; sound_setVolume then updates
 * that stored state and passes a level to setMixer. The two file-level handles are shared by these
 * calls and cleared together by closeMixer, so a volume set without a mixer is still stored and
 * logged but reaches no device.
 */
#include "player/display/Sound.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/LogWriter.h"
#include "player/state/AppControlInfo.h"

namespace {

constexpr const char* kCard = "default";
constexpr const char* kSoundLog = "/var/log/sound.log";
snd_mixer_t* alsaMixerHandle = nullptr;
snd_mixer_elem_t* g_element = nullptr;

void closeMixer() {
  if (alsaMixerHandle) snd_mixer_close(alsaMixerHandle);
  alsaMixerHandle = nullptr;
  g_element = nullptr;
}

void setMixer(long value) {
  platform::appendLogLine(platform::kDeviceLog, "volume " + std::to_string(value));
  if (g_element) snd_mixer_selem_set_playback_volume_all(g_element, value);
}

// The sound library's own complaints (a machine without a sound card gives
// a dozen lines on standard error) go to a log file of their own, so the
// box's output keeps only its own "Mixer ..." line.
void alsaToDeviceLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  // Longer messages are cut to 511 characters plus the terminator by vsnprintf.
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  std::string entry = std::string("alsa ") + (function ? function : "") + ": " + text;
  if (err) entry += std::string(": ") + snd_strerror(err);
  platform::appendLogLine(kSoundLog, entry);
}

}  // namespace

int sound_init() {
  snd_lib_error_set_handler(alsaToDeviceLog);
  int err = snd_mixer_open(&alsaMixerHandle, 0);
  if (err < 0) {
    printf("Mixer %s open error: %s", kCard, snd_strerror(err));
    alsaMixerHandle = nullptr;
    return err;
  }
  // ALSA needs this order: attach the card, register the simple-element class, then load; the
  // element can be found only after the load. A failure from here on closes the mixer again.
  if ((err = snd_mixer_attach(alsaMixerHandle, kCard)) < 0) {
    printf("Mixer attach %s error: %s", kCard, snd_strerror(err));
    closeMixer();
    return err;
  }
  if ((err = snd_mixer_selem_register(alsaMixerHandle, nullptr, nullptr)) < 0) {
    printf("Mixer register error: %s", snd_strerror(err));
    closeMixer();
    return err;
  }
  if ((err = snd_mixer_load(alsaMixerHandle)) < 0) {
    printf("Mixer %s load error: %s", kCard, snd_strerror(err));
    closeMixer();
    return err;
  }
  snd_mixer_selem_id_t* id = nullptr;
  snd_mixer_selem_id_alloca(&id);
  snd_mixer_selem_id_set_name(id, "Decoder");
  snd_mixer_selem_id_set_index(id, 0);
  g_element = snd_mixer_find_selem(alsaMixerHandle, id);
  if (!g_element) printf("No Decoder0 volume control found!");
  sound_setVolume(appControlInfo.soundInfo.volume);
  return 0;
}

// A negative volume silences the mixer but leaves the stored volume and mute flag alone. Zero
// while muted does the same; another value clears the mute and is stored, even when sound is
// disabled and the mixer gets 0.
void sound_setVolume(int volume) {
  SoundInfo& sound = appControlInfo.soundInfo;
  if (volume < 0) {
    setMixer(0);
    return;
  }
  if (sound.muted && volume == 0) {
    setMixer(0);
    return;
  }
  sound.muted = 0;
  sound.volume = volume;
  setMixer(appControlInfo.soundEnabled ? volume : 0);
}

void sound_term() { closeMixer(); }
