// The About box: the product, its maker and its edition.
#pragma once

struct App;

void AboutCommand(App& app);
