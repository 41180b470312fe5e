// The one face the program draws its list, card and options in.
#pragma once
#include "platform/classlib/dc.h"

namespace addrix {

// "Tahoma" of the given height and weight, pitch-and-family 32, all else 0.
void CreateTahomaFont(CFont& font, int height, LONG weight);

}  // namespace addrix
