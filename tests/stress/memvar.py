"""The memory-variable file (settings.dat, the state files) for the stress
harnesses: write one, and check that one reads whole.

Records of a 32-byte header (name ended by NUL in bytes 0..10, the type
letter with its high bit in byte 11, size or width in 16, decimals in 17)
and the value; one byte 0x1A ends the file.
"""

import struct


def encode(values):
    """File bytes for {NAME: number, text or bool}, names in ascending order."""
    out = bytearray()
    for name in sorted(values):
        v = values[name]
        head = bytearray(32)
        head[0:len(name)] = name.upper().encode()
        if isinstance(v, bool):
            head[11], head[16], body = 0xCC, 1, bytes([1 if v else 0])
        elif isinstance(v, (int, float)):
            head[11], head[16], head[17], body = 0xCE, 10, 4, struct.pack("<d", float(v))
        else:
            data = v.encode("latin-1") + b"\0"
            head[11], head[16], head[17], body = 0xC3, len(data) & 0xFF, len(data) >> 8, data
        out += head + body
    return bytes(out + b"\x1a")


def whole(data):
    """None when `data` reads as a whole memory-variable file, else why not."""
    pos = 0
    while pos + 32 <= len(data):
        head = data[pos:pos + 32]
        kind = head[11] & 0x7F
        size = {ord("N"): 8, ord("D"): 8, ord("L"): 1}.get(kind)
        if kind == ord("C"):
            size = head[16] | head[17] << 8
        if size is None:
            return "record at %d has type 0x%02x" % (pos, head[11])
        pos += 32 + size
        if pos > len(data):
            return "record at %d is cut short" % (pos - size - 32)
    if data[pos:] != b"\x1a":
        return "the file does not end with its end byte"
    return None


def records(data):
    """{name: value bytes} of a memory-variable file, as far as it reads."""
    out, pos = {}, 0
    while pos + 32 <= len(data):
        head = data[pos:pos + 32]
        kind = head[11] & 0x7F
        size = {ord("N"): 8, ord("D"): 8, ord("L"): 1}.get(kind)
        if kind == ord("C"):
            size = head[16] | head[17] << 8
        if size is None:
            break
        out[head[:11].split(b"\0")[0].decode("latin-1")] = data[pos + 32:pos + 32 + size]
        pos += 32 + size
    return out
