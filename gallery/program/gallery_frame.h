// CGalleryFrame: what the view and the document share with Ovira's frame and
// ask of it: the device's image list (walked by next, previous, the slide
// show and the thumbnails), the settings, the annotation pen, and the bars.
// The frame (main_frame.h) derives from it and owns the bars and the
// hotkeys; the view and the document reach it as their parent frame, so they
// need nothing of the frame above this file.
#pragma once
#include <vector>

#include "gallery/pictures/image_list.h"
#include "gallery/window/settings.h"
#include "platform/classlib/dc.h"
#include "platform/classlib/frame.h"

class CGalleryFrame : public CFrameWnd {
public:
    std::vector<ImageEntry> m_images;
    ViewerSettings m_settings;
    CPen m_pen;  // the pen colour at the pen width
    int m_penColour = 0;
    int m_penWidth = kDefaultPenWidth;
    bool m_startActionDone = false;  // the view's first showing ran the start action

    // Hides (fullScreen) or shows the bars; the view takes the room they leave.
    virtual void ShowBars(BOOL fullScreen) = 0;
    virtual void CheckFitButton(BOOL checked) = 0;
};
