// The host-name cache of the live channels: a host name or dotted address to
// its dotted address text, looked up once per program run. Nodes are never
// removed, so the texts handed out stay valid for the life of the program.
//
// No lock: its users (the channel-list reader and the VOD purchase check)
// run on one thread at a time.
#pragma once

// The look-up behind the cache: 1 with the four address bytes (first octet
// first), -1 when the name cannot be resolved.
using HostLookupFunc = int (*)(unsigned char* address, const char* name);

// The dotted address of `name` from the cache, or by a new look-up that is
// then kept. When `cachedName` is not null it receives the cache's copy of
// the name. A failed look-up keeps nothing (the next call asks again) and
// gives the fixed text "0.0.0.0", with the empty text as the name.
const char* zel_GetHostIP(const char* name, const char** cachedName);

// Replaces the look-up (tests and fuzzing never ask a real resolver); null
// brings back zelName2ip. Returns the one replaced.
HostLookupFunc zel_SetHostLookup(HostLookupFunc lookup);
