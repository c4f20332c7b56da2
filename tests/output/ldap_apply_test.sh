#!/usr/bin/env bash
# Applies change files written by the report output to real systems:
#  - an LDIF change file and its rollback to a throwaway OpenLDAP server on 127.0.0.1
#    (own config and database in a temporary folder, no system service): every changed
#    value must read as the change says, and after the rollback every entry must be
#    exactly as before;
#  - a delimited change file and its rollback, named by their SQL*Loader control files,
#    loaded into a staging table with sqlite3: one row per line, the changed value in its
#    column.
# Usage: ldap_apply_test.sh <path of qav_tests>
# Needs slapd, ldap-utils and sqlite3 (Debian packages); fails when they are missing.
set -euo pipefail

qav_tests=${1:?usage: ldap_apply_test.sh <path of qav_tests>}

missing=()
for tool in slapd ldapadd ldapmodify ldapsearch sqlite3 base64; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if ((${#missing[@]})); then
    echo "FAIL: missing ${missing[*]} (install the Debian packages slapd ldap-utils sqlite3)" >&2
    exit 1
fi
schema_dir=/etc/ldap/schema
module_dir=/usr/lib/ldap
for f in core cosine inetorgperson; do
    [[ -f $schema_dir/$f.schema ]] || { echo "FAIL: $schema_dir/$f.schema missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/qav-apply.XXXXXX")
slapd_pid=
cleanup() {
    if [[ -n $slapd_pid ]]; then
        kill "$slapd_pid" 2>/dev/null || true
        wait "$slapd_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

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
ldif_change="$out/${names[0]}"
ldif_rollback="$out/${names[1]}"
control_change="$out/${names[2]}"
control_rollback="$out/${names[3]}"

# ---- a directory server of our own ----
mkdir -p "$work/db"
cat >"$work/slapd.conf" <<EOF
include $schema_dir/core.schema
include $schema_dir/cosine.schema
include $schema_dir/inetorgperson.schema
modulepath $module_dir
moduleload back_mdb
pidfile $work/slapd.pid
database mdb
maxsize 10485760
suffix "dc=example,dc=com"
rootdn "cn=admin,dc=example,dc=com"
rootpw secret
directory $work/db
EOF

url=
for try in 1 2 3 4 5; do
    port=$((20000 + (RANDOM % 30000)))
    slapd -d 0 -h "ldap://127.0.0.1:$port/" -f "$work/slapd.conf" >"$work/slapd.log" 2>&1 &
    slapd_pid=$!
    for _ in $(seq 50); do
        if ldapsearch -x -H "ldap://127.0.0.1:$port" -b "" -s base >/dev/null 2>&1; then
            url="ldap://127.0.0.1:$port"
            break
        fi
        kill -0 "$slapd_pid" 2>/dev/null || break
        sleep 0.2
    done
    [[ -n $url ]] && break
    kill "$slapd_pid" 2>/dev/null || true
    wait "$slapd_pid" 2>/dev/null || true
    slapd_pid=
done
[[ -n $url ]] || { cat "$work/slapd.log" >&2; fail "slapd did not start"; }

bind=(-x -H "$url" -D "cn=admin,dc=example,dc=com" -w secret)

# Every entry below the base, one "dn | attribute line" per value, sorted, so that two
# states compare equal whatever the order of values in an entry.
snapshot() {
    ldapsearch "${bind[@]}" -LLL -o ldif-wrap=no -b "dc=example,dc=com" |
        awk '/^dn:/ { dn = $0 } NF { print dn " | " $0 }' | LC_ALL=C sort
}

# The values of one attribute of one entry, one per line, base64 decoded.
values_of() {
    ldapsearch "${bind[@]}" -LLL -o ldif-wrap=no -b "$1" -s base "$2" |
        while IFS= read -r line; do
            name=${line%%:*}
            [[ ${name,,} == "${2,,}" ]] || continue
            rest=${line#*:}
            if [[ $rest == :* ]]; then
                printf '%s\n' "${rest#: }" | base64 -d
                printf '\n'
            else
                printf '%s\n' "${rest# }"
            fi
        done
}

ldapadd "${bind[@]}" -f "$work/project/seed.ldif" >"$work/seed.log" 2>&1 ||
    { cat "$work/seed.log" >&2; fail "loading the accounts"; }
before=$(snapshot)

ldapmodify "${bind[@]}" -f "$ldif_change" >"$work/change.log" 2>&1 ||
    { cat "$work/change.log" >&2; fail "applying $ldif_change"; }
checked=0
while IFS=$'\t' read -r dn attr expected; do
    actual=$(values_of "$dn" "$attr")
    [[ $actual == "$expected" ]] ||
        fail "after the change $dn $attr is '$actual', expected '$expected'"
    checked=$((checked + 1))
done <"$work/project/expect_dir.tsv"
((checked > 0)) || fail "no directory change to check"
[[ $(snapshot) != "$before" ]] || fail "the change file changed nothing"

ldapmodify "${bind[@]}" -f "$ldif_rollback" >"$work/rollback.log" 2>&1 ||
    { cat "$work/rollback.log" >&2; fail "applying $ldif_rollback"; }
after=$(snapshot)
if [[ $after != "$before" ]]; then
    diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") >&2 || true
    fail "the rollback did not restore every value"
fi
echo "directory: $checked changed values checked, rollback restored $(wc -l <<<"$before") values"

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
