// Command bands: rows of bands, each holding a command bar behind a gripper
// (and an image). A tap on a gripper maximises its band or gives it its
// width back; dragging a gripper sideways resizes the band, up or down moves
// it to another row. When the rows change, the parent hears RBN_HEIGHTCHANGE.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/controls/commandbar.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/control.h"
#include "platform/controls/images.h"
#include "platform/controls/standard.h"

namespace controls {
namespace {

// The class name that RegisterCommandBandsClass registers and that BandsOrNull checks,
// case-insensitively. CommandBands_Create spells the same name out, so the two must stay equal.
constexpr char16_t kBandsClass[] = u"CommandBands";
// The gripper strip at the left of each band. Header counts it, Paint draws it and PenDown
// hit-tests it.
constexpr int kGripperWidth = 8;
// The floor for a band's child area. MinWidth uses it whenever the band's own cxMinChild is
// smaller.
constexpr int kMinChildWidth = 24;
// How far, in pixels on each axis, the pen may wander before a press counts as a drag instead of a
// tap.
constexpr int kDragSlop = 3;

// One band, kept in display order in bands_. Rows are not stored: Rows() derives them from this
// order and the RBBS_BREAK and RBBS_HIDDEN bits.
struct Band {
    UINT id = 0;
    UINT style = 0;
    int cx = 100;  // the band's width, header included
    // Set through RBBIM_CHILDSIZE. MinWidth raises it to at least kMinChildWidth.
    int cxMinChild = 0;
    HWND child = nullptr;
    // An index into images_. Header and Paint skip the image whenever this is negative.
    int image = -1;
    // Layout stretches the last maximised band of a row and squeezes the others in that row to
    // their minimum.
    bool maximized = false;
    LPARAM lParam = 0;
    std::u16string text;
    RECT rect{};  // placed by Layout
};

class Bands : public ControlBase {
public:
    // The image list arrives as the creation parameter, which is what CommandBands_Create passes.
    Bands(HWND hwnd, const CREATESTRUCTW& cs)
        : hwnd_(hwnd), images_(static_cast<HIMAGELIST>(cs.lpCreateParams)), instance_(cs.hInstance) {}

    LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
        switch (msg) {
            case WM_PAINT: return PaintWindow(hwnd_, [this](HDC dc) { Paint(dc); });
            // Paint fills the whole client area itself, so erasing the background here would only
            // repaint it twice.
            case WM_ERASEBKGND: return 1;
            case WM_SIZE: return Resized();
            case WM_LBUTTONDOWN: PenDown(PenPoint(l)); return 0;
            case WM_MOUSEMOVE: PenMove(PenPoint(l)); return 0;
            case WM_LBUTTONUP: PenUp(); return 0;
            // Capture taken by another window ends any drag. When the taker is this window, as
            // after its own SetCapture, the drag goes on.
            case WM_CAPTURECHANGED: return CaptureChanged(reinterpret_cast<HWND>(l));
            // What the bands' own command bars say goes to the bands' parent.
            case WM_COMMAND:
            case WM_NOTIFY: return SendMessageW(GetParent(hwnd_), msg, w, l);
            // The WPARAM is narrowed to a signed value, so WPARAM(-1) arrives as -1, which
            // InsertBand treats as "append".
            case RB_INSERTBANDW: return InsertBand(int(LONG(w)), reinterpret_cast<const REBARBANDINFOW*>(l));
            case RB_SETBANDINFOW: return SetBandInfo(w, reinterpret_cast<const REBARBANDINFOW*>(l));
            case RB_GETBANDINFOW: return GetBandInfo(w, reinterpret_cast<REBARBANDINFOW*>(l));
            case RB_GETBANDCOUNT: return LRESULT(bands_.size());
            case RB_IDTOINDEX: return IndexOf(UINT(w));
            case RB_GETROWCOUNT: return LRESULT(Rows().size());
            case RB_GETROWHEIGHT: return RowHeight();
            case RB_GETBARHEIGHT: return Height();
            case RB_MAXIMIZEBAND: SetMaximized(w, true); return 0;
            case RB_MINIMIZEBAND: SetMaximized(w, false); return 0;
            case RB_SHOWBAND: return ShowBand(w, l != 0);
            case RB_DELETEBAND: return DeleteBand(w);
            case kMsgAddAdornments: return AddAdornments(DWORD(w));
            case kMsgRestoreInfo: return RestoreInfo(w, reinterpret_cast<COMMANDBANDSRESTOREINFO*>(l));
            default: return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

private:
    // ---- The messages ------------------------------------------------------------------

    LRESULT Resized() {
        // Layout resizes this window itself. The WM_SIZE that this resize sends must not start a
        // nested layout.
        if (!inLayout_) Layout();
        return 0;
    }

    LRESULT CaptureChanged(HWND taker) {
        if (taker != hwnd_) dragging_ = -1;
        return 0;
    }

    LRESULT SetBandInfo(WPARAM i, const REBARBANDINFOW* info) {
        // The index is unsigned, so a negative index passed in wraps to a huge value and fails
        // this check too.
        if (i >= bands_.size() || !info) return FALSE;
        Apply(bands_[i], *info);
        Layout();
        return TRUE;
    }

    LRESULT GetBandInfo(WPARAM i, REBARBANDINFOW* info) const {
        if (i >= bands_.size() || !info) return FALSE;
        Fill(bands_[i], *info);
        return TRUE;
    }

    // Returns the first band with that id, or -1 when no band has it.
    LRESULT IndexOf(UINT id) const {
        for (size_t i = 0; i < bands_.size(); ++i)
            if (bands_[i].id == id) return LRESULT(i);
        return -1;
    }

    // Other bands' flags are left as they are. When several bands in a row are maximised, Layout
    // honours the last one.
    void SetMaximized(WPARAM i, bool maximized) {
        if (i >= bands_.size()) return;
        bands_[i].maximized = maximized;
        Layout();
    }

    LRESULT ShowBand(WPARAM i, bool show) {
        if (i >= bands_.size()) return FALSE;
        Band& b = bands_[i];
        b.style = show ? b.style & ~RBBS_HIDDEN : b.style | RBBS_HIDDEN;
        // SW_SHOWNA shows the child without activating it.
        if (b.child) ShowWindow(b.child, show ? SW_SHOWNA : SW_HIDE);
        Layout();
        return TRUE;
    }

    LRESULT DeleteBand(WPARAM i) {
        if (i >= bands_.size()) return FALSE;
        // The child is destroyed even when the caller supplied it through RBBIM_CHILD.
        if (bands_[i].child) DestroyWindow(bands_[i].child);
        bands_.erase(bands_.begin() + long(i));
        Layout();
        return TRUE;
    }

    // What CommandBands_GetRestoreInformation hands back for band i.
    LRESULT RestoreInfo(WPARAM i, COMMANDBANDSRESTOREINFO* out) const {
        if (i >= bands_.size() || !out) return FALSE;
        const Band& b = bands_[i];
        *out = COMMANDBANDSRESTOREINFO{sizeof *out, b.id, b.style, UINT(b.cx), b.maximized ? TRUE : FALSE};
        return TRUE;
    }

    // ---- Layout ------------------------------------------------------------------------

    static int RowHeight() { return CommandBarHeight(); }
    // This counts zero rows when nothing is visible, whereas Layout still sizes the window to one
    // row.
    int Height() { return int(Rows().size()) * RowHeight(); }

    // The gripper, unless RBBS_NOGRIPPER is set, plus the icon width and a 2-pixel gap when the
    // band has an image. For example, 8 + 16 + 2 = 26 with 16-pixel icons.
    int Header(const Band& b) const {
        int h = (b.style & RBBS_NOGRIPPER) ? 0 : kGripperWidth;
        int cx = 0, cy = 0;
        if (b.image >= 0 && ImageList_GetIconSize(images_, &cx, &cy)) h += cx + 2;
        return h;
    }
    // For example, a header of 26 and a cxMinChild of 0 give 26 + 24 = 50.
    int MinWidth(const Band& b) const { return Header(b) + std::max(int(b.cxMinChild), kMinChildWidth); }

    // The visible bands by row (a band with RBBS_BREAK starts a row).
    std::vector<std::vector<size_t>> Rows() const {
        std::vector<std::vector<size_t>> rows;
        for (size_t i = 0; i < bands_.size(); ++i) {
            if (bands_[i].style & RBBS_HIDDEN) continue;
            if (rows.empty() || ((bands_[i].style & RBBS_BREAK) && !rows.back().empty())) rows.emplace_back();
            rows.back().push_back(i);
        }
        // With adornments and no visible bands, one empty row still gives the adornments a place.
        if (rows.empty() && adornments_) rows.emplace_back();
        return rows;
    }

    // The width is read back from the adornment bar's window, which AddAdornments sized.
    int AdornmentWidth() const {
        if (!adornments_) return 0;
        RECT r;
        GetWindowRect(adornments_, &r);
        return r.right - r.left;
    }

    void Layout() {
        // Guards against re-entry through WM_SIZE or the resize at the end.
        if (inLayout_) return;
        inLayout_ = true;
        RECT c;
        GetClientRect(hwnd_, &c);
        int width = c.right - c.left;
        int rowH = RowHeight();
        auto rows = Rows();
        for (size_t r = 0; r < rows.size(); ++r) {
            int top = int(r) * rowH;
            // On the first row, the adornments take their width from the right edge.
            int available = width - (r == 0 ? AdornmentWidth() : 0);
            std::vector<size_t>& row = rows[r];
            std::vector<int> widths(row.size());
            int maxed = -1;
            for (size_t k = 0; k < row.size(); ++k)
                if (bands_[row[k]].maximized) maxed = int(k);
            int used = 0;
            for (size_t k = 0; k < row.size(); ++k) {
                const Band& b = bands_[row[k]];
                // While a band is maximised, its row neighbours shrink to their minimum. Otherwise
                // each band gets its cx, but never less than its minimum.
                widths[k] = maxed >= 0 && int(k) != maxed ? MinWidth(b) : std::max(MinWidth(b), b.cx);
                used += widths[k];
            }
            // The last (or the maximised) band takes what is left; too wide a
            // row gives back from the right, down to each band's minimum.
            size_t stretch = maxed >= 0 ? size_t(maxed) : row.size() - 1;
            // A row can be empty only in the adornments-only case, where stretch would wrap
            // around, so the row is skipped.
            if (!row.empty()) {
                used -= widths[stretch];
                widths[stretch] = std::max(MinWidth(bands_[row[stretch]]), available - used);
                int over = used + widths[stretch] - available;
                for (size_t k = row.size(); over > 0 && k-- > 0;) {
                    if (k == stretch) continue;
                    int give = std::min(over, widths[k] - MinWidth(bands_[row[k]]));
                    widths[k] -= give;
                    over -= give;
                }
            }
            int x = 0;
            for (size_t k = 0; k < row.size(); ++k) {
                Band& b = bands_[row[k]];
                // rect covers the header too. The child is placed only in the part to the right of
                // the header.
                b.rect = RECT{x, top, x + widths[k], top + rowH};
                if (b.child)
                    SetWindowPos(b.child, nullptr, x + Header(b), top, widths[k] - Header(b), rowH,
                                 SWP_NOZORDER | SWP_NOACTIVATE);
                x += widths[k];
            }
        }
        if (adornments_) {
            int w = AdornmentWidth();
            // The adornments sit at the right end of the first row.
            SetWindowPos(adornments_, nullptr, width - w, 0, w, rowH, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // The window is always at least one row tall, even when there are no rows.
        int height = std::max<int>(1, int(rows.size())) * rowH;
        inLayout_ = false;
        // The window is invalidated without erasing, since Paint fills the whole client area.
        InvalidateRect(hwnd_, nullptr, FALSE);
        if (height != c.bottom - c.top) {
            // This resize sends WM_SIZE. Setting inLayout_ keeps Resized from starting a second
            // layout.
            inLayout_ = true;
            SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            inLayout_ = false;
            // The parent hears the height change only after the window has its new size. The
            // control id goes in both WPARAM and idFrom.
            NMHDR note{hwnd_, UINT_PTR(GetDlgCtrlID(hwnd_)), RBN_HEIGHTCHANGE};
            SendMessageW(GetParent(hwnd_), WM_NOTIFY, note.idFrom, reinterpret_cast<LPARAM>(&note));
        }
    }

    // Copies only the fields named in fMask. Text needs a non-null pointer, and a null hwndChild
    // keeps the old child. The child's visibility is then matched to RBBS_HIDDEN, even when the
    // style was not in the mask.
    void Apply(Band& b, const REBARBANDINFOW& info) {
        if (info.fMask & RBBIM_STYLE) b.style = info.fStyle;
        if (info.fMask & RBBIM_ID) b.id = info.wID;
        if (info.fMask & RBBIM_SIZE) b.cx = int(info.cx);
        if (info.fMask & RBBIM_CHILDSIZE) b.cxMinChild = int(info.cxMinChild);
        if (info.fMask & RBBIM_IMAGE) b.image = info.iImage;
        if (info.fMask & RBBIM_LPARAM) b.lParam = info.lParam;
        if ((info.fMask & RBBIM_TEXT) && info.lpText) b.text = info.lpText;
        if ((info.fMask & RBBIM_CHILD) && info.hwndChild) {
            b.child = info.hwndChild;
            SetParent(b.child, hwnd_);
        }
        if (b.child) ShowWindow(b.child, (b.style & RBBS_HIDDEN) ? SW_HIDE : SW_SHOWNA);
    }

    void Fill(const Band& b, REBARBANDINFOW& info) const {
        if (info.fMask & RBBIM_STYLE) info.fStyle = b.style;
        if (info.fMask & RBBIM_ID) info.wID = b.id;
        if (info.fMask & RBBIM_SIZE) info.cx = UINT(b.cx);
        if (info.fMask & RBBIM_CHILDSIZE) {
            info.cxMinChild = UINT(b.cxMinChild);
            // The minimum child height reported back is always one row, whatever was set.
            info.cyMinChild = UINT(RowHeight());
        }
        if (info.fMask & RBBIM_IMAGE) info.iImage = b.image;
        if (info.fMask & RBBIM_LPARAM) info.lParam = b.lParam;
        if (info.fMask & RBBIM_CHILD) info.hwndChild = b.child;
        // lstrcpynW truncates to cch characters, terminator included.
        if ((info.fMask & RBBIM_TEXT) && info.lpText && info.cch > 0)
            lstrcpynW(info.lpText, b.text.c_str(), int(info.cch));
    }

    // An at that is negative or past the end appends the band.
    LRESULT InsertBand(int at, const REBARBANDINFOW* info) {
        if (!info) return FALSE;
        Band b;
        Apply(b, *info);
        if (!b.child) {
            // A band without a child holds a new command bar, whose commands
            // go to the bands' parent.
            b.child = CommandBar_Create(instance_, hwnd_, int(b.id));
            // When creation fails, nothing is inserted.
            if (!b.child) return FALSE;
            // TB_SETPARENT sends the bar's notifications to the bands' parent instead of to the
            // bands window.
            SendMessageW(b.child, TB_SETPARENT, reinterpret_cast<WPARAM>(GetParent(hwnd_)), 0);
        }
        size_t pos = at < 0 || size_t(at) > bands_.size() ? bands_.size() : size_t(at);
        bands_.insert(bands_.begin() + long(pos), b);
        Layout();
        return TRUE;
    }

    // The adornment bar is made once. Later calls resend the flags, resize it and lay the bands
    // out again.
    LRESULT AddAdornments(DWORD flags) {
        if (!adornments_) {
            adornments_ = CommandBar_Create(instance_, hwnd_, 0);
            if (!adornments_) return FALSE;
            SendMessageW(adornments_, kMsgAdornmentsOnly, 0, 0);
            SendMessageW(adornments_, TB_SETPARENT, reinterpret_cast<WPARAM>(GetParent(hwnd_)), 0);
        }
        // Only the help and OK bits are passed on.
        SendMessageW(adornments_, kMsgAddAdornments, flags & (CMDBAR_HELP | CMDBAR_OK), 0);
        int h = CommandBarHeight() - 4;
        int count = 1 + ((flags & CMDBAR_HELP) ? 1 : 0) + ((flags & CMDBAR_OK) ? 1 : 0);
        // One button is always counted, plus one each for help and OK, each h + 2 wide. OK adds 6
        // more and there is a 2-pixel margin. For example, with a bar height of 26, h = 22, and
        // help plus OK give 3 * 24 + 6 + 2 = 80.
        int width = count * (h + 2) + ((flags & CMDBAR_OK) ? 6 : 0) + 2;
        SetWindowPos(adornments_, nullptr, 0, 0, width, CommandBarHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Layout();
        return TRUE;
    }

    void Paint(HDC dc) {
        RECT c;
        GetClientRect(hwnd_, &c);
        FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
        for (const Band& b : bands_) {
            if (b.style & RBBS_HIDDEN) continue;
            int x = b.rect.left;
            if (!(b.style & RBBS_NOGRIPPER)) {
                // Two grooves, 3 pixels apart, each made of a 1-pixel shadow line and a 1-pixel
                // highlight line, inset 4 pixels from the top and bottom.
                for (int k = 0; k < 2; ++k) {
                    RECT dark{x + 2 + 3 * k, b.rect.top + 4, x + 3 + 3 * k, b.rect.bottom - 4};
                    RECT light{x + 3 + 3 * k, b.rect.top + 4, x + 4 + 3 * k, b.rect.bottom - 4};
                    FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
                    FillRect(dc, &dark, GetSysColorBrush(COLOR_BTNSHADOW));
                }
                x += kGripperWidth;
            }
            int cx = 0, cy = 0;
            if (b.image >= 0 && ImageList_GetIconSize(images_, &cx, &cy))
                DrawImage(images_, b.image, dc, x + 1, (b.rect.top + b.rect.bottom - cy) / 2, false);
            // 1-pixel shadow lines on the right and bottom edges separate the bands.
            RECT edge{b.rect.right - 1, b.rect.top, b.rect.right, b.rect.bottom};
            FillRect(dc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
            RECT under{b.rect.left, b.rect.bottom - 1, b.rect.right, b.rect.bottom};
            FillRect(dc, &under, GetSysColorBrush(COLOR_BTNSHADOW));
        }
    }

    // ---- Moving bands with the pen ----------------------------------------------------

    void PenDown(POINT pt) {
        // Only the gripper strip is hit-tested, and the first band found wins. Hidden, gripperless
        // and fixed-size bands cannot be dragged.
        for (size_t i = 0; i < bands_.size(); ++i) {
            const Band& b = bands_[i];
            if ((b.style & (RBBS_HIDDEN | RBBS_NOGRIPPER)) || (b.style & RBBS_FIXEDSIZE)) continue;
            RECT grip{b.rect.left, b.rect.top, b.rect.left + kGripperWidth, b.rect.bottom};
            if (!PtInRect(&grip, pt)) continue;
            dragging_ = int(i);
            start_ = pt;
            // The pen's offset into the gripper is kept, so that in PenMove the band's left edge
            // is the pen's x minus this offset.
            grab_ = pt.x - b.rect.left;
            moved_ = false;
            // Capture keeps moves and the release coming here even when the pen leaves the window.
            SetCapture(hwnd_);
            return;
        }
    }

    // Returns row 0 for a band that is in no row, for example a hidden one.
    size_t RowOf(size_t band) const {
        auto rows = Rows();
        for (size_t r = 0; r < rows.size(); ++r)
            if (std::find(rows[r].begin(), rows[r].end(), band) != rows[r].end()) return r;
        return 0;
    }

    // Takes band i out and puts it at the end of row `row` (a new last row
    // when row is past the end).
    void MoveToRow(size_t i, size_t row) {
        // After the erase, every index past i has moved down by one, so the Rows below is computed
        // afresh.
        Band b = bands_[i];
        bands_.erase(bands_.begin() + long(i));
        // The band after it now starts the row it started.
        if ((b.style & RBBS_BREAK) && i < bands_.size()) bands_[i].style |= RBBS_BREAK;
        auto rows = Rows();
        b.maximized = false;
        size_t at;
        if (row >= rows.size()) {
            b.style |= RBBS_BREAK;
            at = bands_.size();
        } else {
            // The band goes right after the last band of the target row.
            at = rows[row].back() + 1;
            b.style &= ~RBBS_BREAK;
            if (row > 0 && rows[row].empty()) b.style |= RBBS_BREAK;
        }
        bands_.insert(bands_.begin() + long(at), b);
        // The first band never needs a break.
        for (size_t k = 0; k < bands_.size(); ++k)
            if (!(bands_[k].style & RBBS_HIDDEN)) {
                bands_[k].style &= ~RBBS_BREAK;
                break;
            }
        // The drag follows the band to its new index.
        dragging_ = int(at);
    }

    void PenMove(POINT pt) {
        if (dragging_ < 0) return;
        // Until the first real move, jitter within kDragSlop is ignored. After that, every move
        // counts.
        if (std::abs(pt.x - start_.x) <= kDragSlop && std::abs(pt.y - start_.y) <= kDragSlop && !moved_) return;
        moved_ = true;
        size_t i = size_t(dragging_);
        auto rows = Rows();
        size_t row = RowOf(i);
        int rowH = RowHeight();
        int rowTop = int(row) * rowH;
        // With a row height of 26, a band in row 1 (top 26) moves up once the pen is above y = 13.
        if (pt.y < rowTop - rowH / 2 && row > 0) {
            MoveToRow(i, row - 1);
            Layout();
            return;
        }
        // With a row height of 26, a band in row 0 moves down at y >= 39. A band alone in its row
        // is never moved down.
        if (pt.y >= rowTop + rowH + rowH / 2 && rows[row].size() > 1) {
            MoveToRow(i, row + 1);
            Layout();
            return;
        }
        // Sideways: the band before it in the row grows or shrinks.
        auto& r = rows[row];
        auto at = std::find(r.begin(), r.end(), i);
        // The first band in a row has no band before it to resize.
        if (at == r.begin()) return;
        Band& prev = bands_[*(at - 1)];
        int newLeft = pt.x - grab_;
        // Example: with prev.left 0, grab_ 3 and a pen x of 123, the left edge is at 120, so
        // prev.cx becomes 120, never less than prev's minimum.
        int prevWidth = std::max(MinWidth(prev), newLeft - int(prev.rect.left));
        if (prevWidth != prev.cx) {
            prev.cx = prevWidth;
            // Maximising is cleared in the row so that the new width takes effect.
            for (size_t k : r) bands_[k].maximized = false;
            Layout();
        }
    }

    void PenUp() {
        if (dragging_ < 0) return;
        size_t i = size_t(dragging_);
        dragging_ = -1;
        ReleaseCapture();
        // A drag that moved is not a tap. The size check covers a band deleted while it was being
        // dragged.
        if (moved_ || i >= bands_.size()) return;
        // A tap on a gripper maximises the band, or gives it its width back.
        bool maxed = bands_[i].maximized;
        const auto rows = Rows();
        // Every band in the row is cleared first, so that after the tap at most this band is
        // maximised.
        for (size_t k : rows[RowOf(i)]) bands_[k].maximized = false;
        bands_[i].maximized = !maxed;
        Layout();
    }

    HWND hwnd_;
    HIMAGELIST images_;
    HINSTANCE instance_;
    std::vector<Band> bands_;
    HWND adornments_ = nullptr;
    bool inLayout_ = false;
    // An index into bands_ for the band under the pen, or -1 when nothing is being dragged.
    int dragging_ = -1;
    // The pen-down point, against which kDragSlop is measured.
    POINT start_{};
    int grab_ = 0;
    bool moved_ = false;
};

HWND BandsOrNull(HWND bands) {
    WCHAR cls[32];
    // The class name is compared case-insensitively. Any other window yields null.
    if (!IsWindow(bands) || !GetClassNameW(bands, cls, 32) || lstrcmpiW(cls, kBandsClass) != 0) return nullptr;
    return bands;
}

}  // namespace

bool RegisterCommandBandsClass() { return RegisterControlClass(kBandsClass, ControlProc<Bands>); }

}  // namespace controls

using namespace controls;

HWND CommandBands_Create(HINSTANCE instance, HWND parent, UINT id, DWORD styles, HIMAGELIST images) {
    // The bands fill the parent's client width, or the screen width when there is no parent, and
    // start one bar tall.
    RECT c{0, 0, GetSystemMetrics(SM_CXSCREEN), 0};
    if (parent) GetClientRect(parent, &c);
    // Only the low 16 style bits are kept. The image list travels as the creation parameter, which
    // the constructor reads.
    return CreateWindowExW(0, u"CommandBands", u"", WS_CHILD | WS_VISIBLE | (styles & 0xFFFF), 0, 0, c.right - c.left,
                           CommandBarHeight(), parent, reinterpret_cast<HMENU>(uintptr_t(id)), instance, images);
}

BOOL CommandBands_AddBands(HWND bands, HINSTANCE, UINT count, LPREBARBANDINFOW info) {
    if (!BandsOrNull(bands) || !info) return FALSE;
    for (UINT i = 0; i < count; ++i)
        if (!SendMessageW(bands, RB_INSERTBANDW, WPARAM(-1), reinterpret_cast<LPARAM>(&info[i]))) return FALSE;
    return TRUE;
}

// band is an index, not an id.
HWND CommandBands_GetCommandBar(HWND bands, UINT band) {
    if (!BandsOrNull(bands)) return nullptr;
    REBARBANDINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_CHILD;
    if (!SendMessageW(bands, RB_GETBANDINFOW, band, reinterpret_cast<LPARAM>(&info))) return nullptr;
    return info.hwndChild;
}

// The band info argument is not used.
BOOL CommandBands_AddAdornments(HWND bands, HINSTANCE, DWORD flags, LPREBARBANDINFOW) {
    return BandsOrNull(bands) ? BOOL(SendMessageW(bands, kMsgAddAdornments, flags, 0)) : FALSE;
}

UINT CommandBands_Height(HWND bands) {
    RECT r;
    if (!BandsOrNull(bands) || !GetWindowRect(bands, &r)) return 0;
    return UINT(r.bottom - r.top);
}

BOOL CommandBands_Show(HWND bands, BOOL show) {
    if (!BandsOrNull(bands)) return FALSE;
    ShowWindow(bands, show ? SW_SHOWNOACTIVATE : SW_HIDE);
    return TRUE;
}

BOOL CommandBands_IsVisible(HWND bands) { return BandsOrNull(bands) && IsWindowVisible(bands); }

BOOL CommandBands_GetRestoreInformation(HWND bands, UINT band, LPCOMMANDBANDSRESTOREINFO info) {
    return BandsOrNull(bands) ? BOOL(SendMessageW(bands, kMsgRestoreInfo, band, reinterpret_cast<LPARAM>(info)))
                              : FALSE;
}
