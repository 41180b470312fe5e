#!/usr/bin/env python3
"""Prints the page count of a PDF, then the text of each page (one line each);
with --paint, what each page paints instead: its fill and stroke colours
("fill:rrggbb", "stroke:rrggbb") and "image" for pictures, sorted.

Small on purpose: enough for the PDFs our printer writes (Flate streams,
fonts with ToUnicode maps, text shown with Tj and TJ)."""
import re
import sys
import zlib


def literal(s):
    """The bytes of a PDF literal string's body."""
    out = bytearray()
    i = 0
    escapes = {"n": 10, "r": 13, "t": 9, "b": 8, "f": 12}
    while i < len(s):
        c = s[i]
        if c == "\\" and i + 1 < len(s):
            n = s[i + 1]
            if n in escapes:
                out.append(escapes[n])
                i += 2
            elif n.isdigit():
                j = i + 1
                while j < len(s) and j < i + 4 and s[j].isdigit():
                    j += 1
                out.append(int(s[i + 1:j], 8) & 0xFF)
                i = j
            else:
                out.append(ord(n) & 0xFF)
                i += 2
        else:
            out.append(ord(c) & 0xFF)
            i += 1
    return bytes(out)


def painted(content):
    marks = set()
    for m in re.finditer(r"([\d.]+) ([\d.]+) ([\d.]+) (rg|RG)\b", content):
        rgb = "".join("%02x" % round(float(v) * 255) for v in m.group(1, 2, 3))
        marks.add(("fill:" if m.group(4) == "rg" else "stroke:") + rgb)
    if re.search(r"/[\w.+-]+ Do\b", content):
        marks.add("image")
    return " ".join(sorted(marks))


def main(path, paint=False):
    data = open(path, "rb").read()
    if not data.startswith(b"%PDF-"):
        print("not a pdf")
        return 1
    objects = {}
    for m in re.finditer(rb"(\d+) 0 obj(.*?)endobj", data, re.S):
        objects[int(m.group(1))] = m.group(2)

    def stream(body):
        m = re.search(rb"stream\r?\n(.*?)\r?\nendstream", body, re.S)
        if not m:
            return b""
        raw = m.group(1)
        if b"/FlateDecode" in body:
            try:
                return zlib.decompress(raw)
            except zlib.error:
                return zlib.decompressobj().decompress(raw)
        return raw

    def cmap(num):
        text = stream(objects.get(num, b"")).decode("latin-1")
        width = 1
        m = re.search(r"begincodespacerange\s*<([0-9a-fA-F]+)>", text)
        if m:
            width = len(m.group(1)) // 2
        table = {}
        for block in re.findall(r"beginbfchar(.*?)endbfchar", text, re.S):
            for src, dst in re.findall(r"<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>", block):
                table[int(src, 16)] = bytes.fromhex(dst).decode("utf-16-be", "replace")
        for block in re.findall(r"beginbfrange(.*?)endbfrange", text, re.S):
            for a, b, dst in re.findall(r"<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>", block):
                base = int(dst, 16)
                for i, code in enumerate(range(int(a, 16), int(b, 16) + 1)):
                    table[code] = chr(base + i)
        return width, table

    fonts = {}  # resource name -> (width, table)
    for body in objects.values():
        for name, num in re.findall(rb"/([\w.+-]+)\s+(\d+) 0 R", body):
            font = objects.get(int(num), b"")
            if b"/Type /Font" in font:
                m = re.search(rb"/ToUnicode (\d+) 0 R", font)
                if m:
                    fonts[name.decode()] = cmap(int(m.group(1)))

    pages = [n for n, b in objects.items() if re.search(rb"/Type\s*/Page\b(?!s)", b)]
    print(len(pages))
    for n in sorted(pages):
        m = re.search(rb"/Contents (\d+) 0 R", objects[n])
        content = stream(objects.get(int(m.group(1)), b"")).decode("latin-1") if m else ""
        if paint:
            print(painted(content))
            continue
        width, table = 1, {}
        out = []
        for tok in re.finditer(r"/([\w.+-]+)\s+[\d.]+\s+Tf|\[((?:\\.|[^\]])*)\]\s*TJ|(\((?:\\.|[^\\)])*\)|<[0-9a-fA-F]*>)\s*Tj",
                               content, re.S):
            if tok.group(1):
                width, table = fonts.get(tok.group(1), (1, {}))
                continue
            body = tok.group(2) if tok.group(2) is not None else tok.group(3)
            for item in re.findall(r"\((?:\\.|[^\\)])*\)|<[0-9a-fA-F]*>", body, re.S):
                raw = bytes.fromhex(item[1:-1]) if item[0] == "<" else literal(item[1:-1])
                for i in range(0, len(raw), width):
                    code = int.from_bytes(raw[i:i + width], "big")
                    out.append(table.get(code, chr(code) if width == 1 else ""))
        print("".join(out))
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--paint":
        sys.exit(main(sys.argv[2], paint=True))
    sys.exit(main(sys.argv[1]))
