// The About box: the product, its maker and its edition.
#pragma once

struct View;

void AboutCommand(View& view);
