// The platform's audio device library as the box uses it: a device opened by
// the media layer's start, whose key click is recorded in device.log as
// "beep <value>" (the machine has no beeper of the box's kind).
#pragma once

int tmdlAudioIO_OpenM(int* handle, int unit);
int tmdlAudioIO_SelectBeep(int handle, int beep, int flags);
// Records "beep <value>"; 0, or -1 when the log cannot be written.
int tmdlAudioIO_AudioBeep(int handle, int value);
int tmdlAudioIO_Close(int handle);
