// The keys that move the active cell, or the pointing selection while a
// formula is typed: the arrows (with Ctrl to the edge of the data), Home and
// End, Page Up and Page Down (with Alt sideways), and Tab, which in a
// protected sheet goes to the next unlocked cell. Without Shift every key
// first collapses the selection to its active cell; with Shift the arrows
// extend it. It does not edit: F2 and typing are input.h's.
#pragma once

struct View;

// The key moved or collapsed the selection; false for Shift or Ctrl alone,
// or without a sheet, when nothing happened.
bool MoveByKey(View& view, int key);
