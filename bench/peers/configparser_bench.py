#!/usr/bin/env python3
"""Python's configparser doing the loads and the save of LumaroBench.cpp, timing itself.

    configparser_bench.py FOLDER [--min-ms MS] [--repetitions N]

FOLDER holds the files lumaro_bench_make_files wrote. Load: parse the file and copy the values of
the 1096 catalogue keys into a new list of strings. Save: parse the big file, set the 1096 keys (the
English and the German texts in turn), write the file. Each operation runs until MS milliseconds
have passed, N times; the mean time of each repetition goes to standard output as Google
Benchmark's JSON would give it.
"""
import argparse
import configparser
import json
import os
import shutil
import sys
import time

SECTION = "ExpPrintingSystem3"


def new_parser():
    parser = configparser.RawConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    return parser


def read_texts(path):
    texts = []
    with open(path, encoding="latin-1", newline="\n") as f:
        for number, line in enumerate(f, 1):
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 3:
                sys.exit(f"{path}, line {number}: expected three tab-separated fields")
            texts.append(fields)
    return texts


def measure(name, operation, min_ns, repetitions, results):
    operation()  # warm-up
    for _ in range(repetitions):
        iterations = 0
        start = time.perf_counter_ns()
        while True:
            operation()
            iterations += 1
            elapsed = time.perf_counter_ns() - start
            if elapsed >= min_ns:
                break
        results.append({"name": name, "run_name": name, "run_type": "iteration",
                        "iterations": iterations, "real_time": elapsed / iterations, "time_unit": "ns"})


def main():
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument("folder")
    args.add_argument("--min-ms", type=float, default=200)
    args.add_argument("--repetitions", type=int, default=5)
    opts = args.parse_args()
    texts = read_texts(os.path.join(opts.folder, "texts.tsv"))
    keys = [t[0] for t in texts]
    last = {}
    min_ns = int(opts.min_ms * 1e6)
    results = []

    for size in ("de", "big", "big10"):
        path = os.path.join(opts.folder, "de.ini" if size == "de" else size + ".ini")

        def load(path=path):
            parser = new_parser()
            parser.read(path, encoding="latin-1")
            section = parser[SECTION]
            last["values"] = [section.get(key, "") for key in keys]

        measure(f"configparser/Load/{size}", load, min_ns, opts.repetitions, results)
        if last["values"][2] != "Abbrechen":
            sys.exit(f"{path}: the file was not read")

    for size in ("big", "big10"):
        target = os.path.join(opts.folder, "save-configparser.ini")
        shutil.copyfile(os.path.join(opts.folder, size + ".ini"), target)
        flip = [False]

        def save(target=target):
            parser = new_parser()
            parser.read(target, encoding="latin-1")
            column = 2 if flip[0] else 1
            for t in texts:
                parser.set(SECTION, t[0], t[column])
            with open(target, "w", encoding="latin-1") as f:
                parser.write(f, space_around_delimiters=False)
            flip[0] = not flip[0]

        measure(f"configparser/Save/{size}", save, min_ns, opts.repetitions, results)
        os.remove(target)

    json.dump({"context": {"peer": f"Python {sys.version.split()[0]} configparser"}, "benchmarks": results},
              sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
