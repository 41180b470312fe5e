// The Sort command and its dialog: the keys and orders of up to three sorts
// over the selection, kept in the engine's sort options between sorts.
#pragma once

struct View;

// A single selected cell grows to the data region around it first.
void SortCommand(View& view);
