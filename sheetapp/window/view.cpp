/*
 * Gives named access to the parts of a View. Each accessor returns the View itself converted to
 * one of its part types, or returns its calls member. SessionOf goes through the book window's own
 * SessionOf. The constructor and destructor are defaulted out of line.
 */
#include "sheetapp/window/view.h"

#include "sheetapp/window/tabbar.h"
#include "sheetapp/window/uielement.h"

View::View() = default;
View::~View() = default;

BookWindow& BookOf(View& view) { return view; }
const BookWindow& BookOf(const View& view) { return view; }
Session& SessionOf(const View& view) { return SessionOf(BookOf(view)); }
ViewScreen& ScreenOf(View& view) { return view; }
const ViewScreen& ScreenOf(const View& view) { return view; }
FullScreenState& FullScreenOf(View& view) { return view; }
const FullScreenState& FullScreenOf(const View& view) { return view; }
CellEditing& EditingOf(View& view) { return view; }
const CellEditing& EditingOf(const View& view) { return view; }
ClipboardPromise& ClipboardPromiseOf(View& view) { return view; }
const ClipboardPromise& ClipboardPromiseOf(const View& view) { return view; }
RoomCalls& CallsOf(View& view) { return view.calls; }
const RoomCalls& CallsOf(const View& view) { return view.calls; }
