/*
 * Loads Numora's interface strings from its resource module and maps messages written in English
 * onto those strings. Text is the single loader. Filled and Hint take a loaded string and put a
 * value or a word into it. Message finds an English message's position in a fixed table and loads
 * the string at IDS_MESSAGE_FIRST plus that position. When the table has no entry or the resource
 * is empty, it falls back to the English text.
 */
#include "calculator/res/texts.h"

#include "calculator/res/ids.h"
#include "platform/classlib/cstring.h"

// Every lookup loads from the module this returns, not from the process's default resource handle.
HINSTANCE numoraResourceModule();

namespace numora_texts {

namespace {

// The messages that reach the status line or a message box, each the string
// IDS_MESSAGE_FIRST + its index in numora.rc. The engines' own spelling is
// kept: it is the key.
constexpr std::u16string_view kMessages[] = {
    u"Syntax error",
    u"Unbalanced Parenthese",
    u"Unexpected End",
    u"Can't divide with Zero",
    u"Can't Divide with zero",
    u"Value is out of range",
    u"No Expression present",
    u"Equals sign exepected",
    u"Not a variable",
    u"Label table full",
    u"Duplicate label",
    u"Undefined label",
    u"THEN expected",
    u"TO expected",
    u"too many nested FOR loops",
    u"NEXT without FOR",
    u"Too many nested GOSUBs",
    u"REUTRN without GOSUB",
    u"Need Parenthese",
    u"The end point is bigger than start point",
    u"Program stopped",
    u"Memory allocation failure!",
    u"Can't Open File",
    u"Input the SubFunction Name",
    u"File format does not fix to law",
};
// The message ids must all lie below IDS_X_RANGE_WRONG, so a message added past that id stops the
// build.
static_assert(IDS_MESSAGE_FIRST + std::size(kMessages) <= IDS_X_RANGE_WRONG);

}  // namespace

std::u16string Text(UINT id) {
    CString text;
    text.LoadString(numoraResourceModule(), id);
    return std::u16string(text.GetString());
}

std::u16string Filled(UINT id, std::u16string_view value) {
    std::u16string text = Text(id);
    // Only the first "%s" is replaced, and a string without one comes back unchanged; for example,
    // "Open %s" with "x" gives "Open x".
    if (const size_t at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, value);
    return text;
}

std::u16string Hint(std::u16string_view hint) {
    constexpr std::u16string_view kOperand = u"value";
    std::u16string text(hint);
    const std::u16string operand = Text(IDS_HINT_VALUE);
    // An empty IDS_HINT_VALUE keeps the English word rather than erasing every operand.
    if (operand.empty()) return text;
    // The search resumes after the inserted word, so an operand word that itself contains "value"
    // is not replaced again and the loop ends. For example, "sin(value)" gets the loaded word in
    // place of "value".
    for (size_t at = text.find(kOperand); at != std::u16string::npos; at = text.find(kOperand, at + operand.size()))
        text.replace(at, kOperand.size(), operand);
    return text;
}

std::u16string Message(std::u16string_view english) {
    for (size_t i = 0; i < std::size(kMessages); ++i) {
        if (kMessages[i] != english) continue;
        std::u16string text = Text(UINT(IDS_MESSAGE_FIRST + i));
        // An empty resource string falls back to the English text.
        return text.empty() ? std::u16string(english) : text;
    }
    return std::u16string(english);
}

}  // namespace numora_texts
