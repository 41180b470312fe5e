// The calculator's settings: six REG_SZ values (numbers as decimal text)
// under HKEY_LOCAL_MACHINE "Software\Quorvant\Numora", read once when the
// view is built and written once when it is destroyed.
#pragma once
#include <string>

// Modes, numbered as kept in "RegFramNum".
constexpr int kModeCalculator = 1101, kModeEngineering = 1102, kModeProgramming = 1103, kModeUnits = 1104,
              kModeExchange = 1105, kModeNotation = 1106, kModeGraph = 1107;

struct CalcSettings {
    int mode = kModeCalculator;   // "RegFramNum"
    int figures = 3;              // "RegPoint": 1, 3, 5, 7 or 9 decimals
    int base = 10;                // "RegJinbup": Notation mode's base
    int skin = 704;               // "RegSkin"
    int angle = 32919;            // "RegInput": the Input command in force
    std::u16string lastAnswer = u"0";  // "RegResult"
};

extern const char16_t kSettingsKey[];

// Reads the settings; a missing key is created, and a value that is absent,
// not text, longer than its buffer (9 characters, 1023 for "RegResult") or
// without a terminator inside it keeps its default.
CalcSettings LoadSettings();
// The saved mode alone, as the frame needs it before the view exists (1101
// when missing or outside 1101-1107).
int LoadSavedMode();
// Writes all six values; nothing when the key cannot be opened or created.
void SaveSettings(const CalcSettings& settings);
