/*
 * Keeps the single live App reachable through TheApp; it is null when no App exists.
 */
#include "sheetapp/window/app.h"

#include <cassert>

namespace {

App* g_app = nullptr;

}  // namespace

App* TheApp() { return g_app; }

App::App() {
    assert(!g_app && "one App at a time");
    g_app = this;
}

App::~App() { g_app = nullptr; }
