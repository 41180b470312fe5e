// The clipboard part of the view: the main window owns the clipboard's
// contents, the private format and the range it promised as text. The
// clipboard room (grid/clipboard.h) asks the view for it (ClipboardPromiseOf)
// and takes this header instead of view.h.
#pragma once
#include <cstdint>

#include "engine/model/cellvalue.h"

struct View;

struct ClipboardPromise {
    uint32_t clipboardFormat = 0;
    SheetRange lastCopiedRange;
};

ClipboardPromise& ClipboardPromiseOf(View& view);
const ClipboardPromise& ClipboardPromiseOf(const View& view);
