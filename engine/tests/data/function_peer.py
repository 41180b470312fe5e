#!/usr/bin/env python3
"""Writes function_peer.tsv: worksheet formulas with the values a free desktop
spreadsheet (Gnumeric's ssconvert) computes for them.

Run by hand on a machine with ssconvert (the gnumeric package); CI only reads
the committed TSV. The formulas use ordinary inputs and leave out the places
where this spreadsheet deliberately differs (Proper after punctuation,
Substitute without an instance, case-sensitive Countif, text criteria that
only begin a cell, numbers against dates in lookups, N and T of references,
no interest in the first period paid at its start) and where the peer does
something else (Dget over several matching records gives the first).

TSV lines:
  data<TAB>CELL<TAB>TEXT            a cell typed before the formulas
  check<TAB>CELL<TAB>FORMULA<TAB>VALUE   the peer's value, raw
"""
import csv
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# A database in A1:C7, cash flows in E1:E6, a sorted key column with values
# in G1:H6, a row of keys in A10:F11, texts in A13:C13.
DATA = [
    ("A1", "Name"), ("B1", "Age"), ("C1", "Score"),
    ("A2", "ann"), ("B2", "30"), ("C2", "5"),
    ("A3", "bob"), ("B3", "40"), ("C3", "7"),
    ("A4", "cy"), ("B4", "30"), ("C4", "9"),
    ("A5", "dee"), ("B5", "25"), ("C5", "11"),
    ("A6", "eve"), ("B6", "50"), ("C6", "13"),
    ("A7", "fay"), ("B7", "40"), ("C7", "2.5"),
    ("E1", "-1000"), ("E2", "200"), ("E3", "300"), ("E4", "400"), ("E5", "500"), ("E6", "150"),
    ("G1", "10"), ("G2", "20"), ("G3", "30"), ("G4", "40"), ("G5", "50"), ("G6", "60"),
    ("H1", "ten"), ("H2", "twenty"), ("H3", "thirty"), ("H4", "forty"), ("H5", "fifty"), ("H6", "sixty"),
    ("A10", "1"), ("B10", "3"), ("C10", "5"), ("D10", "7"), ("E10", "9"), ("F10", "11"),
    ("A11", "one"), ("B11", "three"), ("C11", "five"), ("D11", "seven"), ("E11", "nine"), ("F11", "eleven"),
    ("A13", "Hello"), ("B13", "world"), ("C13", "42"),
    # Criteria tables.
    ("A15", "Age"), ("B15", "Score"), ("A16", "30"), ("B16", ">6"), ("A17", "40"),
    ("D15", "Name"), ("D16", "bob"),
    ("E15", "Score"), ("E16", ">=9"),
]

FORMULAS = []


def add(*formulas):
    FORMULAS.extend(formulas)


# Financial.
for rate in ("0", "0.05", "0.1", "0.0075"):
    for n in ("3", "12", "360"):
        add(f"=PMT({rate},{n},1000)", f"=PMT({rate},{n},1000,100,1)", f"=FV({rate},{n},-50)",
            f"=FV({rate},{n},-50,-100,1)", f"=PV({rate},{n},-50)", f"=PV({rate},{n},-50,200,1)")
for rate in ("0.05", "0.1", "0.0075"):
    add(f"=NPER({rate},-150,1000)", f"=NPER({rate},-150,1000,50,1)")
    for per in ("1", "2", "7"):
        add(f"=IPMT({rate},{per},12,1000)", f"=PPMT({rate},{per},12,1000)",
            f"=IPMT({rate},{per},12,-500,100)")
        # Paid at the start, the first period carries no interest here.
        if per != "1":
            add(f"=IPMT({rate},{per},12,1000,0,1)", f"=PPMT({rate},{per},12,1000,0,1)",
                f"=PPMT({rate},{per},12,-500,100,1)")
add("=NPER(0,-100,1000)", "=RATE(12,-100,1000)", "=RATE(36,-30,1000)", "=RATE(10,-200,1000,0,1)",
    "=RATE(5,-300,1000,100,0,0.2)", "=RATE(360,-6,1000,0,0,0.01)")
add("=NPV(0.1,E1:E6)", "=NPV(0.05,100,200,300)", "=NPV(0.08,-1000,E2:E5,700)", "=NPV(0,1,2,3)",
    "=IRR(E1:E6)", "=IRR(E1:E5,0.2)", "=IRR(E1:E4)")
for args in ("10000,1000,5,1", "10000,1000,5,5", "2500,0,8,3", "30000,7500,10,4"):
    add(f"=SYD({args})")
for args in ("10000,1000,5", "2500,0,8", "30000,7500,10"):
    add(f"=SLN({args})")
for args in ("2400,300,10,1", "2400,300,10,2", "2400,300,10,7", "2400,300,10,10", "10000,1000,5,3,1.5",
             "5000,500,4,4,3", "1000,0,10,3"):
    add(f"=DDB({args})")

# Text.
add('=LEN("hello")', '=LEN("")', '=LEN(A13&B13)',
    '=LEFT("hello",2)', '=LEFT("hello")', '=LEFT("hi",5)', '=RIGHT("hello",3)', '=RIGHT("hello")',
    '=MID("hello world",7,5)', '=MID("hello",2,100)', '=MID("hello",9,2)',
    '=REPLACE("hello",2,3,"ipp")', '=REPLACE("abc",10,1,"X")', '=REPLACE("abcdef",1,0,"-")',
    '=SUBSTITUTE("a-b-c","-","+",2)', '=SUBSTITUTE("banana","an","AN",1)', '=SUBSTITUTE("banana","an","AN",2)',
    '=SUBSTITUTE("banana","x","y",1)', '=SUBSTITUTE("one","one","two")',
    '=REPT("ab",3)', '=REPT("x",0)', '=LEN(REPT("xyz",100))',
    '=FIND("l","hello")', '=FIND("l","hello",4)', '=FIND("lo","hello")', '=FIND("","hello",3)',
    '=EXACT("abc","abc")', '=EXACT("abc","abC")', '=EXACT(A13,"Hello")',
    '=LOWER("HeLLo World")', '=UPPER("HeLLo World")', '=PROPER("hello wide world")', '=PROPER("ALL CAPS HERE")',
    '=CODE("A")', '=CODE("zebra")', '=CHAR(65)', '=CHAR(97)', '=CHAR(126)',
    '=VALUE("12.5")', '=VALUE("-3")', '=VALUE(C13)', '=T("text")', '=T(5)', '=N(5)', '=N(TRUE)', '=N("x")',
    '=UPPER(A13)&LOWER(B13)', '=LEFT(B13,3)&RIGHT(A13,2)')

# Information.
add("=ISBLANK(Z99)", "=ISBLANK(A13)", "=ISERROR(1/0)", "=ISERROR(5)", "=ISERR(1/0)", "=ISERR(NA())",
    "=ISNA(NA())", "=ISNA(1/0)", "=ISLOGICAL(TRUE)", "=ISLOGICAL(1)", "=ISNUMBER(5)", "=ISNUMBER(A13)",
    "=ISNUMBER(C13)", "=ISTEXT(A13)", "=ISTEXT(5)", "=ISNONTEXT(5)", "=ISNONTEXT(A13)", "=ISREF(A1)",
    "=ISREF(5)", "=ISERROR(NA())")

# Date and time.
for y, m, d in ((2000, 1, 1), (1999, 12, 31), (2024, 2, 29), (2001, 0, 1), (2001, 13, 1), (2010, 6, 35),
                (1950, 7, 4), (2099, 12, 31)):
    add(f"=DATE({y},{m},{d})")
for h, mi, s in ((6, 0, 0), (12, 30, 15), (23, 59, 59), (25, 0, 0), (0, 90, 0), (0, 0, 3661)):
    add(f"=TIME({h},{mi},{s})")
for serial in ("36526", "36526.75", "40000.123456", "45678.5", "18000.999", "2958465.25"):
    add(f"=DAY({serial})", f"=MONTH({serial})", f"=YEAR({serial})", f"=HOUR({serial})", f"=MINUTE({serial})",
        f"=SECOND({serial})")
for serial in ("36526", "36527", "36528", "36529", "36530", "36531", "36532"):
    add(f"=WEEKDAY({serial})", f"=WEEKDAY({serial},2)", f"=WEEKDAY({serial},3)")
add("=YEAR(DATE(2005,3,15))+MONTH(DATE(2005,3,15))", "=DATE(2000,1,1)+TIME(12,0,0)")

# Lookup.
add("=VLOOKUP(30,G1:H6,2)", "=VLOOKUP(35,G1:H6,2)", "=VLOOKUP(60,G1:H6,2,FALSE)", "=VLOOKUP(99,G1:H6,2)",
    "=VLOOKUP(5,G1:H6,2)", "=VLOOKUP(25,G1:H6,2,FALSE)", "=VLOOKUP(20,G1:H6,1)", "=VLOOKUP(40,G1:H6,3)",
    "=VLOOKUP(10,G1:H6,0)", '=VLOOKUP("cy",A2:C7,3,FALSE)', '=VLOOKUP("eve",A2:C7,2,FALSE)',
    "=HLOOKUP(5,A10:F11,2)", "=HLOOKUP(6,A10:F11,2)", "=HLOOKUP(11,A10:F11,2,FALSE)", "=HLOOKUP(0,A10:F11,2)",
    "=HLOOKUP(7,A10:F11,1)",
    "=MATCH(30,G1:G6)", "=MATCH(35,G1:G6)", "=MATCH(99,G1:G6)", "=MATCH(5,G1:G6)", "=MATCH(50,G1:G6,0)",
    "=MATCH(55,G1:G6,0)", "=MATCH(7,A10:F10)", '=MATCH("dee",A2:A7,0)',
    "=INDEX(A1:C7,3,2)", "=INDEX(G1:H6,6,2)", "=INDEX(A1:C7,8,1)", "=INDEX(A10:F11,2,4)",
    "=ROWS(A1:C7)", "=COLUMNS(A1:C7)", "=ROWS(G1:G6)", "=ROW(C5)", "=COLUMN(C5)", "=ROW(B2:D4)", "=COLUMN(D2:F9)")

# Database and conditional.
for fn in ("DSUM", "DCOUNT", "DAVERAGE", "DMIN", "DMAX", "DCOUNTA", "DPRODUCT", "DSTDEV", "DVAR", "DSTDEVP",
           "DVARP"):
    add(f'=%s(A1:C7,"Score",A15:B17)' % fn, f"={fn}(A1:C7,3,E15:E16)", f'={fn}(A1:C7,"Age",E15:E16)')
# DGET with one matching record (the peer answers several with the first).
add('=DGET(A1:C7,"Score",D15:D16)', '=DGET(A1:C7,2,D15:D16)', '=DGET(A1:C7,"Name",D15:D16)')
add('=SUMIF(B2:B7,">30")', '=SUMIF(B2:B7,">30",C2:C7)', '=SUMIF(B2:B7,30,C2:C7)', '=SUMIF(B2:B7,"<=30",C2:C7)',
    '=SUMIF(B2:B7,"<>40",C2:C7)', '=SUMIF(A2:A7,"bob",C2:C7)', '=SUMIF(C2:C7,">=7")',
    '=COUNTIF(B2:B7,">30")', '=COUNTIF(B2:B7,30)', '=COUNTIF(B2:B7,"<40")', '=COUNTIF(A2:A7,"eve")',
    '=COUNTIF(C2:C7,"<>5")', '=COUNTIF(G1:G6,">=20")', '=COUNTIF(E1:E6,"<0")')

# The mended rounding and combinatorics, with ordinary inputs.
add("=ROUND(2.5,0)", "=ROUND(1234.5678,2)", "=ROUND(1234.5678,-2)", "=ROUNDUP(2.1,0)", "=ROUNDDOWN(2.9,0)",
    "=ROUNDUP(3.14159,3)", "=ROUNDDOWN(-3.14159,3)", "=TRUNC(8.9)", "=TRUNC(-8.97,1)", "=COMBIN(200,2)",
    "=COMBIN(170,2)", "=COMBIN(10,3)", "=COMBIN(50,25)", "=PERMUT(10,3)", "=PERMUT(100,4)", "=MOD(1e15,7)",
    "=MOD(10,3)", "=MOD(-7,3)", "=FLOOR(4.35,0.05)", "=CEILING(4.35,0.05)", "=FLOOR(7,2)", "=CEILING(7.1,0.1)",
    "=AVERAGE(1,2,3,4)", "=AVERAGE(E1:E6)")


def quote(field):
    return '"' + field.replace('"', '""') + '"'


def main():
    formula_column = 9  # J
    rows = max(len(FORMULAS), 20)
    grid = [[""] * (formula_column + 1) for _ in range(rows)]
    for cell, text in DATA:
        col = ord(cell[0]) - ord("A")
        row = int(cell[1:]) - 1
        grid[row][col] = text
    for i, formula in enumerate(FORMULAS):
        grid[i][formula_column] = formula
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "in.csv")
        result = os.path.join(tmp, "out.txt")
        with open(source, "w", encoding="utf-8") as f:
            for line in grid:
                f.write(",".join(quote(x) for x in line) + "\n")
        subprocess.run(["ssconvert", "--recalc", "-O", "format=raw", source, result], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(result, encoding="utf-8", newline="") as f:
            values = list(csv.reader(f))
    out = os.path.join(HERE, "function_peer.tsv")
    with open(out, "w", encoding="utf-8") as f:
        f.write("# Generated by function_peer.py from Gnumeric's ssconvert; do not edit by hand.\n")
        for cell, text in DATA:
            f.write(f"data\t{cell}\t{text}\n")
        for i, formula in enumerate(FORMULAS):
            f.write(f"check\tJ{i + 1}\t{formula}\t{values[i][formula_column]}\n")
    print(f"{len(FORMULAS)} formulas written to {out}", file=sys.stderr)


if __name__ == "__main__":
    main()
