#!/usr/bin/env python3
"""Archive folders of a telemetry device, for tests and benchmarks, and an
independent decoder that says which history rows a folder must give.

Shared by the converter's tests and benchmarks; plain Python 3, standard
library only, so it shares no code with the program it checks.

    archivegen.py generate FOLDER [--seed N] [--files K] [--frames M]
                  [--start EPOCH] [--step S] [--inject KIND,...]
    archivegen.py append FILE [--seed N] [--frames M] [--start EPOCH] [--step S]
    archivegen.py decode FOLDER [--csv]
    archivegen.py sva FOLDER OUT --template FILE
    archivegen.py table

generate writes K archive files ("0000.arc", "0001.arc", ...) of M frames
between them. Injections (each placed a few times, at seeded positions):
  stray      stray bytes between frames, EA / EA EA / EA EA EA among them
  badtime    frames with an impossible date or time (month 0, 30 February,
             hour 24, minute 60, second 60, the time word 0)
  unknown    frames of cadr ids that the frame table does not hold
  truncated  the last file ends in a frame cut short
  other      files and folders that are not archive files ("readme.txt",
             "x0001", a folder "00ffdir", an empty archive file "0100")
  dstgap     frames stamped inside the spring-forward hour of the local zone
             (2010-03-28 02:xx, a gap in Europe/Berlin and Europe/Moscow)
append adds M frames to FILE, as a device does while it records.
decode prints the rows "parameter_id|time|value" that a complete import of
the folder stores (value as a Python float repr, time in seconds since 1970),
with --csv "parameter_id,time,value" for the sqlite3 program's .import.
sva writes into OUT the daily archive files of the other control station that
exporting the folder gives, each built on the template FILE.
table prints the built-in frame table as the decoder knows it.

Local time is the process's (pin TZ). Frames are never split across files; a
frame cut short at the end of a file gives nothing.
"""

import argparse
import os
import random
import struct
import sys
import time

MARKER = b"\xea\xea\x08"

# name, length, signed, divisor
PARAMETERS = [("Rizo", 2, 0, 1), ("Ncadr", 1, 0, 1), ("Fvrash", 2, 0, 100),
              ("VibrX", 2, 0, 100), ("VibrY", 2, 0, 100), ("VibrZ", 2, 0, 100),
              ("Tsreda", 2, 0, 100), ("Tmaslo", 2, 0, 100), ("Psreda", 2, 0, 100),
              ("Pmaslo", 2, 0, 100), ("VQ580", 2, 0, 1), ("BP", 2, 0, 1),
              ("TMPN", 2, 0, 10), ("+12V", 2, 0, 100), ("TOK", 2, 0, 100)]
for _n in (1, 2, 3):
    PARAMETERS += [("COUNT_%d" % _n, 2, 0, 1), ("N_pr_%d" % _n, 2, 0, 1),
                   ("Rasx_%d" % _n, 2, 0, 1), ("Vlag_%d" % _n, 2, 0, 1),
                   ("Temp_%d" % _n, 2, 0, 100), ("T_man%d" % _n, 2, 0, 100),
                   ("CH12_%d" % _n, 2, 0, 1), ("Davl_%d" % _n, 3, 1, 1000)]
PARAMETERS.append(("CadrType", 1, 0, 1))

# cadr id -> four (parameter, byte) pairs or None, by data byte number
_CADRES_TEXT = """
0103FC03 0/0 0/1 - -
0103FC07 39/0 1/0 2/0 2/1
0103FC0B 3/0 3/1 4/0 4/1
0103FC0F 5/0 5/1 6/0 6/1
0103FC13 7/0 7/1 8/0 8/1
0103FC17 9/0 9/1 10/0 10/1
0103FC1B 11/0 11/1 12/0 12/1
0103FC1F 13/0 13/1 14/0 14/1
0103FE03 15/0 15/1 16/0 16/1
0103FE07 17/0 17/1 18/0 18/1
0103FE0B 19/0 19/1 - -
0103FE0F 20/0 20/1 21/0 21/1
0103FE13 22/0 22/1 22/2 -
0103FE17 23/0 23/1 24/0 24/1
0103FE1B 25/0 25/1 26/0 26/1
0103FE1F 27/0 27/1 - -
0103FE23 28/0 28/1 29/0 29/1
0103FE27 30/0 30/1 30/2 -
0103FE2B 31/0 31/1 32/0 32/1
0103FE2F 33/0 33/1 34/0 34/1
0103FE33 35/0 35/1 - -
0103FE37 36/0 36/1 37/0 37/1
0103FE3B 38/0 38/1 38/2 -
"""
CADRES = {}
for _line in _CADRES_TEXT.split("\n"):
    if not _line.strip():
        continue
    _f = _line.split()
    CADRES[int(_f[0], 16)] = [None if c == "-" else tuple(int(x) for x in c.split("/"))
                              for c in _f[1:]]
CADR_IDS = list(CADRES)
UNKNOWN_IDS = [0x0103FC05, 0x0103FF03, 0, 0xFFFFFFFF]


def pack_time(year, month, day, hour, minute, second):
    return (second | minute << 6 | hour << 12 | day << 17 | month << 22 |
            (year - 2000) << 26)


def local_word(epoch):
    t = time.localtime(epoch)
    return pack_time(t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec)


def frame(cadr, word, data):
    return MARKER + struct.pack("<III", cadr, word, data)


BAD_TIMES = [pack_time(2020, 0, 10, 10, 0, 0), pack_time(2020, 2, 30, 10, 0, 0),
             pack_time(2020, 5, 10, 24, 0, 0), pack_time(2020, 5, 10, 10, 60, 0),
             pack_time(2020, 5, 10, 10, 0, 60), 0, pack_time(2021, 2, 29, 1, 2, 3),
             pack_time(2020, 13, 1, 0, 0, 0), pack_time(2020, 4, 0, 0, 0, 0)]
STRAYS = [b"\x01", b"\xea", b"\xea\xea", b"\xea\xea\xea", b"\x00\x11\x22\x33\x44",
          b"\xea\x08", b"\x08\xea\xea", b"\xea\xea\x07"]


def generate_frames(rng, count, start, step, inject):
    """Yields the byte chunks of count frames, with injections mixed in."""
    now = start
    for i in range(count):
        if "stray" in inject and rng.random() < 0.02:
            yield rng.choice(STRAYS)
        if "badtime" in inject and rng.random() < 0.01:
            yield frame(rng.choice(CADR_IDS), rng.choice(BAD_TIMES), rng.getrandbits(32))
        if "unknown" in inject and rng.random() < 0.01:
            yield frame(rng.choice(UNKNOWN_IDS), local_word(now), rng.getrandbits(32))
        if "dstgap" in inject and rng.random() < 0.01:
            gap = pack_time(2010, 3, 28, 2, rng.randrange(60), rng.randrange(60))
            yield frame(rng.choice(CADR_IDS), gap, rng.getrandbits(32))
        yield frame(CADR_IDS[i % len(CADR_IDS)], local_word(now), rng.getrandbits(32))
        now += rng.randrange(1, step + 1) if step > 0 else 0


def write_frames(path, mode, rng, count, start, step, inject):
    with open(path, mode) as out:
        chunk = []
        for piece in generate_frames(rng, count, start, step, inject):
            chunk.append(piece)
            if len(chunk) >= 4096:
                out.write(b"".join(chunk))
                chunk = []
        out.write(b"".join(chunk))


def cmd_generate(args):
    inject = set(filter(None, args.inject.split(",")))
    rng = random.Random(args.seed)
    os.makedirs(args.folder, exist_ok=True)
    per_file = max(1, args.frames // args.files)
    now = args.start
    for k in range(args.files):
        count = per_file if k < args.files - 1 else args.frames - per_file * (args.files - 1)
        path = os.path.join(args.folder, "%04X.arc" % k)
        write_frames(path, "wb", rng, count, now, args.step, inject)
        now += count * args.step
    if "truncated" in inject:
        last = os.path.join(args.folder, "%04X.arc" % (args.files - 1))
        with open(last, "ab") as out:
            out.write(frame(CADR_IDS[0], local_word(now), 0x12345678)[:9])
    if "other" in inject:
        with open(os.path.join(args.folder, "readme.txt"), "wb") as out:
            out.write(frame(CADR_IDS[0], local_word(now), 1) * 3)
        with open(os.path.join(args.folder, "x0001"), "wb") as out:
            out.write(frame(CADR_IDS[0], local_word(now), 1))
        os.makedirs(os.path.join(args.folder, "00ffdir"), exist_ok=True)
        with open(os.path.join(args.folder, "00ffdir", "0001"), "wb") as out:
            out.write(frame(CADR_IDS[0], local_word(now), 1))
        open(os.path.join(args.folder, "0100"), "wb").close()


def cmd_append(args):
    rng = random.Random(args.seed)
    write_frames(args.file, "ab", rng, args.frames, args.start, args.step, set())


def archive_files(folder):
    hexdigits = set("0123456789abcdefABCDEF")
    names = [n for n in os.listdir(folder)
             if len(n) >= 4 and all(c in hexdigits for c in n[:4]) and not n.startswith(".")
             and os.path.isfile(os.path.join(folder, n))]
    return sorted(names, key=lambda n: n.encode("utf-8"))


def frame_time(word):
    fields = (2000 + (word >> 26), (word >> 22) & 0xF, (word >> 17) & 0x1F,
              (word >> 12) & 0x1F, (word >> 6) & 0x3F, word & 0x3F)
    year, month, day, hour, minute, second = fields
    days = [31, 29 if year % 4 == 0 else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
    if not 1 <= month <= 12 or not 1 <= day <= days[month - 1]:
        return None
    if hour > 23 or minute > 59 or second > 59:
        return None
    # An hour skipped by the zone counts with the offset before the skip:
    # that is what mktime makes of it when it is told it is standard time.
    t = int(time.mktime((year, month, day, hour, minute, second, 0, 0, -1)))
    if time.localtime(t)[:6] != fields:
        t = int(time.mktime((year, month, day, hour, minute, second, 0, 0, 0)))
    return t


def frames_of(data):
    """The frames of one file: the first marker at or after each position."""
    pos = 0
    while True:
        at = data.find(MARKER, pos)
        if at < 0 or at + 15 > len(data):
            return
        yield data[at:at + 15]
        pos = at + 15


def samples(folder):
    """The samples a complete reading of the folder hands out, in order:
    (parameter, packed time word, time in seconds since 1970, raw value)."""
    raws = [bytearray(4) for _ in PARAMETERS]
    for name in archive_files(folder):
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        for fr in frames_of(data):
            cadr, word, value = struct.unpack("<III", fr[3:])
            t = frame_time(word)
            if t is None or cadr not in CADRES:
                continue
            touched = set()
            for k, slot in enumerate(CADRES[cadr]):
                if slot is None:
                    continue
                p, b = slot
                raws[p][b] = (value >> (8 * k)) & 0xFF
                touched.add(p)
            for p in sorted(touched):
                _, length, signed, _mul = PARAMETERS[p]
                raw = bytes(raws[p][:length])
                yield p, word, t, int.from_bytes(raw, "little", signed=bool(signed))


def decode(folder):
    for p, _word, t, number in samples(folder):
        yield p, t, number / PARAMETERS[p][3]


# The other control station's daily archive files: parameter -> record word.
SVA_WORDS = {8: 16, 9: 17, 6: 18, 7: 19, 3: 20, 4: 21, 5: 22}
SVA_START = 2504    # the first record's byte in a file
SVA_LIMIT = 63728   # a file whose records end past this goes on in the next
SVA_RECORD = 56


class SvaFiles:
    """The daily files of one export, built in memory: name -> content."""

    def __init__(self, template):
        self.template = template
        self.files = {}
        self.where = {}     # day -> (continuation, position) of a day left
        self.day = None
        self.continuation = 0
        self.pos = 0

    def name(self):
        year, month, day = self.day
        suffix = "_%d" % self.continuation if self.continuation else ""
        return "%02d.%02d.%02d%s.sva" % (day, month, year % 100, suffix)

    def fresh(self):
        self.files[self.name()] = bytearray(self.template)
        self.pos = SVA_START

    def open_day(self, day):
        if self.day is not None:
            self.where[self.day] = (self.continuation, self.pos)
        self.day = day
        if day in self.where:
            self.continuation, self.pos = self.where[day]
            if self.pos > SVA_LIMIT:
                self.continuation += 1
                self.fresh()
        else:
            self.continuation = 0
            self.fresh()

    def write(self, record):
        content = self.files[self.name()]
        content[self.pos:self.pos + SVA_RECORD] = record
        self.pos += SVA_RECORD


def reading(word):
    return (2000 + (word >> 26), (word >> 22) & 0xF, (word >> 17) & 0x1F,
            (word >> 12) & 0x1F, (word >> 6) & 0x3F, word & 0x3F)


def sva_export(folder, template):
    """The daily files that exporting the folder writes: one record per
    moment (a time word), written when the next moment begins; a day that
    comes back goes on where it stopped."""
    out = SvaFiles(template)
    record = bytearray(SVA_RECORD)
    previous = None
    pending = False
    for p, word, _t, number in samples(folder):
        year, month, day, hour, minute, second = reading(word)
        date = (year, month, day)
        if out.day is None:
            out.open_day(date)
        if word != previous and pending:
            out.write(record)
            pending = False
            if date == out.day and out.pos > SVA_LIMIT:
                out.continuation += 1
                out.fresh()
        if date != out.day:
            out.open_day(date)
        record[0:6] = bytes((day, month, year % 100, hour, minute, second))
        if p in SVA_WORDS:
            struct.pack_into(">H", record, 2 * SVA_WORDS[p], number & 0xFFFF)
            pending = True
        previous = word
    if pending:
        out.write(record)
    return out.files


def cmd_sva(args):
    with open(args.template, "rb") as f:
        template = f.read()
    os.makedirs(args.out, exist_ok=True)
    for name, content in sva_export(args.folder, template).items():
        with open(os.path.join(args.out, name), "wb") as out:
            out.write(content)


def cmd_decode(args):
    sep = "," if args.csv else "|"
    out = sys.stdout
    for p, t, v in decode(args.folder):
        out.write("%d%s%d%s%r\n" % (p, sep, t, sep, v))


def cmd_table(_args):
    for cadr, slots in CADRES.items():
        print("%08X %s" % (cadr, " ".join("-" if s is None else "%d/%d" % s for s in slots)))
    for i, (name, length, signed, mul) in enumerate(PARAMETERS):
        print(i, name, length, signed, mul)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    g = sub.add_parser("generate")
    g.add_argument("folder")
    g.add_argument("--seed", type=int, default=1)
    g.add_argument("--files", type=int, default=3)
    g.add_argument("--frames", type=int, default=1000)
    g.add_argument("--start", type=int, default=1262304000)  # 2010-01-01
    g.add_argument("--step", type=int, default=5)
    g.add_argument("--inject", default="")
    g.set_defaults(run=cmd_generate)
    a = sub.add_parser("append")
    a.add_argument("file")
    a.add_argument("--seed", type=int, default=2)
    a.add_argument("--frames", type=int, default=100)
    a.add_argument("--start", type=int, default=1293840000)  # 2011-01-01
    a.add_argument("--step", type=int, default=5)
    a.set_defaults(run=cmd_append)
    d = sub.add_parser("decode")
    d.add_argument("folder")
    d.add_argument("--csv", action="store_true")
    d.set_defaults(run=cmd_decode)
    v = sub.add_parser("sva")
    v.add_argument("folder")
    v.add_argument("out")
    v.add_argument("--template", required=True)
    v.set_defaults(run=cmd_sva)
    t = sub.add_parser("table")
    t.set_defaults(run=cmd_table)
    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    main()
