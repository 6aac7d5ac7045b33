#include "player/display/Sound.h"

#include <alsa/asoundlib.h>

#include <cstdio>
#include <string>

#include "platform/LogWriter.h"
#include "player/state/AppControlInfo.h"

namespace {

constexpr const char* kCard = "default";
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

}  // namespace

int sound_init() {
  int err = snd_mixer_open(&alsaMixerHandle, 0);
  if (err < 0) {
    printf("Mixer %s open error: %s", kCard, snd_strerror(err));
    alsaMixerHandle = nullptr;
    return err;
  }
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
