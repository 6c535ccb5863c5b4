#!/usr/bin/env python3
"""Writes the expected export files of tst_filecreator, worked out by hand from
the fixture databases in ../fixtures; rerun after changing a case."""
CRLF = "\r\n"


def human(names):
    return "Data             \t" + "".join(n.ljust(10) for n in names) + CRLF


def hrow(stamp, cells):
    return stamp + "\t" + "".join(c.ljust(10) for c in cells) + CRLF


def sheet(names):
    return "DateTime\tDate\tTime\t" + "".join(n + "\t" for n in names) + CRLF


def srow(stamp, cells):
    d, t = stamp.split(" ")
    return stamp + "\t" + d + "\t" + t + "\t" + "".join(c + "\t" for c in cells) + CRLF


files = {}
files["three_human.txt"] = (human(["Rizo", "CadrType"]) + hrow("10.03.26 10:00:00", ["1", "-"]) +
                            hrow("10.03.26 10:00:10", ["2", "-"]) +
                            hrow("10.03.26 10:00:20", ["3", "-"]))
# Interval 00:00:15: the value 2 falls inside the first window.
files["three_interval.txt"] = (human(["Rizo", "CadrType"]) + hrow("10.03.26 10:00:00", ["1", "-"]) +
                               hrow("10.03.26 10:00:20", ["3", "-"]))
files["gaps_human_comma.txt"] = (human(["Rizo", "Fvrash", "CadrType"]) +
                                 hrow("10.03.26 10:00:00", ["1", "46,6", "-"]) +
                                 hrow("10.03.26 10:00:10", ["2", "-", "-"]) +
                                 hrow("10.03.26 10:00:20", ["3", "1,23457e+06", "-"]))
# The spreadsheet form repeats the last value a parameter ever had.
files["gaps_sheet.txt"] = (sheet(["Rizo", "Fvrash", "CadrType"]) +
                           srow("10.03.26 10:00:00", ["1", "46.6", "-"]) +
                           srow("10.03.26 10:00:10", ["2", "46.6", "-"]) +
                           srow("10.03.26 10:00:20", ["3", "1.23457e+06", "-"]))
# The stamp whose CadrType is 0 is dropped; the row stamped with it shows the
# next stamp's values.
files["cadrtype_human.txt"] = (human(["Rizo", "CadrType"]) + hrow("10.03.26 10:00:00", ["1", "5"]) +
                               hrow("10.03.26 10:00:10", ["3", "5"]) +
                               hrow("10.03.26 10:00:30", ["4", "5"]))
# Interval 00:00:15: the 0 at 10:00:10 wins over the 5 the window holds, so
# that stamp is dropped and the window stays open past 10:00:20 (whose values
# come too late to be first); the row stamped 10:00:00 is written at 10:00:30.
files["cadrtype_interval.txt"] = (human(["Rizo", "CadrType"]) +
                                  hrow("10.03.26 10:00:00", ["1", "5"]) +
                                  hrow("10.03.26 10:00:30", ["4", "5"]))
h = human(["Rizo"])
body = "".join(hrow("10.03.26 10:00:%02d" % (k - 1), [str(k)]) for k in range(1, 21))
files["rows21_human.txt"] = h + body + h + hrow("10.03.26 10:00:20", ["21"])
s = sheet(["Rizo"])
body = "".join(srow("10.03.26 10:00:%02d" % (k - 1), [str(k)]) for k in range(1, 21))
files["rows21_sheet_human.txt"] = s + body + s + srow("10.03.26 10:00:20", ["21"])
# Cyrillic names become "?" in the Latin-1 file; a name of 10 characters or
# more gets no padding.
# Both bounds take their own second; 09:59:59 lies before the period.
files["period_human.txt"] = ("Data             \t????????  CadrType_long" + CRLF +
                             hrow("10.03.26 10:00:00", ["2", "-"]) +
                             hrow("10.03.26 10:00:05", ["3", "-"]) +
                             hrow("11.03.26 08:00:00", ["4", "-0.25"]) +
                             hrow("11.03.26 09:00:00", ["5", "-"]))
# The spreadsheet form repeats the last value a parameter ever had.
files["period_sheet_comma.txt"] = (sheet(["????????", "CadrType_long"]) +
                                   srow("10.03.26 10:00:00", ["2", "-"]) +
                                   srow("10.03.26 10:00:05", ["3", "-"]) +
                                   srow("11.03.26 08:00:00", ["4", "-0,25"]) +
                                   srow("11.03.26 09:00:00", ["5", "-0,25"]))

for name, text in files.items():
    with open(name, "wb") as f:
        f.write(text.encode("latin-1"))
