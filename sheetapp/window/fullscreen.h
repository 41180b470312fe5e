// Full Screen: the grid takes the whole window, without command bands,
// headers, scroll bars and sheet tabs; sheets shown larger than the
// full-screen zoom are zoomed out to it while it lasts.
#pragma once

struct View;

void SetFullScreen(View& view, bool on);
