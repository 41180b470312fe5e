/*
 * Creates a Tahoma font of the given height and weight from an otherwise zeroed LOGFONTW.
 */
#include "pim/contacts/views/fonts.h"

#include "platform/base/text.h"

namespace addrix {

void CreateTahomaFont(CFont& font, int height, LONG weight) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = 32;
    lstrcpynW(lf.lfFaceName, u"Tahoma", LF_FACESIZE);
    font.CreateFontIndirect(&lf);
}

}  // namespace addrix
