/*
 * A test host that records messages and tab-bar calls, answers prompts from preset fields, and
 * sizes text from the font's logical height alone.
 */
#include "engine/model/fake_host.h"

#include "engine/model/style.h"

int FakeEngineHost::ShowMessage(void* owner, const WCHAR* text, const WCHAR* caption, UINT flags) {
    messages.push_back(Message{owner, text ? text : u"", caption ? caption : u"", flags});
    return kMessageResultOk;
}

TextExtent FakeEngineHost::MeasureText(const FontRec& font, const WCHAR* text, int length) {
    CellLogFont lf;
    FontToLogFont(font, lf);
    // For example, a height of 16 gives 8 per character, so five characters measure 40 wide. A
    // negative length measures as zero width.
    int32_t per = lf.lfHeight / 2 > 0 ? lf.lfHeight / 2 : 1;
    return TextExtent{per * (length > 0 ? length : 0), lf.lfHeight};
}

bool FakeEngineHost::PromptPassword(std::u16string& password) {
    if (!passwordGiven) return false;
    password = passwordAnswer;
    return true;
}

int32_t FakeEngineHost::WrappedTextHeight(const FontRec& font, const WCHAR* text, int length, int width) {
    TextExtent one = MeasureText(font, u"x", 1);
    // For example, a width of 100 and characters 8 wide give 12 per line, so 30 characters take 3
    // lines.
    if (length <= 0 || one.cx <= 0) return one.cy;
    int perLine = width / one.cx;
    if (perLine < 1) perLine = 1;
    int lines = (length + perLine - 1) / perLine;
    return lines * one.cy;
}
