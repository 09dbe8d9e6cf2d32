#!/usr/bin/env python3
"""Writes a form whose /Pages tree is a chain LEVELS deep (default 22000) to
standard output: the seed fuzz/corpus/form_filler/deep_page_tree.

qpdf walks a page tree by recursion, and a chain some 20,000 levels deep
overflows the stack. Written plainly such a file is over a megabyte; here the
objects are packed into object streams, and they and the cross-reference
stream are compressed with a PNG "up" predictor over rows of fixed width, so
that the counting numbers compress to a few kilobytes. The objects go into
object streams of 1,000 each: qpdf parses a whole object stream to take one
object from it, so a filler that stops at the 65th level parses only the
first stream, and the seed stays quick to refuse.
"""
import sys
import zlib


def png_up(rows, width):
    out, previous = bytearray(), bytes(width)
    for row in rows:
        assert len(row) == width, row
        out += b"\x02" + bytes((a - b) & 0xFF for a, b in zip(row, previous))
        previous = row
    return zlib.compress(bytes(out), 9)


def main():
    levels = int(sys.argv[1]) if len(sys.argv) > 1 else 22000
    width = 24
    page = levels + 2  # 1 is the catalog, 2 .. levels + 1 the nodes
    numbers = list(range(2, page + 1))

    def body(number):
        return b"<</Kids[%05d 0 R]>>" % (number + 1) if number < page else b"<</Type/Page>>"

    chunk = 1000
    groups = [numbers[i:i + chunk] for i in range(0, len(numbers), chunk)]
    first_stream = page + 1
    out = bytearray(b"%PDF-1.7\n")
    offsets = {1: len(out)}
    out += b"1 0 obj\n<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[]>>>>\nendobj\n"
    where = {}
    for g, group in enumerate(groups):
        objstm = first_stream + g
        head = [(b"%05d %07d" % (n, i * width)).ljust(width - 1) + b"\n" for i, n in enumerate(group)]
        bodies = [body(n).ljust(width - 1) + b"\n" for n in group]
        stream = png_up(head + bodies, width)
        for i, n in enumerate(group):
            where[n] = (objstm, i)
        offsets[objstm] = len(out)
        out += (b"%d 0 obj\n<</Type/ObjStm/N %d/First %d/Length %d/Filter/FlateDecode"
                b"/DecodeParms<</Predictor 12/Columns %d>>>>stream\n"
                % (objstm, len(group), len(head) * width, len(stream), width)) + stream + b"\nendstream\nendobj\n"
    objstm = first_stream + len(groups) - 1
    xref = objstm + 1
    offsets[xref] = len(out)
    rows = []
    for number in range(xref + 1):
        if number == 0:
            rows.append(b"\x00" + bytes(4) + b"\xff\xff")
        elif number in offsets:
            rows.append(b"\x01" + offsets[number].to_bytes(4, "big") + bytes(2))
        else:
            stream_number, index = where[number]
            rows.append(b"\x02" + stream_number.to_bytes(4, "big") + index.to_bytes(2, "big"))
    table = png_up(rows, 7)
    out += (b"%d 0 obj\n<</Type/XRef/Size %d/W[1 4 2]/Root 1 0 R/Length %d/Filter/FlateDecode"
            b"/DecodeParms<</Predictor 12/Columns 7>>>>stream\n" % (xref, xref + 1, len(table))) + table
    out += b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % offsets[xref]
    sys.stdout.buffer.write(out)


if __name__ == "__main__":
    main()
