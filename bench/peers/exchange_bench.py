#!/usr/bin/env python3
"""PO exchange of the German file: lumaro-ps3 export and import beside gettext's msgcat and
msgfmt --check (and, for information, translate-toolkit's ini2po and po2ini), each timed as the
process a translator runs; and the import of a PO file of 100,000 unknown keys beside the import of
the same entries marked obsolete.

    exchange_bench.py FOLDER LUMARO_PS3 [--min-ms MS] [--repetitions N]

FOLDER holds the files lumaro_bench_make_files wrote (de.ini among them); the PO files and a UTF-8
copy of de.ini for translate-toolkit (whose ini2po cannot read Windows-1252) are made there first.
Each command runs until MS milliseconds have passed, N times; the mean time of each repetition
goes to standard output as Google Benchmark's JSON would give it. A tool that is not installed is
left out, with a note on standard error.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

import configparser_bench  # its measure(): the same timing loop as the other peers


def measure(name, command, min_ns, repetitions, results, exits=(0,)):
    def run():
        done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if done.returncode not in exits:
            raise subprocess.CalledProcessError(done.returncode, command)

    configparser_bench.measure(name, run, min_ns, repetitions, results)


def main():
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument("folder")
    args.add_argument("lumaro_ps3")
    args.add_argument("--min-ms", type=float, default=200)
    args.add_argument("--repetitions", type=int, default=5)
    opts = args.parse_args()
    min_ns = int(opts.min_ms * 1e6)
    f = lambda name: os.path.join(opts.folder, name)
    tool = opts.lumaro_ps3
    subprocess.run([tool, "export", f("de.ini"), "-o", f("de.po"), "--force"], check=True)
    results = []

    measure("Exchange/Export/de", [tool, "export", f("de.ini")], min_ns, opts.repetitions, results)
    measure("Exchange/Import/de", [tool, "import", f("de.po")], min_ns, opts.repetitions, results)
    # 100,000 keys the catalogue does not hold, live (each one a finding: exit 1) and obsolete.
    header = 'msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n\n'
    for name, prefix in (("unknown.po", ""), ("obsolete.po", "#~ ")):
        with open(f(name), "w", encoding="utf-8") as out:
            out.write(header)
            for i in range(100000):
                out.write(f'{prefix}msgctxt "sdxUnknownKey{i:06d}"\n{prefix}msgid "Text {i}"\n'
                          f'{prefix}msgstr "Text {i}"\n\n')
    measure("Exchange/Import/unknown100000", [tool, "import", f("unknown.po")], min_ns, opts.repetitions, results,
            exits=(1,))
    measure("Exchange/Import/obsolete100000", [tool, "import", f("obsolete.po")], min_ns, opts.repetitions, results)
    if shutil.which("msgfmt") and shutil.which("msgcat"):
        measure("msgfmt/Check/de", ["msgfmt", "--check", "-o", os.devnull, f("de.po")], min_ns, opts.repetitions,
                results)
        measure("msgcat/Rewrite/de", ["msgcat", f("de.po")], min_ns, opts.repetitions, results)
    else:
        print("exchange_bench: msgfmt or msgcat is not installed (gettext), left out", file=sys.stderr)
    if shutil.which("ini2po") and shutil.which("po2ini"):
        with open(f("de.ini"), encoding="cp1252", newline="") as src, \
                open(f("de-utf8.ini"), "w", encoding="utf-8", newline="") as dst:
            dst.write(src.read())
        subprocess.run(["ini2po", "--progress=none", f("de-utf8.ini"), f("de-tt.po")], check=True,
                       stdout=subprocess.DEVNULL)
        measure("ini2po/Export/de", ["ini2po", "--progress=none", f("de-utf8.ini"), f("out-tt.po")], min_ns,
                opts.repetitions, results)
        measure("po2ini/Import/de",
                ["po2ini", "--progress=none", "-t", f("de-utf8.ini"), "-i", f("de-tt.po"), "-o", f("out-tt.ini")],
                min_ns, opts.repetitions, results)
    else:
        print("exchange_bench: ini2po/po2ini are not installed (translate-toolkit), left out", file=sys.stderr)
    json.dump({"context": {"executable": "exchange_bench.py"}, "benchmarks": results}, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
