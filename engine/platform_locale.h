// The platform's regional settings and clock as the engine calls them.
#pragma once
#include "platform/kernel/clock.h"
#include "platform/kernel/locale.h"
