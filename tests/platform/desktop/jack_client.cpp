// Opening a test's JACK client and connecting its inputs.
#include "tests/platform/desktop/jack_client.h"

#include <string.h>

#include <chrono>
#include <thread>

// Gets a test's JACK client onto a server that is already running, with 20 attempts 50 ms apart,
// and wires other clients' audio outputs to its two inputs.
jack_client_t *JackClientOpenPatiently(const char *name) {
  jack_client_t *client = nullptr;
  for (int attempt = 0; attempt < 20 && !client; attempt++) {
    jack_status_t status;
    client = jack_client_open(name, JackNoStartServer, &status);
    if (!client) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return client;
}

int JackClientConnectFrom(jack_client_t *client, jack_port_t *const inputs[2], const char *prefix) {
  const char **ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
  int connected = 0;
  for (int i = 0; ports && ports[i] && connected < 2; i++) {
    if (strncmp(ports[i], prefix, strlen(prefix)) != 0) continue;
    // Only a successful connection moves on to the next input, so a port that refuses doesn't use
    // one up.
    if (jack_connect(client, ports[i], jack_port_name(inputs[connected])) == 0) connected++;
  }
  jack_free(ports);
  return connected;
}
