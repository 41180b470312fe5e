// The About box: the product, its maker and its edition.
#pragma once

struct BookWindow;

void AboutCommand(BookWindow& book);
