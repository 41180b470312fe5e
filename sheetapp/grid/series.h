// Fill Series: the Series dialog over the options the App keeps between
// uses, then a series of numbers or dates over the selection, or a fill
// that continues a custom list.
#pragma once

struct App;

void SeriesCommand(App& app);
