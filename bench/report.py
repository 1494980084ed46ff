#!/usr/bin/env python3
"""Prints the benchmark table of one run and checks the performance goals.

    report.py --files DIR RESULT.json...

Each RESULT.json is Google Benchmark's JSON output (the peers written in other languages print the
same shape). Each benchmark counts with its fastest repetition. DIR holds the files the run used
(their sizes go into the linear-cost check).
Exit status: 0, or 1 with --strict when a goal fails or a time it needs is missing (never with
--quick, a smoke run whose times mean nothing).
"""
import argparse
import json
import os
import sys

PEERS = [("SimpleIni", "SimpleIni"), ("INIReader", "inih INIReader"), ("TMemIniFile", "FPC TMemIniFile"),
         ("configparser", "Python configparser")]
SIZES = ["de", "big", "big10", "big100"]
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load_results(paths):
    """Times in ns by benchmark: the fastest repetition (each one the mean over many iterations),
    for ours and the peers' alike; other work on the machine only ever adds time."""
    runs, counters, contexts = {}, {}, []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        # memfs.json: the same benchmarks run on a memory file system, kept apart as "Memfs/...".
        prefix = "Memfs/" if os.path.basename(path) == "memfs.json" else ""
        contexts.append(data.get("context", {}))
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate":
                continue
            name = prefix + b.get("run_name", b["name"])
            if b.get("error_occurred"):
                print(f"warning: {name}: {b.get('error_message')}", file=sys.stderr)
                continue
            runs.setdefault(name, []).append(b["real_time"] * UNIT_NS[b.get("time_unit", "ns")])
            for key in ("heap_bytes", "heap_blocks", "lines"):
                if key in b:
                    counters.setdefault(name, {})[key] = b[key]
    return {name: min(v) for name, v in runs.items()}, counters, contexts


def fmt_time(ns):
    if ns is None:
        return "-"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}" if ns / scale < 100 else f"{ns / scale:.0f} {unit}"
    return f"{ns:.0f} ns"


def fmt_ratio(r):
    if r is None:
        return "-"
    return f"{r:.1f}x" if r < 100 else f"{r:.0f}x"


def table(headers, rows):
    widths = [max(len(str(x)) for x in col) for col in zip(headers, *rows)]
    line = lambda cells: "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
    out = [line(headers), "|" + "|".join("-" * (w + 2) for w in widths) + "|"]
    out += [line(r) for r in rows]
    return "\n".join(out)


def main():
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument("--files", required=True, help="the folder holding de.ini, big.ini, ...")
    args.add_argument("--strict", action="store_true", help="exit 1 when a goal fails")
    args.add_argument("--quick", action="store_true", help="a smoke run: print, judge nothing")
    args.add_argument("--files-fs", default="the files' file system",
                      help="the type of the file system holding --files, for the disk save's goal")
    args.add_argument("results", nargs="+")
    opts = args.parse_args()
    t, counters, contexts = load_results(opts.results)
    size = {s: os.path.getsize(os.path.join(opts.files, f"{s}.ini")) for s in SIZES
            if os.path.exists(os.path.join(opts.files, f"{s}.ini"))}
    get = t.get
    ratio = lambda a, b: a / b if a is not None and b else None

    print("## Loading a translation file: parse it, keep the 1096 texts as strings\n")
    rows = []
    for s in SIZES:
        ours = get(f"Lumaro/LoadFromFile/{s}")
        if ours is None:
            continue
        peers = [get(f"{p}/Load/{s}") for p, _ in PEERS]
        rows.append([f"{s}.ini ({size.get(s, 0) / 1e6:.2g} MB)", fmt_time(get(f"Floor/ReadLines/{s}")), fmt_time(ours)]
                    + [fmt_time(x) for x in peers] + [fmt_ratio(ratio(x, ours)) for x in peers])
    print(table(["file", "floor", "TLumaroPrintSys3"] + [label for _, label in PEERS]
                + [f"{label} / ours" for _, label in PEERS], rows))

    print("\n## Saving into a file: read it, set the 1096 keys, write it\n")
    saving = [(p, label) for p, label in PEERS if p != "INIReader"]  # INIReader cannot write
    rows = []
    for s in SIZES:
        ours = get(f"Lumaro/SaveToFile/{s}/nofsync")
        if ours is None:
            continue
        peers = [get(f"{p}/Save/{s}") for p, _ in saving]
        rows.append([f"{s}.ini", fmt_time(ours), fmt_time(get(f"Lumaro/SaveToFile/{s}/fsync"))]
                    + [fmt_time(x) for x in peers] + [fmt_ratio(ratio(x, ours)) for x in peers])
    print(table(["file", "ours, no fsync", "ours, fsync"] + [label for _, label in saving]
                + [f"{label} / ours" for _, label in saving], rows))

    print("\n## The component\n")
    copy = get("Baseline/CopyTexts")
    rows = []
    for name, what in [("Lumaro/Construct", "construction (1096 LoadResString)"),
                       ("Lumaro/Connect", "Connect (1096 cxSetResourceString)"),
                       ("Lumaro/FirstConnect", "Connect into an empty replacement table"),
                       ("Baseline/CopyTexts", "baseline: copy of the 1096 texts"),
                       ("Baseline/AssignTexts", "assignment of the 1096 texts over a copy"),
                       ("Lumaro/FirstLoadFromFile/de", "LoadFromFile, de.ini, into a new component"),
                       ("Lumaro/LoadFromString/de", "LoadFromString, de.ini"),
                       ("Lumaro/LoadFromString/big", "LoadFromString, big.ini"),
                       ("Lumaro/SaveToString", "SaveToString"),
                       ("Lumaro/SaveToFile/de/nofsync", "SaveToFile, de.ini, no fsync"),
                       ("Floor/RenameFile/de", "floor: the save's bytes in a new file renamed over it"),
                       ("Floor/ReplaceFile/de", "file layer: de.ini's bytes replaced by WriteWholeFile, no fsync"),
                       ("Memfs/Lumaro/LoadFromFile/de", "LoadFromFile, de.ini, on tmpfs"),
                       ("Memfs/Lumaro/SaveToFile/de/nofsync", "SaveToFile, de.ini, no fsync, on tmpfs"),
                       ("Memfs/Floor/RenameFile/de", "floor on tmpfs: the save's bytes renamed into place"),
                       ("Memfs/Floor/ReplaceFile/de", "file layer on tmpfs: de.ini's bytes by WriteWholeFile"),
                       ("Lumaro/WriteComponentText", "form text written"),
                       ("Lumaro/ReadComponentText", "form text read")]:
        if get(name) is not None:
            rows.append([what, fmt_time(get(name)), fmt_ratio(ratio(get(name), copy))])
    print(table(["operation", "time", "/ copy of the texts"], rows))
    for name, what in [("Lumaro/Construct", "a new component"), ("Lumaro/HeapGerman", "a component holding de.ini's texts")]:
        c = counters.get(name)
        if c:
            print(f"\nHeap held by {what}: {c['heap_bytes']:.0f} bytes in {c['heap_blocks']:.0f} blocks", end="")
    print("\n")

    print("## Exchanging the German file with translators' tools (each command timed as a process)\n")
    rows = []
    for name, what in [("Exchange/Export/de", "lumaro-ps3 export de.ini (PO)"),
                       ("ini2po/Export/de", "translate-toolkit ini2po (de.ini in UTF-8)"),
                       ("Exchange/Import/de", "lumaro-ps3 import de.po"),
                       ("po2ini/Import/de", "translate-toolkit po2ini"),
                       ("msgfmt/Check/de", "gettext msgfmt --check de.po"),
                       ("msgcat/Rewrite/de", "gettext msgcat de.po (read and written)"),
                       ("Exchange/Import/unknown100000", "lumaro-ps3 import of 100,000 unknown keys"),
                       ("Exchange/Import/obsolete100000", "lumaro-ps3 import of the same entries, obsolete"),
                       ("Exchange/InProcess/Export/de", "export in process (entries, libgettextpo writes)"),
                       ("Exchange/InProcess/Entries/de", "the export's entries alone, in process"),
                       ("Exchange/InProcess/Import/de", "import in process (libgettextpo reads, document rendered)"),
                       ("Edit/SaveThroughServer/de", "lumaro-ps3 edit: one text saved through the server"),
                       ("Edit/ComponentSaveToFile/de", "the component's SaveToFile of de.ini, one text changed")]:
        if get(name) is not None:
            rows.append([what, fmt_time(get(name))])
    print(table(["command", "time"], rows) + "\n")

    goals = []

    def goal(what, value, limit, passed):
        goals.append((what, value, limit, passed))

    # The load against SimpleIni, the fastest peer, and against the floor: on de.ini the per-text work
    # of the 1096 look-ups is most of a load, on big.ini the scan of the other 20,000 lines.
    for s, faster, over in (("de", 10, 6), ("big", 20, 2.5)):
        ours = get(f"Lumaro/LoadFromFile/{s}")
        r = ratio(get(f"SimpleIni/Load/{s}"), ours)
        goal(f"LoadFromFile {s}.ini: SimpleIni / ours", fmt_ratio(r), f">= {faster}x", r is not None and r >= faster)
        r = ratio(ours, get(f"Floor/ReadLines/{s}"))
        goal(f"LoadFromFile {s}.ini: ours / floor", fmt_ratio(r), f"<= {over}x", r is not None and r <= over)
    ours = get("Lumaro/SaveToFile/big/nofsync")
    peers = {label: get(f"{p}/Save/big") for p, label in saving if get(f"{p}/Save/big") is not None}
    fastest = min(peers.items(), key=lambda kv: kv[1]) if peers else (None, None)
    r = ratio(fastest[1], ours)
    goal(f"SaveToFile big.ini, no fsync: fastest peer ({fastest[0]}) / ours", fmt_ratio(r), ">= 10x",
         r is not None and r >= 10)
    for name, what in [("Lumaro/Construct", "construction"), ("Lumaro/Connect", "Connect")]:
        r = ratio(get(name), copy)
        goal(f"{what} / copy of the 1096 texts", fmt_ratio(r), "<= 3x", r is not None and r <= 3)
    # The write path against the load of the same file, and form text read against the copy.
    load_de = get("Lumaro/LoadFromFile/de")
    r = ratio(get("Lumaro/SaveToString"), load_de)
    goal("SaveToString / LoadFromFile de.ini", fmt_ratio(r), "<= 3x", r is not None and r <= 3)
    # SaveToFile on a memory file system (run-all.sh says why); the disk's figures are in the table.
    r = ratio(get("Memfs/Lumaro/SaveToFile/de/nofsync"), get("Memfs/Lumaro/LoadFromFile/de"))
    goal("SaveToFile de.ini, no fsync / LoadFromFile de.ini, both on tmpfs", fmt_ratio(r), "<= 3x",
         r is not None and r <= 3)
    # On the files' own file system, against what writing its bytes into a new file and renaming
    # that over the old one costs there.
    r = ratio(get("Lumaro/SaveToFile/de/nofsync"), get("Floor/RenameFile/de"))
    goal(f"SaveToFile de.ini, no fsync / floor (its bytes renamed into place), both on {opts.files_fs}",
         fmt_ratio(r), "<= 1.5x", r is not None and r <= 1.5)
    r = ratio(get("Lumaro/ReadComponentText"), copy)
    goal("form text read / copy of the 1096 texts", fmt_ratio(r), "<= 8x", r is not None and r <= 8)
    # Linear cost: big.ini -> big10.ini is the goal. For the save, at most 10% above linear in the
    # bytes; for the load, our time over the floor's, which may grow at most 1.1x in that step (the
    # floor itself grows faster than the bytes there: 9 MB no longer stays in the caches). big10.ini -> big100.ini
    # is shown beside them: there the floor grows far faster still (a 59 MB buffer is a fresh mapping
    # whose pages fault in on every read), so only our time over the floor's says something.
    info = []
    for op in ("LoadFromFile", "SaveToFile"):
        suffix = "/nofsync" if op == "SaveToFile" else ""
        for small, large in (("big", "big10"), ("big10", "big100")):
            if small not in size or large not in size:
                continue
            r = ratio(get(f"Lumaro/{op}/{large}{suffix}"), get(f"Lumaro/{op}/{small}{suffix}"))
            growth = size[large] / size[small]
            floor = ratio(get(f"Floor/ReadLines/{large}"), get(f"Floor/ReadLines/{small}"))
            over = [ratio(get(f"Lumaro/{op}/{x}{suffix}"), get(f"Floor/ReadLines/{x}")) for x in (small, large)]
            steps = f"{fmt_ratio(over[0])} -> {fmt_ratio(over[1])}"
            what = f"{op}{' (no fsync)' if suffix else ''} {large}.ini / {small}.ini"
            if large != "big10":
                info.append([f"{what}, {growth:.1f}x the bytes", fmt_ratio(r), fmt_ratio(floor), steps])
                continue
            if op == "LoadFromFile":
                # Judged against the floor's own growth, which this step already makes faster than
                # the bytes'; the plain time growth is shown with the other steps.
                info.append([f"{what}, {growth:.1f}x the bytes", fmt_ratio(r), fmt_ratio(floor), steps])
                g = ratio(over[1], over[0])
                goal(f"{what}: growth of ours / floor", "-" if g is None else f"{steps}: {g:.2f}x", "<= 1.1x",
                     g is not None and g <= 1.1)
            else:
                goal(f"{what}, {growth:.1f}x the bytes", fmt_ratio(r), f"<= {fmt_ratio(1.1 * growth)}",
                     r is not None and r <= 1.1 * growth)

    print("## Goals" + (" (a quick run: not judged)" if opts.quick else "") + "\n")
    # gettext itself is the reference of the exchange; translate-toolkit's ratios are shown below the
    # goals, as information.
    exchange = [("lumaro-ps3 import de.po / msgfmt --check de.po", ratio(get("Exchange/Import/de"), get("msgfmt/Check/de")),
                 "<= 1x", lambda r: r <= 1),
                ("lumaro-ps3 export de.ini / msgcat de.po", ratio(get("Exchange/Export/de"), get("msgcat/Rewrite/de")),
                 "<= 1x", lambda r: r <= 1),
                ("import of 100,000 unknown keys / the same entries obsolete",
                 ratio(get("Exchange/Import/unknown100000"), get("Exchange/Import/obsolete100000")), "<= 3x",
                 lambda r: r <= 3)]
    for what, r, limit, ok in exchange:
        goal(what, fmt_ratio(r), limit, r is not None and ok(r))
    r = ratio(get("Edit/SaveThroughServer/de"), get("Edit/ComponentSaveToFile/de"))
    goal("lumaro-ps3 edit: one text saved through the server / SaveToFile de.ini", fmt_ratio(r), "<= 2x",
         r is not None and r <= 2)
    toolkit = [["ini2po / lumaro-ps3 export", fmt_ratio(ratio(get("ini2po/Export/de"), get("Exchange/Export/de")))],
               ["po2ini / lumaro-ps3 import", fmt_ratio(ratio(get("po2ini/Import/de"), get("Exchange/Import/de")))]]
    # Code-page work is linear: four times the undecodable bytes may take up to twice four times the
    # time (the larger text and its result no longer fit the caches); work that restarted after each
    # such byte would take sixteen times.
    for op in ("UndefinedBytes", "ToUtf8"):
        r = ratio(get(f"CodePage/{op}/SHIFT_JIS/400000"), get(f"CodePage/{op}/SHIFT_JIS/100000"))
        goal(f"{op}, SHIFT_JIS, 400,000 / 100,000 undecodable bytes", fmt_ratio(r), "<= 8x",
             r is not None and r <= 8)

    judged = lambda p: "not judged" if opts.quick else "PASS" if p else "FAIL"
    print(table(["goal", "measured", "limit", "result"], [[w, v, l, judged(p)] for w, v, l, p in goals]))
    print("\nFor information, translate-toolkit's converters beside ours (no goal):\n")
    print(table(["ratio", "measured"], toolkit))
    if info:
        print("\nBeyond the goals, the load's time growth and the next tenfold step (the floor grows with page faults\n"
              "there, not bytes):\n")
        print(table(["step", "ours", "floor", "ours / floor, small -> large"], info))
    peers_run = [c["peer"] for c in contexts if "peer" in c]
    host = next((c for c in contexts if "num_cpus" in c), {})
    if host:
        print(f"\n{host.get('num_cpus')} CPUs at {host.get('mhz_per_cpu')} MHz, load average "
              f"{', '.join(f'{x:.2f}' for x in host.get('load_avg', []))}; peers: {', '.join(peers_run) or '-'}")
    failed = [w for w, _, _, p in goals if not p]
    if opts.quick:
        print("\nQuick run: the times are too short to judge the goals by.")
        return 0
    print(f"\nGoals met: {len(goals) - len(failed)} of {len(goals)}")
    return 1 if opts.strict and failed else 0


if __name__ == "__main__":
    sys.exit(main())
