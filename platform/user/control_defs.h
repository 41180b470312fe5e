// The standard controls' styles, messages, notifications and records
// (platform/user/queue/control_defs.h), with the small pictures the window
// manager and the controls both draw.
#pragma once
#include "platform/user/painting/pictures.h"
#include "platform/user/queue/control_defs.h"
#include "platform/user/user.h"
