"""Table checks for the stress harnesses: records old or new, and every
table of a set opened by python3-dbfread with its memo file.

The table header: bytes 4..7 the record count, 8..9 the header length,
10..11 the record length (little-endian); the records follow the header.
"""

import glob
import os
import struct


def _layout(data):
    if data is None or len(data) < 32:
        return None
    count, header, width = struct.unpack_from("<IHH", data, 4)
    return count, header, width


def _records(data):
    lay = _layout(data)
    if not lay:
        return []
    count, header, width = lay
    return [data[header + i * width: header + (i + 1) * width] for i in range(count)]


def records_old_or_new(path, old, new):
    """Faults when a record of the table at `path` is neither its old nor its new bytes."""
    name = os.path.basename(path)
    if not os.path.exists(path):
        return ["%s is gone" % name] if old is not None else []
    with open(path, "rb") as f:
        now = f.read()
    lay, lay_old, lay_new = _layout(now), _layout(old), _layout(new)
    if not lay:
        return ["%s has no whole header" % name]
    if lay[1:] not in {lay_old[1:] if lay_old else None, lay_new[1:] if lay_new else None}:
        return ["%s has a header layout of neither version" % name]
    if lay[0] not in {lay_old[0] if lay_old else None, lay_new[0] if lay_new else None}:
        return ["%s holds %d records, neither the old nor the new count" % (name, lay[0])]
    if len(now) < lay[1] + lay[0] * lay[2]:
        return ["%s ends inside its records" % name]
    faults = []
    old_recs, new_recs = _records(old), _records(new)
    for i, rec in enumerate(_records(now)):
        choices = [r[i] for r in (old_recs, new_recs) if i < len(r)]
        if rec not in choices:
            faults.append("%s record %d is neither old nor new" % (name, i + 1))
    return faults


def tables_open(set_dir):
    """Faults when python3-dbfread cannot read a table of the set whole."""
    try:
        import dbfread
    except ImportError:
        return ["python3-dbfread is not installed"]
    faults = []
    for path in sorted(glob.glob(os.path.join(set_dir, "*.dbf"))):
        try:
            for _ in dbfread.DBF(path, char_decode_errors="replace", ignore_missing_memofile=False):
                pass
        except Exception as e:  # any failure to read is the finding
            faults.append("dbfread cannot read %s: %s" % (os.path.basename(path), e))
    return faults
