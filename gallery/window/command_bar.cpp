/*
 * Loads a TOOLBAR resource and turns its list of command ids into command bar buttons. A zero id
 * becomes a separator, and every other id takes the next image from one bitmap whose image count
 * is the number of nonzero ids. All buttons get one fixed, narrow size.
 */
#include "gallery/window/command_bar.h"

#include <vector>

#include "platform/classlib/resource_handle.h"
#include "platform/classlib/resource_records.h"

namespace {

constexpr int kButtonWidth = 19;
constexpr int kButtonHeight = 22;
constexpr int kSeparatorWidth = 4;

}  // namespace

// Returns false when the resource or the bitmap cannot be loaded, and otherwise returns
// AddButtons' result. For example, ids {10, 0, 11} give 2 images: image 0, then a separator, then
// image 1.
bool AddToolbarButtons(CCeCommandBar& bar, UINT toolbarId) {
    ToolbarResource res;
    if (!LoadToolbarResource(AfxGetResourceHandle(), toolbarId, &res)) return false;
    int images = 0;
    for (UINT command : res.ids) images += command != 0;
    if (bar.AddBitmap(toolbarId, images, res.width, res.height) < 0) return false;
    bar.SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(kButtonWidth, kButtonHeight));
    std::vector<TBBUTTON> buttons;
    int image = 0;
    for (UINT command : res.ids) {
        TBBUTTON b{};
        if (command == 0) {
            b.fsStyle = TBSTYLE_SEP;
            // For a separator the toolbar reads iBitmap as its width in pixels.
            b.iBitmap = kSeparatorWidth;
        } else {
            b.iBitmap = image++;
            b.idCommand = int(command);
            b.fsState = TBSTATE_ENABLED;
            b.fsStyle = TBSTYLE_BUTTON;
        }
        buttons.push_back(b);
    }
    return bar.AddButtons(UINT(buttons.size()), buttons.data());
}
