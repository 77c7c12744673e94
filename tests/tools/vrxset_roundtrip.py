"""vrxset as a user runs it: its help, round trips read back by an
independent reader (Debian's python3-dbfread), a set that python3-dbf
wrote, the pdmenu sample, faults planted in copies of the demo, and damaged
copies that check and dump must survive.

    vrxset_roundtrip.py VRXSET SOURCE_DIR
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

import dbfread

VRXSET = SOURCE = None


def vrxset(*args, cwd=None):
    p = subprocess.run([VRXSET, *args], capture_output=True, text=True, cwd=cwd, timeout=60)
    return p.returncode, p.stdout, p.stderr


def key(table, record):
    if "ITEMNUMBER" in record:
        return (record["MENUNUMBER"], record["ITEMNUMBER"])
    return (record["MENUNUMBER"],)


def tables(directory):
    """Every live record of both tables, memos included, in key order."""
    out = {}
    for name in ("vrx.dbf", "vrxtitle.dbf"):
        t = dbfread.DBF(os.path.join(directory, name), encoding="cp437", char_decode_errors="strict")
        # An empty memo reads as None or "" depending on the writer.
        records = [{k: ("" if v is None else v) for k, v in r.items()} for r in t]
        out[name] = sorted(records, key=lambda r: key(name, r))
    return out


def settings(directory):
    path = os.path.join(directory, "settings.dat")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


class Cli(unittest.TestCase):
    def test_help_and_version(self):
        code, out, _ = vrxset("--help")
        self.assertEqual(code, 0)
        self.assertTrue(out.startswith("Usage: vrxset COMMAND"), out)
        code, out, _ = vrxset("--version")
        self.assertEqual((code, out), (0, "vrxset (Quorvane) 1.1\n"))
        for command in ("build", "dump", "check", "rollback", "import-pdmenu"):
            code, out, _ = vrxset(command, "--help")
            self.assertEqual(code, 0, command)
            self.assertTrue(out.startswith("Usage: vrxset " + command), out)
        self.assertEqual(vrxset("frobnicate")[0], 2)
        self.assertEqual(vrxset("build", "--force", "a", "b")[0], 2)
        self.assertEqual(vrxset("dump")[0], 2)


class RoundTrips(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qv-vrxset-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def at(self, *names):
        return os.path.join(self.dir, *names)

    def round_trip(self, first):
        """dump FIRST, build the dump, and compare what dbfread reads."""
        code, toml, err = vrxset("dump", first)
        self.assertEqual(code, 0, err)
        with open(self.at("dump.toml"), "w") as f:
            f.write(toml)
        second = first + "-again"
        code, _, err = vrxset("build", self.at("dump.toml"), second)
        self.assertEqual(code, 0, err)
        self.assertEqual(tables(second), tables(first))
        self.assertEqual(settings(second), settings(first))
        return toml

    def test_the_demo(self):
        demo = self.at("demo")
        code, _, err = vrxset("build", os.path.join(SOURCE, "examples", "demo.toml"), demo)
        self.assertEqual(code, 0, err)
        self.assertEqual(vrxset("check", demo)[0], 0)
        toml = self.round_trip(demo)
        self.assertIn('password = "demo"', toml)
        items = tables(demo)["vrx.dbf"]
        self.assertEqual(len(items), 21)
        self.assertTrue(all(r["DOSCOMMAND"].endswith("pause\r\n") or r["ITEMTYPE"] != 1
                            or "bash" in r["DOSCOMMAND"] or "more" in r["DOSCOMMAND"]
                            for r in items))

    def test_a_set_python3_dbf_wrote(self):
        foreign = self.at("foreign")
        os.mkdir(foreign)
        subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "tests", "runner", "write_foreign_set.py"),
                        foreign], check=True, capture_output=True)
        self.round_trip(foreign)
        # Without its indexes the set is not one the runner can open read-only.
        code, out, _ = vrxset("check", "--no-commands", foreign)
        self.assertEqual(code, 1)
        self.assertIn("vrx.ntx: missing", out)

    def test_a_bench_shaped_set(self):
        lines = ["[set]\n"]
        for m in range(1, 41):
            lines.append(f'\n[[menu]]\nnumber = {m}\ntitle = "Menu {m}"\n')
            for i in range(1, 51):
                if m == 1 and i <= 39:
                    lines.append(f'\n[[menu.item]]\ntext = "Menu {i + 1}"\nkind = "submenu"\nsubmenu = {i + 1}\n')
                else:
                    lines.append(f'\n[[menu.item]]\ntext = "Item {i}"\nhelp = "Help {m}.{i}"\n'
                                 f'kind = "command"\ncommand = """\necho {m} {i}\npause\n"""\n')
        with open(self.at("bench.toml"), "w") as f:
            f.write("".join(lines))
        code, _, err = vrxset("build", self.at("bench.toml"), self.at("bench"))
        self.assertEqual(code, 0, err)
        self.assertEqual(vrxset("check", "--no-commands", self.at("bench"))[0], 0)
        self.round_trip(self.at("bench"))

    def test_the_pdmenu_sample(self):
        with open(self.at("pdmenurc"), "w") as f:
            f.write("title:Welcome\ncolor:desktop:blue:blue\nmenu:main:Main Menu:Things to do\n"
                    "\texec:_Mail::mutt\n\texec:_Who is on:pause:who\n"
                    "\texec:_Finger:edit,pause:finger ~Finger whom?:root~\n"
                    "\tshow:_Games..::games\n\tnop\n\texit:E_xit\n"
                    "menu:games:Games:Something to play\n"
                    "\texec:_Adventure:pause:/usr/games/adventure\n\texit:_Back\n")
        code, toml, err = vrxset("import-pdmenu", self.at("pdmenurc"))
        self.assertEqual(code, 0, err)
        with open(self.at("pd.toml"), "w") as f:
            f.write(toml)
        self.assertEqual(vrxset("build", self.at("pd.toml"), self.at("pd"))[0], 0)
        self.assertEqual(vrxset("check", "--no-commands", self.at("pd"))[0], 0)
        finger = tables(self.at("pd"))["vrx.dbf"][2]
        self.assertEqual((finger["DOSCOMMAND"], finger["ARGPROMPT"], finger["LASTARGS"]),
                         ("#!/bin/sh\r\nfinger \"$@\"\r\npause\r\n", "Finger whom?", "root"))


def field_offset(table, name):
    """Offset of field NAME in a record of the table file's bytes, and its width."""
    header_length = int.from_bytes(table[8:10], "little")
    offset = 1
    for d in range(32, header_length - 1, 32):
        if table[d] == 0x0D:
            break
        fname = table[d:d + 11].split(b"\0")[0].decode()
        width = table[d + 16]
        if fname == name:
            return offset, width
        offset += width if table[d + 11] != ord("C") else table[d + 16] + 256 * table[d + 17]
    raise KeyError(name)


class PlantedFaults(unittest.TestCase):
    """Each fault planted in a copy of the demo, one kind at a time."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="qv-vrxset-")
        cls.demo = os.path.join(cls.dir, "demo")
        vrxset("build", os.path.join(SOURCE, "examples", "demo.toml"), cls.demo)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def copy(self):
        target = os.path.join(self.dir, "copy")
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(self.demo, target)
        return target

    def patch_field(self, target, recno, field, text):
        path = os.path.join(target, "vrx.dbf")
        with open(path, "r+b") as f:
            data = f.read()
            header_length = int.from_bytes(data[8:10], "little")
            record_length = int.from_bytes(data[10:12], "little")
            offset, width = field_offset(data, field)
            f.seek(header_length + (recno - 1) * record_length + offset)
            f.write(text.rjust(width).encode())

    def expect(self, target, line_part):
        code, out, _ = vrxset("check", "--no-commands", target)
        self.assertEqual(code, 1, out)
        self.assertIn(line_part, out)

    def test_the_clean_demo_passes(self):
        code, out, _ = vrxset("check", "--no-commands", self.copy())
        self.assertEqual((code, out), (0, ""))

    def test_each_fault(self):
        cases = [
            ("item numbers", lambda t: self.patch_field(t, 2, "ITEMNUMBER", "5.0"),
             "record 2: item number 5 in place 4 of menu 1"),
            ("a menu nobody opens", lambda t: self.patch_field(t, 2, "ITEMTYPE", "1"),
             "menu 2 is opened by no item"),
            ("a submenu to a menu that is not there", lambda t: self.patch_field(t, 2, "SUBMENUNUM", "77"),
             "record 2: opens menu 77, which has no title record"),
            ("an unknown item type", lambda t: self.patch_field(t, 1, "ITEMTYPE", "7"),
             "record 1: unknown item type 7"),
            ("a missing index", lambda t: os.remove(os.path.join(t, "vrx.ntx")), "vrx.ntx: missing"),
            ("a stale index", lambda t: self.patch_field(t, 21, "MENUNUMBER", "6"),
             "vrx.ntx record 21: stale"),
            ("a memo past the end", lambda t: os.truncate(os.path.join(t, "vrx.dbt"), 512),
             "memo block past the end of the memo file"),
        ]
        for what, plant, line_part in cases:
            with self.subTest(what):
                target = self.copy()
                plant(target)
                self.expect(target, line_part)

    def test_dump_names_a_deleted_record(self):
        target = self.copy()
        path = os.path.join(target, "vrx.dbf")
        with open(path, "r+b") as f:
            data = f.read()
            f.seek(int.from_bytes(data[8:10], "little"))
            f.write(b"*")
        code, out, err = vrxset("dump", target)
        self.assertEqual(code, 1, err)
        self.assertIn("#   vrx.dbf record 1: marked deleted, left out\n", out)

    def test_damaged_copies_never_crash_check_or_dump(self):
        rng = random.Random(12)
        names = ["vrx.dbf", "vrx.dbt", "vrx.ntx", "vrxtitle.dbf", "vrxtitle.ntx", "settings.dat"]
        for round_ in range(120):
            target = self.copy()
            name = rng.choice(names)
            path = os.path.join(target, name)
            with open(path, "r+b") as f:
                data = bytearray(f.read())
                if rng.random() < 0.2:
                    del data[rng.randrange(len(data)):]
                else:
                    for _ in range(rng.randint(1, 8)):
                        data[rng.randrange(len(data))] = rng.randrange(256)
                f.seek(0)
                f.truncate()
                f.write(bytes(data))
            for command in ("check", "dump"):
                code, _, err = vrxset(command, "--no-commands", target) if command == "check" \
                    else vrxset(command, target)
                self.assertIn(code, (0, 1, 2), f"{command} {name} round {round_}: {err}")


if __name__ == "__main__":
    VRXSET, SOURCE = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v"])
