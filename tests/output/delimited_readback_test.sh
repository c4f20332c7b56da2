#!/usr/bin/env bash
# Reads back every delimited file a real run writes with the tools users feed them to:
# the test project of tests/fixtures/e2e/project is copied, one HR account gets a last name
# holding a double quote, both delimiters and a line break (a quoted value over two lines of
# the export) and a first name a spreadsheet would take for a formula; then `qav run` runs
# and the report logs, the HR change and rollback files and the HR account dump are read
# with Python's csv module and loaded with sqlite3 `.import`. Every row of a file must have
# the same number of fields, and the value must come back whole (in the report logs the
# formula-like first name with the apostrophe that makes a spreadsheet show it as text).
# Usage: delimited_readback_test.sh <path of qav> <fixtures folder>
# Needs python3 and sqlite3 (Debian packages).
set -euo pipefail

qav=${1:?usage: delimited_readback_test.sh <path of qav> <fixtures folder>}
fixtures=${2:?usage: delimited_readback_test.sh <path of qav> <fixtures folder>}
for tool in python3 sqlite3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/qav-readback.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$fixtures/e2e/project" "$work/project"
hr="$work/project/input/hr.csv"
grep -q '^E008,hank,Hank,Hill,' "$hr" || { echo "FAIL: the fixture changed" >&2; exit 1; }
# Last name: Hill "H"; Jr,<line break>Sr   First name: =Hank
sed -i 's/^E008,hank,Hank,Hill,/E008,hank,=Hank,"Hill ""H""; Jr,\r\nSr",/' "$hr"

"$qav" run --start-folder "$work/project" --apps 1,2,3 >"$work/out.txt" 2>&1 ||
    { cat "$work/out.txt" >&2; echo "FAIL: qav run" >&2; exit 1; }

out="$work/project/output"
python3 - "$out" "$work/db.sqlite" <<'PY'
import csv, glob, json, os, subprocess, sys

out, db = sys.argv[1], sys.argv[2]
value = 'Hill "H"; Jr,\nSr'
files = [  # (name pattern, delimiter, value expected, first name expected)
    ("E2E_Test_T1_reportlogen.csv", ",", value, "'=Hank"),
    ("E2E_Test_T1_busrulegen.csv", ",", value, "'=Hank"),
    ("E2E_Test_T1_App3_Rect_HR DB.txt", ";", value, "=Hank"),
    ("E2E_Test_T1_App3_Rect_Rollback_HR DB.txt", ";", value, "=Hank"),
    ("zentsysdmp3.txt", ",", value, "=Hank"),
]
failed = False
for table, (name, delim, want, first) in enumerate(files):
    path = os.path.join(out, name)
    with open(path, newline="") as f:
        rows = list(csv.reader(f, delimiter=delim, strict=True))
    counts = {len(r) for r in rows}
    cells = [c for r in rows for c in r]
    problems = []
    if len(counts) != 1:
        problems.append(f"rows of {sorted(counts)} fields")
    if want not in cells:
        problems.append(f"{want!r} not read back")
    if first not in cells:
        problems.append(f"{first!r} not read back")
    # The same file loaded by sqlite3 .import into a table of that many columns.
    n = max(counts)
    t = f"t{table}"
    cols = ", ".join(f"c{i}" for i in range(n))
    subprocess.run(["sqlite3", db, f"CREATE TABLE {t} ({cols});"], check=True)
    subprocess.run(["sqlite3", db, ".mode csv", f".separator \"{delim}\"",
                    f".import '{path}' {t}"], check=True, capture_output=True)
    got = subprocess.run(["sqlite3", "-json", db, f"SELECT * FROM {t} ORDER BY rowid;"],
                         check=True, capture_output=True, text=True).stdout
    loaded = [[r[f"c{i}"] for i in range(n)] for r in (json.loads(got) if got.strip() else [])]
    if loaded != rows:
        problems.append(f"sqlite3 .import gives {len(loaded)} rows unlike the csv module's {len(rows)}")
    print(f"{name}: {len(rows)} rows of {sorted(counts)} fields"
          + ("" if not problems else " -- " + "; ".join(problems)))
    failed = failed or bool(problems)
sys.exit(1 if failed else 0)
PY
echo "every delimited file read back whole"
