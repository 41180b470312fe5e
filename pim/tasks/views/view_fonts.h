// The Tahoma fonts the views draw with, by pixel height and weight.
#pragma once
#include "platform/gdi/gdi.h"

namespace agendo {

// The caller deletes it.
HFONT MakeTahoma(int height, int weight);

}  // namespace agendo
