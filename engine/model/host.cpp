/*
 * Holds the engine's current host and falls back to a do-nothing host while none is set.
 */
#include "engine/model/host.h"

namespace {
EngineHost g_nullHost;
EngineHost* g_host = nullptr;  // not owned
}  // namespace

EngineHost& Host() {
    EngineHost* h = g_host;
    return h ? *h : g_nullHost;
}

void SetEngineHost(EngineHost* host) { g_host = host; }
