// The text behind an edit control: the characters, the selection, the
// length limit and the one-level undo. Knows nothing of windows or fonts.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace controls {

class EditBuffer {
public:
    // The most any edit can hold, and what a limit of 0 means.
    static constexpr size_t kMaxLimit = 0x7FFFFFFE;
    static constexpr size_t kDefaultLimit = 32767;

    const std::u16string& Text() const { return text_; }
    size_t Size() const { return text_.size(); }

    // The selection runs from the anchor (where it began) to the caret
    // (where it ends and the caret shows); either may be the smaller.
    size_t Anchor() const { return anchor_; }
    size_t Caret() const { return caret_; }
    size_t SelStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    size_t SelEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    bool HasSelection() const { return anchor_ != caret_; }
    // Moves the selection (clamped to the text); ends a run of typing.
    void Select(size_t anchor, size_t caret);

    size_t Limit() const { return limit_; }
    // 0 means as much as an edit can hold. A text already longer stays.
    void SetLimit(size_t limit);

    struct Change {
        bool changed = false;    // the text is different now
        bool truncated = false;  // the limit cut the inserted text (or refused all of it)
        // Where: at `at`, `removed` characters gave way to `inserted`.
        size_t at = 0;
        size_t removed = 0;
        size_t inserted = 0;
    };
    // Replaces the selection with `insert`, cut to what the limit leaves
    // room for; the caret goes after the inserted text. `undoable` keeps the
    // text before for EM_UNDO; `typing` joins it to the typing just before
    // (one undo takes back the whole run of typing).
    Change Replace(std::u16string_view insert, bool undoable, bool typing = false);
    // Replaces everything (WM_SETTEXT): no undo, not modified, caret at 0.
    // The text is kept whole even when it is beyond the limit.
    void SetText(std::u16string_view text);

    // One level of undo: undoing twice gives back what the first undo took.
    bool CanUndo() const { return canUndo_; }
    bool Undo();
    void EmptyUndo();

    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // One character left or right of pos: a line break (CR LF) and a
    // surrogate pair count as one.
    size_t StepLeft(size_t pos) const;
    size_t StepRight(size_t pos) const;
    // Word boundaries for Ctrl+Left / Ctrl+Right and double taps.
    size_t WordLeft(size_t pos) const;
    size_t WordRight(size_t pos) const;
    size_t WordStart(size_t pos) const;
    size_t WordEnd(size_t pos) const;

private:
    void Snapshot();

    std::u16string text_;
    size_t anchor_ = 0;
    size_t caret_ = 0;
    size_t limit_ = kDefaultLimit;
    bool modified_ = false;

    std::u16string undoText_;
    size_t undoAnchor_ = 0;
    size_t undoCaret_ = 0;
    bool canUndo_ = false;
    bool typingRun_ = false;  // the last change was typing that ended at caret_
};

}  // namespace controls
