#!/usr/bin/env python3
"""What every translation under examples/translations must show, one step a run, and the README's
table of them compared with what lumaro-ps3 check counts (its column of texts that do not fit, the
preview page's measure, is compared by the browser test, tests/preview).

  shipped.py TOOL SOURCE_DIR STEP [FILE]

STEP is check or form with FILE (a name under examples/translations), or readme for all
of them. Each file's code page comes from examples/translations/codepages.tsv. Exit
status 0 when the step holds, else 1 with what differs on standard error.
"""
import json
import pathlib
import re
import subprocess
import sys
import tempfile

class Failed(Exception):
    pass


def run(tool, *args, cwd=None):
    done = subprocess.run([tool, *args], cwd=cwd, capture_output=True)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def must(tool, *args, cwd=None):
    code, out, err = run(tool, *args, cwd=cwd)
    if code != 0:
        raise Failed(f"lumaro-ps3 {' '.join(args)} exited {code}:\n{out}{err}")
    return out


def code_pages(source):
    rows = {}
    lines = (source / "examples/translations/codepages.tsv").read_text(encoding="utf-8").splitlines()
    if lines[0].split("\t") != ["file", "codepage", "language"]:
        raise Failed("codepages.tsv: the header must be file, codepage, language")
    for line in lines[1:]:
        name, cp, language = line.split("\t")
        rows[name] = (cp, language)
    return rows


def shipped(source):
    return sorted(p.name for p in (source / "examples/translations").glob("*.ini"))


def code_page(source, name):
    rows = code_pages(source)
    if name not in rows:
        raise Failed(f"{name} has no row in examples/translations/codepages.tsv: add its code page there")
    return rows[name][0]


def check_json(tool, source, name, *more):
    path = source / "examples/translations" / name
    code, out, err = run(tool, "check", "--json", "--codepage", code_page(source, name), *more, str(path))
    if code > 1:
        raise Failed(f"check {name} exited {code}: {err}")
    return json.loads(out)


def step_check(tool, source, name):
    report = check_json(tool, source, name)
    if report["problems"]:
        raise Failed(f"{name}: {len(report['problems'])} problems:\n" +
                     "\n".join(f"  line {p['line']}: {p['message']}" for p in report["problems"]))
    if report["total"]["missing"] or report["total"]["empty"]:
        raise Failed(f"{name}: {report['total']['missing']} texts missing, {report['total']['empty']} empty")


def step_form(tool, source, name):
    cp = code_page(source, name)
    translated = check_json(tool, source, name)["total"]["translated"]
    with tempfile.TemporaryDirectory() as scratch:
        form = pathlib.Path(scratch) / "Form1.dfm"
        must(tool, "form", "--from-ini", str(source / "examples/translations" / name), "--codepage", cp, "-o", str(form))
        out = must(tool, "form", "--codepage", cp, str(form))
    applied = re.search(r"applies (\d+) of 1096 texts different from the defaults", out)
    if not applied or int(applied.group(1)) != translated:
        raise Failed(f"{name}: the form should apply its {translated} translated texts; lumaro-ps3 form says:\n{out}")


def table_rows(text, heading):
    """The rows of the first Markdown table after `heading`, as lists of cells."""
    at = text.find(heading)
    if at < 0:
        raise Failed(f"no heading {heading!r}")
    rows = []
    for line in text[at:].splitlines()[1:]:
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if not set("".join(cells)) <= set("-: "):
                rows.append(cells)
        elif rows:
            break
    return rows[1:]  # without the header


def leading_number(cell):
    m = re.match(r"\d+", cell)
    return int(m.group()) if m else None


def step_readme(tool, source):
    rows = table_rows((source / "README.md").read_text(encoding="utf-8"), "## Shipped translations")
    by_file = {}
    for cells in rows:
        m = re.search(r"examples/translations/([^`]+)`", cells[1])
        if not m:
            raise Failed(f"README: a row names no file: {cells}")
        by_file[m.group(1)] = cells
    problems = []
    pages = code_pages(source)
    for name in shipped(source):
        report = check_json(tool, source, name)
        wanted = [pages.get(name, ("?", "?"))[1], f"`examples/translations/{name}`", code_page(source, name),
                  str(report["total"]["translated"]), str(report["total"]["equal"])]
        cells = by_file.pop(name, None)
        if cells is None:
            problems.append(f"README: no row for {name}; it should begin: | " + " | ".join(wanted) + " |")
            continue
        got = [cells[0], cells[1], cells[2], str(leading_number(cells[3])), str(leading_number(cells[4]))]
        if got != wanted:
            problems.append(f"README: the row of {name} says {got}, lumaro-ps3 says {wanted}")
    for name in by_file:
        problems.append(f"README: a row for {name}, which examples/translations does not hold")
    if problems:
        raise Failed("\n".join(problems))


def main(argv):
    tool, source, step = argv[1], pathlib.Path(argv[2]), argv[3]
    steps = {
        "check": lambda n: step_check(tool, source, n),
        "form": lambda n: step_form(tool, source, n),
    }
    try:
        if step in steps:
            steps[step](argv[4])
        elif step == "readme":
            step_readme(tool, source)
        else:
            raise Failed(f"unknown step {step}")
    except Failed as e:
        print(f"shipped.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
