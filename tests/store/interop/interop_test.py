"""Cross-check of our table files against readers and writers nobody here
wrote: Debian's python3-dbfread reads back every table and memo file the
engine writes, the index walker checks every index, and tables written by
python3-dbf are read with the engine.

    interop_test.py HELPER   (HELPER: the interop_files program)
"""

import datetime
import json
import os
import subprocess
import sys
import tempfile

import dbf
import dbfread

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ntx_walk  # noqa: E402

failures = []
passed = 0


def expect(ok, what):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(what)
        print("FAIL:", what)


def same(kind, want, got):
    if kind == "C":
        return want.rstrip("\0 ") == got
    if kind == "N":
        return (got is None and want == 0) or (got is not None and abs(want - got) < 1e-9)
    if kind == "D":
        return (want is None and got is None) or (got is not None and got.isoformat() == want)
    if kind == "L":
        return bool(want) == bool(got)
    if kind == "M":
        return (want == "" and got is None) or want == got
    return False


def check_with_dbfread(folder, name, records):
    table = dbfread.DBF(os.path.join(folder, name), encoding="latin-1", load=True)
    kinds = {f.name: f.type for f in table.fields}
    live = [r for r in records if not r["deleted"]]
    gone = [r for r in records if r["deleted"]]
    for label, want_list, got_list in (("live", live, table.records), ("deleted", gone, table.deleted)):
        expect(len(want_list) == len(got_list),
               "%s: %d %s records, dbfread finds %d" % (name, len(want_list), label, len(got_list)))
        for i, (want, got) in enumerate(zip(want_list, got_list)):
            for field, value in want["fields"].items():
                expect(same(kinds[field], value, got[field]),
                       "%s %s record %d field %s: engine %r, dbfread %r"
                       % (name, label, i + 1, field, value, got[field]))


def check_ours(helper, folder):
    subprocess.run([helper, "write", folder], check=True)
    expected = json.load(open(os.path.join(folder, "expected.json"), encoding="latin-1"))
    for name, records in expected.items():
        check_with_dbfread(folder, name, records)
    with open(os.path.join(folder, "vrx.dbf"), "rb") as f:
        expect(f.read(1) == b"\x83", "vrx.dbf has memo fields: version 0x83")
    with open(os.path.join(folder, "vrxtitle.dbf"), "rb") as f:
        expect(f.read(1) == b"\x03", "vrxtitle.dbf has none: version 0x03")
    indexes = {"vrx.ntx": "vrx.dbf", "vrxtitle.ntx": "vrxtitle.dbf", "kindqty.ntx": "kinds.dbf",
               "kindwhen.ntx": "kinds.dbf", "kindname.ntx": "kinds.dbf"}
    for ntx, table in indexes.items():
        try:
            n = ntx_walk.check(os.path.join(folder, ntx), os.path.join(folder, table))
            expect(n > 0, "%s indexes records" % ntx)
        except ntx_walk.Damage as e:
            expect(False, "%s: %s" % (ntx, e))


OTHER_ROWS = [
    ("alpha", 1.5, -3, datetime.date(2024, 1, 2), True, "short memo"),
    ("Beta", -12.125, 40, datetime.date(1999, 12, 31), False, "long " + "x" * 1200),
    ("gamma", 0.0, 0, None, True, ""),
]


def check_theirs(helper, folder):
    path = os.path.join(folder, "others.dbf")
    table = dbf.Table(path, "name C(30); qty N(8,3); count N(5,0); when D; ok L; notes M",
                      dbf_type="db3", codepage="cp437")
    table.open(mode=dbf.READ_WRITE)
    for row in OTHER_ROWS:
        table.append(row)
    table.close()
    raw = bytearray(open(path, "rb").read())
    header_len = int.from_bytes(raw[8:10], "little")
    record_len = int.from_bytes(raw[10:12], "little")
    fields = (header_len - 32) // 32
    expect(header_len == 32 + 32 * fields + 1, "python3-dbf ends the descriptors with 0x0D alone")
    # The second record's logical field as another editor writes it: "y".
    ok_offset = header_len + record_len + 1 + 30 + 8 + 5 + 8
    expect(raw[ok_offset:ok_offset + 1] == b"F", "logical field found where expected")
    raw[ok_offset] = ord("y")
    open(path, "wb").write(bytes(raw))
    memo = open(os.path.join(folder, "others.dbt"), "rb").read()
    expect(b"short memo\x1a\x1a" in memo, "python3-dbf ends memos with two 0x1A")

    out = subprocess.run([helper, "dump", folder, "OTHERS"], check=True, capture_output=True)
    records = json.loads(out.stdout.decode("latin-1"))
    expect(len(records) == len(OTHER_ROWS), "engine reads %d records" % len(records))
    for i, (row, rec) in enumerate(zip(OTHER_ROWS, records)):
        got = rec["fields"]
        want_ok = True if i == 1 else row[4]
        checks = [
            ("NAME", got["NAME"] == row[0].ljust(30)),
            ("QTY", abs(got["QTY"] - row[1]) < 1e-9),
            ("COUNT", got["COUNT"] == row[2]),
            ("WHEN", got["WHEN"] == (row[3].isoformat() if row[3] else None)),
            ("OK", got["OK"] is want_ok),
            ("NOTES", got["NOTES"] == row[5]),
        ]
        for field, ok in checks:
            expect(ok, "others.dbf record %d field %s: engine read %r" % (i + 1, field, got[field]))


def main():
    helper = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="qvinterop.") as ours:
        check_ours(helper, ours)
    with tempfile.TemporaryDirectory(prefix="qvinterop.") as theirs:
        check_theirs(helper, theirs)
    print("%d passed, %d failed" % (passed, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
