// The media layer's binary semaphore and flag event. A semaphore starts
// available, an event unsignalled; several sends before a wait are one event.
// Results are 0 or the POSIX error code.
#pragma once
#include <pthread.h>

struct nxp_semaphore {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  int semCount;  // 1 available / signalled, 0 taken / not signalled
};

int nxp_sem_create(nxp_semaphore** out);
int nxp_event_create(nxp_semaphore** out);
int nxp_sem_get(nxp_semaphore* s);
int nxp_sem_release(nxp_semaphore* s);
int nxp_event_send(nxp_semaphore* e);
int nxp_event_wait(nxp_semaphore* e);
// ETIMEDOUT when the event did not come in time.
int nxp_event_waitWithTimeout(nxp_semaphore* e, int seconds, int milliseconds);
// Destroys a semaphore or an event; 0.
int nxp_sem_destroy(nxp_semaphore* s);
int nxp_event_destroy(nxp_semaphore* e);
