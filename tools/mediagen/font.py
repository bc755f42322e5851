"""Unwraps a WOFF 1.0 font into the plain OpenType (sfnt) file it was made from.

WOFF is only a container: each table is stored zlib-compressed (or as-is when that is not
smaller) next to its original length and checksum. Decompressing every table and laying the
tables out again in an sfnt with the same table directory gives back the original font, glyph
for glyph, which SDL_ttf / FreeType read directly whatever the file name says.
"""
import struct
import zlib


def _sfnt_search_params(num_tables):
    # Binary-search hints of the sfnt offset table: largest power of two <= numTables.
    entry_selector = 0
    while (1 << (entry_selector + 1)) <= num_tables:
        entry_selector += 1
    search_range = (1 << entry_selector) * 16
    return search_range, entry_selector, num_tables * 16 - search_range


def woff_to_sfnt(data: bytes) -> bytes:
    if len(data) < 44 or data[:4] != b"wOFF":
        raise ValueError("not a WOFF 1.0 file")
    (_sig, flavor, length, num_tables, _reserved, _total_sfnt, _maj, _min,
     _meta_off, _meta_len, _meta_orig, _priv_off, _priv_len) = struct.unpack(">4sIIHHIHHIIIII", data[:44])
    if length != len(data):
        raise ValueError("WOFF length field does not match the file size")
    tables = []
    for i in range(num_tables):
        tag, off, comp_len, orig_len, checksum = struct.unpack(">4sIIII", data[44 + 20 * i: 64 + 20 * i])
        if off + comp_len > len(data):
            raise ValueError("WOFF table %r lies outside the file" % tag)
        raw = data[off: off + comp_len]
        table = zlib.decompress(raw) if comp_len < orig_len else raw
        if len(table) != orig_len:
            raise ValueError("WOFF table %r has the wrong length once decompressed" % tag)
        tables.append((tag, checksum, table))
    tables.sort(key=lambda t: t[0])  # sfnt table records are sorted by tag

    search_range, entry_selector, range_shift = _sfnt_search_params(num_tables)
    header = struct.pack(">IHHHH", flavor, num_tables, search_range, entry_selector, range_shift)
    offset = 12 + 16 * num_tables
    records, body = [], []
    for tag, checksum, table in tables:
        records.append(struct.pack(">4sIII", tag, checksum, offset, len(table)))
        padded = table + b"\0" * ((4 - len(table) % 4) % 4)  # tables start on 4-byte boundaries
        body.append(padded)
        offset += len(padded)
    return header + b"".join(records) + b"".join(body)
