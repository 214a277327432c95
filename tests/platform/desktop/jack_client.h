// A test's own JACK client: opened patiently on a busy server, and its two
// audio inputs connected from another client's outputs.
#pragma once
#include <jack/jack.h>

// Opens a client on a running server (never starts one). Many test processes
// start servers at once: an open the busy server turns away is tried again
// for up to a second. Null when it never opens.
jack_client_t *JackClientOpenPatiently(const char *name);

// Connects the first two audio outputs whose names start with prefix to
// inputs[0] and inputs[1]; returns how many were connected.
int JackClientConnectFrom(jack_client_t *client, jack_port_t *const inputs[2], const char *prefix);
