// The calculator's settings: six REG_SZ values (numbers as decimal text)
// under HKEY_LOCAL_MACHINE "Software\Quorvant\Numora", read once when the
// view is built and written once when it is destroyed.
#pragma once
#include <optional>
#include <string>

// The modes, numbered as kept in "RegFramNum". A number read from the
// registry is kept as read; entering a mode takes only these. A new mode
// takes the next number, before End.
enum class ModeId : int {
    Calculator = 1101,
    Engineering = 1102,
    Programming = 1103,
    Units = 1104,
    Exchange = 1105,
    Notation = 1106,
    Graph = 1107,
    End  // one past the last mode
};
// The skins, numbered as kept in "RegSkin"; any other number is kept too and
// looks like Rubber with grey top-row labels.
enum class SkinId : int { Army = 700, Metal = 701, BlackWhite = 702, Rubber = 704 };
// The Input command in force, as kept in "RegInput": its menu command id,
// which is also the angle unit the evaluators take.
enum class AngleUnit : int { Degrees = 32919, Radians = 32920, Grads = 32921 };

struct CalcSettings {
    ModeId mode = ModeId::Calculator;      // "RegFramNum"
    int figures = 3;                       // "RegPoint": 1, 3, 5, 7 or 9 decimals
    int base = 10;                         // "RegJinbup": Notation mode's base
    SkinId skin = SkinId::Rubber;          // "RegSkin"
    AngleUnit angle = AngleUnit::Degrees;  // "RegInput"
    std::u16string lastAnswer = u"0";      // "RegResult"
};

// The mode of a number, or nothing for one that is no mode's.
std::optional<ModeId> ModeOfNumber(int number);

extern const char16_t kSettingsKey[];

// Reads the settings; a missing key is created, and a value that is absent,
// not text, longer than its buffer (9 characters, 1023 for "RegResult") or
// without a terminator inside it keeps its default.
CalcSettings LoadSettings();
// The saved mode alone, as the frame needs it before the view exists
// (Calculator when missing or outside 1101-1107).
ModeId LoadSavedMode();
// Writes all six values; nothing when the key cannot be opened or created.
void SaveSettings(const CalcSettings& settings);
