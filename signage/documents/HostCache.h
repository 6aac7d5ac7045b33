// The host-name cache of the live channels: a host name or dotted address to
// its dotted address text, looked up once and then found in constant time.
// The cache holds the hosts of the last two channel-list readings: a text
// handed out stays valid until the second reload after it was last asked
// for, which outlives the list that borrowed it (a list is replaced at the
// next reload).
//
// No lock: its users (the channel-list reader and the VOD purchase check)
// run on one thread at a time.
#pragma once
#include <cstddef>

// The look-up behind the cache: 1 with the four address bytes (first octet
// first), -1 when the name cannot be resolved.
using HostLookupFunc = int (*)(unsigned char* address, const char* name);

// The dotted address of `name` from the cache, or by a new look-up that is
// then kept. When `cachedName` is not null it receives the cache's copy of
// the name. A failed look-up keeps nothing (the next call asks again) and
// gives the fixed text "0.0.0.0", with the empty text as the name.
const char* zel_GetHostIP(const char* name, const char** cachedName);

// A channel list is being read afresh: the hosts no list asked for since
// the reload before this one are forgotten.
void zel_HostCacheReload();

// The number of hosts kept.
size_t zel_HostCacheSize();

// Replaces the look-up (tests and fuzzing never ask a real resolver); null
// brings back zelName2ip. Returns the one replaced.
HostLookupFunc zel_SetHostLookup(HostLookupFunc lookup);
