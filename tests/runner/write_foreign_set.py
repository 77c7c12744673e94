"""Writes a small menu set with python3-dbf, a table writer of its own
(field names are given to it in lower case, as it keys them).

Usage: write_foreign_set.py DIRECTORY

The tables have the layout the runner reads (vrx.dbf with its memo file
vrx.dbt, vrxtitle.dbf); no index files, so the runner builds them.
"""
import os
import sys

import dbf

ITEM_FIELDS = (
    "MENUNUMBER N(6,0); ITEMNUMBER N(4,1); NAME C(60); HELPMSG C(70); "
    "ITEMTYPE N(1,0); DOSCOMMAND M; SUBMENUNUM N(6,0); PASSWORD C(10); "
    "ARGPROMPT C(60); LASTARGS C(100); DISPLAYTEX M; DTWIDTH N(3,0); DTLINES N(4,0)"
)
TITLE_FIELDS = (
    "MENUNUMBER N(6,0); TITLE C(60); FMFRAMECLR N(3,0); FMTITLECLR N(3,0); "
    "FMSTDCLR N(3,0); FMENHCLR N(3,0); FMMFRAMECL N(3,0); FMMSTDCLR N(3,0); "
    "FMMENHCLR N(3,0)"
)

ITEMS = [
    # menu, item, name, help, type, command, submenu, text, width, lines
    (1, 1, "Word processor", "Writes letters", 1, "wp\r\n", 0, "", 0, 0),
    (1, 2, "Utilities", "Small tools", 2, "", 2, "", 0, 0),
    (1, 3, "About", "What this is", 3, "", 0, "Written by another writer.\r\n", 30, 1),
    (2, 1, "Disk check", "", 1, "chkdsk\r\n", 0, "", 0, 0),
]
TITLES = [
    (1, "Foreign menu", 31, 30, 27, 113, 79, 78, 78),
    (2, "Utilities", 63, 62, 63, 224, 79, 78, 78),
]


def write_items(directory):
    table = dbf.Table(os.path.join(directory, "vrx.dbf"), ITEM_FIELDS, dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for menu, item, name, help_, kind, command, sub, text, width, lines in ITEMS:
        table.append({
            "menunumber": menu, "itemnumber": item, "name": name, "helpmsg": help_,
            "itemtype": kind, "doscommand": command, "submenunum": sub,
            "password": "", "argprompt": "", "lastargs": "",
            "displaytex": text, "dtwidth": width, "dtlines": lines,
        })
    table.close()


def write_titles(directory):
    table = dbf.Table(os.path.join(directory, "vrxtitle.dbf"), TITLE_FIELDS, dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for menu, title, *colours in TITLES:
        names = ["fmframeclr", "fmtitleclr", "fmstdclr", "fmenhclr", "fmmframecl",
                 "fmmstdclr", "fmmenhclr"]
        record = {"menunumber": menu, "title": title}
        record.update(dict(zip(names, colours)))
        table.append(record)
    table.close()


def main():
    directory = sys.argv[1]
    write_items(directory)
    write_titles(directory)


if __name__ == "__main__":
    main()
