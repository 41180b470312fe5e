/*
 * Makes a Tahoma font of the given height and weight in the default character set; the caller owns
 * the returned handle.
 */
#include "pim/tasks/views/view_fonts.h"

#include <algorithm>
#include <string_view>

namespace agendo {

HFONT MakeTahoma(int height, int weight) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    const std::u16string_view face = u"Tahoma";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

}  // namespace agendo
