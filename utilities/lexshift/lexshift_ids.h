// Resource ids of Lexshift, shared by its code and its resource script.
#pragma once

#define IDR_SCRIPT_RUSSIAN 101
#define IDR_SCRIPT_ENGLISH 102
