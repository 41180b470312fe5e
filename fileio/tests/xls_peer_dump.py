# Prints what Debian's python3-olefile and python3-xlrd read from an .xls
# file we wrote, one fact a line, for the peer test to compare:
#   streams<TAB>LISTDIR          (olefile, with defects refused)
#   container<TAB>VERSION<TAB>SECTOR SIZE<TAB>1 when a small stream is in the mini stream
#   sheet<TAB>INDEX<TAB>NAME
#   cell<TAB>SHEET<TAB>ROW<TAB>COL<TAB>KIND<TAB>VALUE<TAB>FORMAT
#   column<TAB>SHEET<TAB>COL<TAB>WIDTH<TAB>HIDDEN
#   row<TAB>SHEET<TAB>ROW<TAB>HEIGHT<TAB>HIDDEN
# Exit status 3 when either reader refuses the file.
import os
import sys

import olefile
import xlrd

KINDS = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_DATE: "date",
         xlrd.XL_CELL_BOOLEAN: "bool", xlrd.XL_CELL_ERROR: "error", xlrd.XL_CELL_BLANK: "blank"}


def main(path):
    out = []
    try:
        ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
        out.append("streams\t%r" % ole.listdir())
        entry = ole.direntries[ole._find("Book")]
        out.append("container\t%d\t%d\t%d" % (ole.dll_version, ole.sector_size,
                                                entry.is_minifat == (entry.size < ole.minisectorcutoff)))
        ole.close()
        quiet = open(os.devnull, "w")
        book = xlrd.open_workbook(path, formatting_info=True, logfile=quiet)
    except Exception as e:
        print("refused\t%s\t%s" % (type(e).__name__, e))
        return 3
    out.append("biff\t%d" % book.biff_version)
    for index, sheet in enumerate(book.sheets()):
        out.append("sheet\t%d\t%s" % (index, sheet.name))
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                kind = KINDS.get(cell.ctype)
                if kind is None or kind == "blank":
                    continue
                if kind in ("number", "date"):
                    value = "%.15g" % cell.value
                elif kind in ("bool", "error"):
                    value = "%d" % cell.value
                else:
                    value = cell.value
                xf = book.xf_list[cell.xf_index]
                fmt = book.format_map[xf.format_key].format_str if xf.format_key in book.format_map else "?"
                out.append("cell\t%d\t%d\t%d\t%s\t%s\t%s" % (index, r, c, kind, value, fmt))
        for c, info in sorted(sheet.colinfo_map.items()):
            out.append("column\t%d\t%d\t%d\t%d" % (index, c, info.width, info.hidden))
        for r, info in sorted(sheet.rowinfo_map.items()):
            out.append("row\t%d\t%d\t%d\t%d" % (index, r, info.height, info.hidden))
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
