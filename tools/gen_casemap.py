#!/usr/bin/env python3
"""Writes platform/base/casemap_table.inc: simple BMP case mappings from Python's Unicode data."""
import pathlib

def pairs(fn):
    out = []
    for c in range(0x10000):
        if 0xD800 <= c <= 0xDFFF:
            continue
        m = fn(chr(c))
        if len(m) == 1 and m != chr(c):
            out.append((c, ord(m)))
    return out

def emit(name, ps):
    rows = [", ".join(f"{{0x{a:04X},0x{b:04X}}}" for a, b in ps[i:i + 6]) for i in range(0, len(ps), 6)]
    return f"const CasePair {name}[] = {{\n" + "".join(f"    {r},\n" for r in rows) + "};\n"

text = ("// Generated from the Unicode case mappings of the Basic Multilingual Plane\n"
        "// (simple one-to-one mappings only). Regenerate with tools/gen_casemap.py.\n"
        "#pragma once\n#include <cstdint>\n\nnamespace base_detail {\n"
        "struct CasePair { char16_t from, to; };\n"
        + emit("kToLower", pairs(str.lower)) + emit("kToUpper", pairs(str.upper))
        + "}  // namespace base_detail\n")
root = pathlib.Path(__file__).resolve().parent.parent
(root / "platform/base/casemap_table.inc").write_text(text)
