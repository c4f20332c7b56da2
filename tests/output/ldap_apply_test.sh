#!/usr/bin/env bash
# Applies change files written by the report output to real systems:
#  - an LDIF change file and its rollback to a throwaway OpenLDAP server on 127.0.0.1
#    (tests/support/slapd.sh: own config and database in a temporary folder, no system
#    service): every changed value must read as the change says, and after the rollback
#    every entry must be exactly as before;
#  - a delimited change file and its rollback, named by their SQL*Loader control files,
#    loaded into a staging table with sqlite3: one row per line, the changed value in its
#    column.
# Usage: ldap_apply_test.sh <path of qav_tests>
# Needs slapd, ldap-utils and sqlite3 (Debian packages); fails when they are missing.
set -euo pipefail

qav_tests=${1:?usage: ldap_apply_test.sh <path of qav_tests>}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../support/slapd.sh
source "$here/../support/slapd.sh"
qav_slapd_check_tools sqlite3

work=$(mktemp -d "${TMPDIR:-/tmp}/qav-apply.XXXXXX")
trap 'qav_slapd_stop; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# ---- the files under test ----
QAV_APPLY_OUT="$work/project" "$qav_tests" --gtest_filter='ApplyFilesTest.*' >"$work/gtest.log" 2>&1 ||
    { cat "$work/gtest.log" >&2; fail "writing the change files"; }
[[ -f $work/project/files.txt ]] ||
    { cat "$work/gtest.log" >&2; fail "$qav_tests wrote no change files (no ApplyFilesTest?)"; }
out="$work/project/output"
mapfile -t names <"$work/project/files.txt"
control_change="$out/${names[2]}"
control_rollback="$out/${names[3]}"

# ---- a directory server of our own ----
qav_slapd_start "$work"
qav_ldap_apply_and_roll_back "$work/project/seed.ldif" "$out/${names[0]}" "$out/${names[1]}" \
    "$work/project/expect_dir.tsv" "$work"
echo "directory: $QAV_LDAP_CHECKED changed values checked," \
    "rollback restored $QAV_LDAP_RESTORED values"

# ---- a staging table loaded as the control files describe ----
# load_table <control file> <table>: the infile and the column list come from the
# control file; fields are ";"-separated, optionally in double quotes.
load_table() {
    local control=$1 table=$2 infile columns
    infile=$(sed -n "s/^infile '\\(.*\\)'\\r\$/\\1/p" "$control")
    columns=$(sed -n 's/^( \(.*\) )\r$/\1/p' "$control")
    [[ -n $infile && -n $columns ]] || fail "$control has no infile or column list"
    [[ -f $out/$infile ]] || fail "$control names $infile, which does not exist"
    sqlite3 "$work/staging.db" "CREATE TABLE $table ($columns);" ||
        fail "creating $table from $control"
    sqlite3 "$work/staging.db" ".mode csv" ".separator ;" ".import '$out/$infile' $table" ||
        fail "importing $infile"
    local rows lines
    rows=$(sqlite3 "$work/staging.db" "SELECT count(*) FROM $table;")
    lines=$(wc -l <"$out/$infile")
    [[ $rows == "$lines" ]] || fail "$table has $rows rows for $lines lines of $infile"
    echo "$table: $rows rows from $infile"
}
load_table "$control_change" staging
load_table "$control_rollback" staging_rollback

checked=0
while IFS=$'\t' read -r login column new old; do
    got=$(sqlite3 "$work/staging.db" "SELECT \"$column\" FROM staging WHERE login = '$login';")
    [[ $got == "$new" ]] || fail "staging $login $column is '$got', expected '$new'"
    got=$(sqlite3 "$work/staging.db" \
        "SELECT \"$column\" FROM staging_rollback WHERE login = '$login';")
    [[ $got == "$old" ]] || fail "staging_rollback $login $column is '$got', expected '$old'"
    checked=$((checked + 1))
done <"$work/project/expect_table.tsv"
((checked > 0)) || fail "no table change to check"
echo "table: $checked changed values checked"
echo "1 passed, 0 failed"
