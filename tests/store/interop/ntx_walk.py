"""Structure walker for index files, written from the file layout alone.

Checks the header (signature 6, item size = key size + 8, max and half as
the key size gives them, root and free list on page boundaries inside the
file), every tree page (n <= max, offset entries inside the slot area, no
page reached twice, every leaf equally deep, pages other than the root at
least half full), key order across the in-order walk, the free-page list,
and that every record of the table is indexed exactly once under the key
its expression gives.
"""

import decimal
import re
import struct
import sys

PAGE = 1024


class Damage(Exception):
    pass


def geometry(key_size):
    e = (PAGE - 4) // (key_size + 10)
    return (e - 1) & ~1, (e - 1) // 2


def read_header(data):
    if len(data) < PAGE or len(data) % PAGE:
        raise Damage("file size %d is not whole pages" % len(data))
    sig, counter, root, free, item, key, dec, mx, half = struct.unpack_from("<HHIIHHHHH", data, 0)
    expr = data[22:22 + 256]
    if sig != 6:
        raise Damage("signature %d" % sig)
    if item != key + 8:
        raise Damage("item size %d for key size %d" % (item, key))
    if (mx, half) != geometry(key):
        raise Damage("max/half %d/%d, want %r" % (mx, half, geometry(key)))
    if b"\0" not in expr:
        raise Damage("expression without NUL")
    for name, off in (("root", root), ("free", free)):
        if off and (off % PAGE or off < PAGE or off + PAGE > len(data)):
            raise Damage("%s offset %d outside the file" % (name, off))
    return dict(counter=counter, root=root, free=free, item=item, key=key, dec=dec,
                max=mx, half=half, expr=expr.split(b"\0")[0].decode("latin-1"))


def read_page(data, h, off):
    if off % PAGE or off < PAGE or off + PAGE > len(data):
        raise Damage("page offset %d outside the file" % off)
    page = data[off:off + PAGE]
    n = struct.unpack_from("<H", page, 0)[0]
    if n > h["max"]:
        raise Damage("page %d holds %d keys, max %d" % (off, n, h["max"]))
    lowest = 2 * h["max"] + 4
    items = []
    for i in range(n + 1):
        slot = struct.unpack_from("<H", page, 2 + 2 * i)[0]
        if slot < lowest or slot + h["item"] > PAGE:
            raise Damage("page %d entry %d addresses %d" % (off, i, slot))
        child, recno = struct.unpack_from("<II", page, slot)
        key = page[slot + 8:slot + 8 + h["key"]]
        items.append((child, recno, key))
    return items


def walk(data):
    """The header and the entries (key, recno) of the tree in order."""
    h = read_header(data)
    seen = set()
    leaf_depths = set()
    out = []

    def visit(off, depth, is_root):
        if off in seen:
            raise Damage("page %d reached twice" % off)
        seen.add(off)
        items = read_page(data, h, off)
        n = len(items) - 1
        if not is_root and n < h["half"]:
            raise Damage("page %d holds %d keys, half is %d" % (off, n, h["half"]))
        leaf = items[0][0] == 0
        if any((c == 0) != leaf for c, _, _ in items):
            raise Damage("page %d mixes leaf and inner references" % off)
        if leaf:
            leaf_depths.add(depth)
        for i, (child, recno, key) in enumerate(items):
            if not leaf:
                visit(child, depth + 1, False)
            if i < n:
                if recno == 0:
                    raise Damage("record number 0 in page %d" % off)
                out.append((key, recno))

    visit(h["root"], 0, True)
    if len(leaf_depths) > 1:
        raise Damage("leaves at depths %r" % sorted(leaf_depths))
    for a, b in zip(out, out[1:]):
        if a[0] > b[0]:
            raise Damage("keys out of order: %r before %r" % (a[0], b[0]))
    free, free_seen = h["free"], set()
    while free:
        if free in seen or free in free_seen:
            raise Damage("free page %d is in the tree or loops" % free)
        free_seen.add(free)
        free = read_page(data, h, free)[0][0]
    return h, out


# Key expressions: fields, str(), upper(), dtos(), trim(), "+".

def number_text(value, width, decimals):
    q = decimal.Decimal(1).scaleb(-decimals)
    d = decimal.Decimal(repr(float(value))).quantize(q, rounding=decimal.ROUND_HALF_UP)
    text = "%.*f" % (decimals, d) if decimals else str(int(d))
    if text in ("-0", "-0.0") or (text.startswith("-") and float(d) == 0):
        text = text[1:]
    return "*" * width if len(text) > width else text.rjust(width)


def numeric_key(value, size, decimals):
    text = number_text(value, size, decimals)
    if "-" in text:
        return "".join(chr(92 - ord(c)) if c.isdigit() or c == "." else "," for c in text)
    return text.replace(" ", "0")


class Evaluator:
    def __init__(self, fields):
        self.fields = fields  # name -> (type, width, decimals, raw bytes)

    def evaluate(self, text):
        self.tokens = re.findall(r"[A-Za-z_][A-Za-z0-9_]*|\d+\.?\d*|'[^']*'|\"[^\"]*\"|->|\S", text)
        self.at = 0
        value = self.expr()
        if self.at != len(self.tokens):
            raise ValueError("unexpected " + self.tokens[self.at])
        return value

    def take(self, t=None):
        tok = self.tokens[self.at]
        if t is not None and tok != t:
            raise ValueError("expected " + t)
        self.at += 1
        return tok

    def peek(self):
        return self.tokens[self.at] if self.at < len(self.tokens) else None

    def expr(self):
        v = self.term()
        while self.peek() == "+":
            self.take()
            w = self.term()
            v = (v[0], v[1] + w[1], max(v[2], w[2]), 0) if v[0] == "N" else ("C", v[1] + w[1])
        return v

    def term(self):
        tok = self.take()
        if tok == "(":
            v = self.expr()
            self.take(")")
            return v
        if tok[0] in "'\"":
            return ("C", tok[1:-1])
        if tok[0].isdigit():
            return ("N", float(tok), 10, 0)
        name = tok.upper()
        if self.peek() == "(":
            self.take()
            args = [self.expr()]
            while self.peek() == ",":
                self.take()
                args.append(self.expr())
            self.take(")")
            return self.call(name, args)
        if self.peek() == "->":
            self.take()
            name = self.take().upper()
        ftype, width, dec, raw = self.fields[name]
        if ftype == "C":
            return ("C", raw.decode("latin-1"))
        if ftype == "N":
            s = raw.strip()
            return ("N", float(s) if s else 0.0, width, dec)
        if ftype == "D":
            return ("D", raw.decode("latin-1"))
        raise ValueError("field type " + ftype)

    def call(self, name, args):
        if name == "STR":
            width = int(args[1][1]) if len(args) > 1 else args[0][2]
            dec = int(args[2][1]) if len(args) > 2 else (0 if len(args) > 1 else args[0][3])
            return ("C", number_text(args[0][1], width, dec))
        if name == "UPPER":
            return ("C", "".join(c.upper() if "a" <= c <= "z" else c for c in args[0][1]))
        if name == "DTOS":
            return ("C", args[0][1])
        if name in ("TRIM", "RTRIM"):
            return ("C", args[0][1].rstrip(" "))
        raise ValueError("function " + name)


def key_of(value, h):
    if value[0] == "N":
        return numeric_key(value[1], h["key"], h["dec"]).encode("latin-1")
    text = value[1].encode("latin-1")[:h["key"]]
    return text + b" " * (h["key"] - len(text))


def dbf_records(path):
    """(fields, records) of a table: its own small reader of the layout."""
    data = open(path, "rb").read()
    count, header_len, record_len = struct.unpack_from("<IHH", data, 4)
    fields, pos, off = [], 32, 1
    while pos + 32 <= header_len and data[pos] != 0x0D:
        d = data[pos:pos + 32]
        name = d[:11].split(b"\0")[0].decode("latin-1")
        ftype = chr(d[11])
        width = d[16] | (d[17] << 8) if ftype == "C" else d[16]
        dec = d[17] if ftype == "N" else 0
        fields.append((name, ftype, width, dec, off))
        off += width
        pos += 32
    records = []
    for r in range(count):
        rec = data[header_len + r * record_len:header_len + (r + 1) * record_len]
        records.append({name: (t, w, dec, rec[o:o + w]) for name, t, w, dec, o in fields})
    return records


def check(ntx_path, dbf_path):
    data = open(ntx_path, "rb").read()
    h, entries = walk(data)
    records = dbf_records(dbf_path)
    recnos = sorted(r for _, r in entries)
    if recnos != list(range(1, len(records) + 1)):
        raise Damage("records indexed %d times for %d records" % (len(recnos), len(records)))
    for key, recno in entries:
        want = key_of(Evaluator(records[recno - 1]).evaluate(h["expr"]), h)
        if key != want:
            raise Damage("record %d has key %r, its expression gives %r" % (recno, key, want))
    return len(entries)


if __name__ == "__main__":
    try:
        print("%s: %d entries" % (sys.argv[1], check(sys.argv[1], sys.argv[2])))
    except Damage as e:
        print("%s: %s" % (sys.argv[1], e))
        sys.exit(1)
