// Fill Series: the Series dialog over the options kept between uses (the
// App's, handed in), then a series of numbers or dates over the selection,
// or a fill that continues a custom list.
#pragma once

struct SeriesOptions;
struct View;

void SeriesCommand(View& view, SeriesOptions& options);
