// The workbook password: the Password dialog that sets, changes or removes
// it, and the question for it when a workbook that has one is opened. The
// password keys the encryption of the saved native file (fileio/streams/password.h);
// nothing in the file lets a lost password be recovered.
#pragma once
#include <string>

struct BookWindow;

// The passwords of the Password dialog differ (kErrPasswordMismatch).
// The longest password, in characters.
constexpr int kPasswordMax = 19;

// File > Password...: both fields equal set the password (both empty remove
// it); a mismatch is said over the dialog, which stays open.
void SetPasswordCommand(BookWindow& book);
// "This workbook is password protected.": the typed password (at most 19
// characters) into `password`; false when the user cancels. The file's reader
// checks it against the file and asks again after a wrong one.
bool AskOpenPassword(BookWindow& book, std::u16string& password);
