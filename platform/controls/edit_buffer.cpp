/*
 * Implements EditBuffer's text, selection, length limit and single-level undo. Replace is the only
 * edit path that keeps undo: it trims the insert to the room the limit leaves, saves a snapshot
 * unless the edit continues a typing run, and leaves the caret after the new text. Undo swaps the
 * live state with the saved one, so a second Undo brings the first one's change back. SetText and
 * EmptyUndo discard the snapshot. The stepping and word functions only read text_ and clamp the
 * position they are given.
 */
#include "platform/controls/edit_buffer.h"

#include <algorithm>

#include "platform/base/text.h"

namespace controls {

namespace {

// Anything that IsSpace16 does not call a blank, and that is not CR or LF, counts as part of a
// word, so punctuation joins the word beside it.
bool IsWordChar(char16_t c) { return !IsSpace16(c) && c != u'\r' && c != u'\n'; }

}  // namespace

void EditBuffer::Select(size_t anchor, size_t caret) {
    anchor_ = std::min(anchor, text_.size());
    caret_ = std::min(caret, text_.size());
    typingRun_ = false;
}

// Both 0 and anything above kMaxLimit become kMaxLimit.
void EditBuffer::SetLimit(size_t limit) { limit_ = limit == 0 || limit > kMaxLimit ? kMaxLimit : limit; }

void EditBuffer::Snapshot() {
    undoText_ = text_;
    undoAnchor_ = anchor_;
    undoCaret_ = caret_;
    canUndo_ = true;
}

EditBuffer::Change EditBuffer::Replace(std::u16string_view insert, bool undoable, bool typing) {
    Change result;
    size_t start = SelStart(), end = SelEnd();
    size_t kept = text_.size() - (end - start);
    // For example, with 10 characters, a 3-character selection and a limit of 12, kept is 7 and
    // room is 5. A text already at or over the limit, as SetText allows, leaves no room.
    size_t room = kept >= limit_ ? 0 : limit_ - kept;
    if (insert.size() > room) {
        insert = insert.substr(0, room);
        // Never split a surrogate pair.
        if (!insert.empty() && insert.back() >= 0xD800 && insert.back() <= 0xDBFF) insert.remove_suffix(1);
        result.truncated = true;
    }
    // When nothing is removed and nothing fits, the text is unchanged, but truncated may still be
    // set.
    if (insert.empty() && start == end) return result;
    // A run continues only when there is no selection and the caret is where the previous typing
    // left it.
    bool continuesRun = typing && typingRun_ && start == end && start == caret_;
    if (undoable && !continuesRun) Snapshot();
    // An edit that cannot be undone makes the saved text stale, so undo is dropped.
    if (!undoable) canUndo_ = false;
    text_.replace(start, end - start, insert);
    anchor_ = caret_ = start + insert.size();
    typingRun_ = typing && undoable;
    modified_ = true;
    result.changed = true;
    result.at = start;
    result.removed = end - start;
    result.inserted = insert.size();
    return result;
}

void EditBuffer::SetText(std::u16string_view text) {
    text_.assign(text);
    anchor_ = caret_ = 0;
    canUndo_ = false;
    typingRun_ = false;
    modified_ = false;
    undoText_.clear();
}

bool EditBuffer::Undo() {
    if (!canUndo_) return false;
    // The swap keeps the current state as the new snapshot, so the next Undo redoes.
    std::swap(text_, undoText_);
    size_t a = anchor_, c = caret_;
    // The snapshot's positions are clamped to the text now live.
    anchor_ = std::min(undoAnchor_, text_.size());
    caret_ = std::min(undoCaret_, text_.size());
    undoAnchor_ = a;
    undoCaret_ = c;
    typingRun_ = false;
    modified_ = true;
    return true;
}

void EditBuffer::EmptyUndo() {
    canUndo_ = false;
    typingRun_ = false;
    undoText_.clear();
}

size_t EditBuffer::StepLeft(size_t pos) const {
    const std::u16string& t = text_;
    if (pos == 0) return 0;
    // CR LF is stepped over as one unit, and so is a high/low surrogate pair.
    if (pos >= 2 && t[pos - 1] == u'\n' && t[pos - 2] == u'\r') return pos - 2;
    if (pos >= 2 && t[pos - 1] >= 0xDC00 && t[pos - 1] <= 0xDFFF && t[pos - 2] >= 0xD800 && t[pos - 2] <= 0xDBFF)
        return pos - 2;
    return pos - 1;
}

size_t EditBuffer::StepRight(size_t pos) const {
    const std::u16string& t = text_;
    if (pos >= t.size()) return t.size();
    if (pos + 1 < t.size() && t[pos] == u'\r' && t[pos + 1] == u'\n') return pos + 2;
    if (pos + 1 < t.size() && t[pos] >= 0xD800 && t[pos] <= 0xDBFF) return pos + 2;
    return pos + 1;
}

// Skips blanks and breaks leftward, then the word before them. For "ab  cd", position 6 gives 4
// and position 4 gives 0.
size_t EditBuffer::WordLeft(size_t pos) const {
    pos = std::min(pos, text_.size());
    while (pos > 0 && !IsWordChar(text_[pos - 1])) --pos;
    while (pos > 0 && IsWordChar(text_[pos - 1])) --pos;
    return pos;
}

// Skips the rest of the current word, then the blanks after it, landing on the next word's start.
// For "ab  cd", position 0 gives 4.
size_t EditBuffer::WordRight(size_t pos) const {
    pos = std::min(pos, text_.size());
    while (pos < text_.size() && IsWordChar(text_[pos])) ++pos;
    while (pos < text_.size() && !IsWordChar(text_[pos])) ++pos;
    return pos;
}

size_t EditBuffer::WordStart(size_t pos) const {
    pos = std::min(pos, text_.size());
    while (pos > 0 && IsWordChar(text_[pos - 1])) --pos;
    return pos;
}

size_t EditBuffer::WordEnd(size_t pos) const {
    pos = std::min(pos, text_.size());
    while (pos < text_.size() && IsWordChar(text_[pos])) ++pos;
    return pos;
}

}  // namespace controls
