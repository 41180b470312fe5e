/*
 * Keeps the process's starting session and the current-session pointer; switching repoints it and
 * returns the previous session.
 */
#include "engine/model/session.h"

namespace {
Session g_start;
}  // namespace

namespace session_detail {
constinit Session* g_current = &g_start;
}  // namespace session_detail

Session& SwitchSession(Session& session) {
    Session& was = *session_detail::g_current;
    session_detail::g_current = &session;
    return was;
}

Session& StartSession() { return g_start; }
