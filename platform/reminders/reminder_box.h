// The reminder box: how a shown reminder looks on the device's 240 x 320
// screen. A box across the screen just above the taskbar (or above the input
// panel while it is up), over every window: a bell and "Reminder" (with "1 of
// 3" when several wait), the task's subject on up to two lines, its due date,
// and two buttons for the pen, Snooze (five minutes) and Dismiss. Texts are
// Russian when the device's interface is (nls::InterfaceLanguage), English
// otherwise.
//
// The box never takes the activation or the focus, so the program's keys
// and commands stay with it (it draws its buttons itself); it does not decide
// anything: a button tells the owner window with kMsgBoxChoice. While the
// program asks a question (a box or dialog that silenced its owner), the box
// lies just beneath that question, so the question's buttons stay in reach,
// and comes back over everything when it is answered.
#pragma once
#include <optional>
#include <string>

#include "platform/base/types.h"
#include "platform/kernel/timeconv.h"
#include "platform/user/user.h"

namespace reminders {

// Sent to the box's owner by a button: wParam a BoxChoice.
constexpr UINT kMsgBoxChoice = WM_APP + 0x1E1;
enum class BoxChoice : WPARAM { Snooze = 1, Dismiss = 2 };

// The minutes a snooze lasts, as its button says.
constexpr int kSnoozeMinutes = 5;

struct BoxContent {
    std::u16string subject;
    std::optional<SYSTEMTIME> due;
    int index = 1;  // of `count`
    int count = 1;
};

// The box's place on the screen for the input panel as it stands.
RECT BoxPlace();

// The texts of the box and of the desktop notification, in the user's language.
struct BoxTexts {
    const char16_t* title;
    const char16_t* of;   // "%d of %d"
    const char16_t* due;  // before the date
    const char16_t* noDue;
    const char16_t* snooze;
    const char16_t* dismiss;
    const char16_t* many;  // "%d reminders": several on the desktop at once
};
const BoxTexts& Texts();
// "Due: 1/2/2024", or the no-due text.
std::u16string DueLine(const std::optional<SYSTEMTIME>& due);

class ReminderBox {
public:
    ReminderBox() = default;
    ~ReminderBox() { Close(); }
    ReminderBox(const ReminderBox&) = delete;
    ReminderBox& operator=(const ReminderBox&) = delete;

    // Shows the content, making the box (owned by `owner`) when it is not
    // there; false when it cannot be made.
    bool Show(HWND owner, const BoxContent& content);
    void Close();
    HWND hwnd() const { return hwnd_; }
    // Brings the box in front of the other topmost windows.
    void Raise();

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Paint(HDC dc) const;
    void Press(const void* button);
    // Lies beneath the question the program asks, or over everything.
    void Follow();

    HWND hwnd_ = nullptr;
    HWND under_ = nullptr;  // the question the box lies beneath
    BoxContent content_;
    const void* tracking_ = nullptr;  // the button the pen went down on
    const void* pressed_ = nullptr;   // the button drawn pressed
};

}  // namespace reminders
