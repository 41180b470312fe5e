// The shell's hardware-button entries: HKEY_LOCAL_MACHINE
// "Software\Microsoft\Shell\Keys\5BC<n>", n = 1 to 5 for the five buttons
// pressed and 6 to 10 for the same buttons held. Each key holds the program
// or shortcut the action starts (default value), the action's label ("Имя")
// and the factory program ("ResetCmd"), all REG_SZ.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace buttons {

constexpr int kActionCount = 10;
constexpr char16_t kLabelValue[] = u"Имя";
constexpr char16_t kResetValue[] = u"ResetCmd";
constexpr char16_t kAssignedValue[] = u"";  // the key's default value

struct FactoryAction {
    const char16_t* label;
    const char16_t* program;
};
extern const std::array<FactoryAction, kActionCount> kFactoryActions;

// "Software\Microsoft\Shell\Keys\5BC<number>", number 1 to 10.
std::u16string KeyPath(int number);

// Writes every action's label and factory program (keys made when missing).
void WriteFactoryTable();

struct Action {
    std::u16string label;
    std::u16string path;  // the value read; empty when absent, unreadable or over 200 bytes
};
// The ten actions' labels with the path in `valueName` (kAssignedValue or
// kResetValue); keys are made when missing.
std::array<Action, kActionCount> ReadActions(std::u16string_view valueName);

// Writes the ten paths as the actions' programs. True when every write succeeded.
bool WriteAssignments(const std::array<std::u16string, kActionCount>& paths);

}  // namespace buttons
