/*
 * Keeps the resource module in one atomic, so any thread reads a whole handle.
 */
#include "platform/classlib/resource_handle.h"

#include <atomic>

namespace {
std::atomic<HINSTANCE> g_resourceModule{nullptr};
}

HINSTANCE AfxGetResourceHandle() { return g_resourceModule.load(); }

void AfxSetResourceHandle(HINSTANCE module) { g_resourceModule.store(module); }
