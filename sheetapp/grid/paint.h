// Grid painting: the cells of the active sheet with their fills, texts,
// borders and gridlines, the row and column headers, the selection (shown
// inverted, the active cell in its own colours), the fill handle and the
// pointing frame. Painting is incremental: a change of the selection alone
// redraws by inversion the difference between what was painted and what is
// selected now; flag 8 repaints everything from the model. The cells are
// painted with the paint cache (window/paintcache.h), on the screen and on
// paper alike; the WM_PAINT body also reads the pen, to draw the line of a
// border drag.
#pragma once
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "platform/gdi/gdi.h"

struct PaintCache;
struct PenState;
struct View;

// The WM_PAINT body.
void PaintGrid(View& view, PenState& pen, PaintCache& cache, HDC dc, const RECT& paint);

void PaintPanes(View& view, PaintCache& cache, HDC dc, const RECT& paint);
// Paints range R into pane rectangle P (its right and bottom edges are the
// last pixels RangeRect gave), within the paint rectangle.
void PaintCellRange(View& view, PaintCache& cache, HDC dc, const CellRange& range, const RECT& pane, const RECT& paint);
// One cell into q, whose right edge is how far a text may overflow; the
// right edge comes back lowered to just left of the cell when it holds a
// value.
void PaintCell(View& view, PaintCache& cache, HDC dc, int column, int row, RECT& q);
void DrawCellText(View& view, PaintCache& cache, HDC dc, int column, int row, const CellValue& value,
                  const CellStyle& style, const RECT& q, int ownRight);
// One pass of PaintCell over a device context (the screen or a printed
// page): the grid-line brush selected, a white transparent background, the
// cell-font cache emptied and the context measured in; at the end the old
// objects go back and the last cached cell font is deleted.
class CellPaintPass {
public:
    CellPaintPass(PaintCache& cache, HDC dc, COLORREF gridColour);
    ~CellPaintPass();
    CellPaintPass(const CellPaintPass&) = delete;
    CellPaintPass& operator=(const CellPaintPass&) = delete;

private:
    PaintCache& cache_;
    HDC dc_;
    HBRUSH gridBrush_;
    HGDIOBJ oldBrush_, oldFont_, oldPen_;
};
void FillCellBackgrounds(View& view, PaintCache& cache, HDC dc, const CellRange& range, const RECT& rowRect);
void PaintCellBorders(View& view, PaintCache& cache, HDC dc, int row, const CellRange& range, const RECT& rowRect);
enum class BorderEdge { Top, Left, Right, Bottom };
void DrawBorderEdge(HDC dc, const RECT& rect, BorderEdge edge, int borderStyle);

void PaintColumnHeaders(View& view, HDC dc, const RECT& paint);
void PaintRowHeaders(View& view, HDC dc, const RECT& paint);
// The width of the row header's number for `row` in the header font.
int RowHeaderTextWidth(const Worksheet& sheet, int row);
void PaintCornerBox(View& view, HDC dc, const RECT& paint);

void PaintSelection(View& view, HDC dc, const SheetSelection& sel);
void InvertRangeRect(View& view, HDC dc, const CellRange& range);
void ExcludeRangeRect(View& view, HDC dc, const CellRange& range);
bool SelectionFrameRect(View& view, RECT& out);
bool PrevSelectionFrameRect(View& view, RECT& out);
RECT FillHandleRect(const View& view);
void DrawSelectionFrame(View& view, HDC dc);
void DrawFillHandle(View& view, HDC dc);
void DrawPointFrame(View& view, HDC dc, const RECT& frame);
void PaintPointRange(View& view, HDC dc, const SheetSelection& sel);

// A cell font on the screen: the workbook font at the sheet's zoom (below
// a zoom of 85 scaled by zoom + 8). The caller deletes it.
HFONT CreateCellFont(const FontRec& font, const Worksheet* sheet);
// The logical font CreateCellFont makes.
LOGFONTW CellFontLogFont(const FontRec& font, const Worksheet* sheet);
