// An item's notes: either ink (a byte block the pen editor wrote, whose 8-bit
// text starts "..pwi") from which only the typed text runs are taken, or a
// plain body. Used alike for tasks and contacts.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "platform/stores/poom.h"

namespace pim {

// True when the block's 8-bit text (device code page, up to its first zero
// byte or the block's end) has "pwi" at character index 2.
bool HasInkSignature(std::span<const uint8_t> block);

// The text runs of an ink block. The block's layout, as far as it is read:
//   FF FF x        a run starts (x skipped); 42 00 ends it
//   E6 0A 00       text starts inside a run (E5 x 00 after it is skipped)
//   E5 x 00        skipped
//   C4 00          paragraph end: "\r\n", text stops until the next E6 0A 00
//   C4 04 x        a tab (x skipped)
//   C0 lo hi       one UTF-16 unit
//   c >= 80, d     U+3080 + c after d = C4, U+30C0 + c after d = C5
//   c < 80         that character
// Reading starts at byte 2. Bytes outside the block match nothing, and a pair
// that names no character (or names character 0) adds nothing, so the text
// never holds a zero that would cut it when it is saved again.
std::u16string ParseInkText(std::span<const uint8_t> block);

// The notes of an item with get_BodyInk and get_Body (ITask, IContact): the
// ink's text runs when the ink block has the signature, else the body text
// whole (not the ink block, which holds it in the device code page and would
// lose what that lacks).
template <class Item>
std::u16string ReadNotes(Item* item) {
    CEBLOB ink{};
    if (SUCCEEDED(item->get_BodyInk(&ink)) && ink.lpb) {
        std::span<const uint8_t> block(ink.lpb, ink.dwCount);
        if (HasInkSignature(block)) return ParseInkText(block);
    }
    BSTR body = nullptr;
    std::u16string text;
    if (SUCCEEDED(item->get_Body(&body)) && body) text.assign(body, SysStringLen(body));
    SysFreeString(body);
    return text;
}

}  // namespace pim
