#!/usr/bin/env bash
# The change files written for accounts loaded from a real directory export are accepted
# by that directory: a throwaway OpenLDAP server (tests/fixtures/ldap/slapd_env.sh) is
# filled with tests/fixtures/ldap/people_ldapsearch.ldif, the export the accounts were
# loaded from; the LDIF change file written for the accounts whose DN the server wrote in
# base-64 ("dn::") is applied with ldapmodify, and every changed value must read as the
# change says; after the rollback file every entry must be exactly as before.
# Usage: ldap_export_apply_test.sh <path of qav_tests>
# Needs slapd and ldap-utils (Debian packages); fails when they are missing.
set -euo pipefail

qav_tests=${1:?usage: ldap_export_apply_test.sh <path of qav_tests>}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fixtures=$here/../fixtures/ldap
# shellcheck source=../fixtures/ldap/slapd_env.sh
source "$fixtures/slapd_env.sh"
qav_slapd_check_tools

work=$(mktemp -d "${TMPDIR:-/tmp}/qav-export-apply.XXXXXX")
trap 'qav_slapd_stop; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

QAV_LDAP_APPLY_OUT="$work/project" "$qav_tests" --gtest_filter='LdapExportApplyTest.*' \
    >"$work/gtest.log" 2>&1 || { cat "$work/gtest.log" >&2; fail "writing the change files"; }
[[ -f $work/project/files.txt ]] ||
    { cat "$work/gtest.log" >&2; fail "$qav_tests wrote no change files (no LdapExportApplyTest?)"; }
mapfile -t names <"$work/project/files.txt"
change="$work/project/output/${names[0]}"
rollback="$work/project/output/${names[1]}"

qav_slapd_start "$work"
bind=(-H "$QAV_LDAP_URL" "${qav_ldap_bind[@]}")

# Every entry below the base, one "dn | attribute line" per value, sorted.
snapshot() {
    ldapsearch "${bind[@]}" -LLL -o ldif-wrap=no -b "$QAV_LDAP_SUFFIX" |
        awk '/^dn:/ { dn = $0 } NF { print dn " | " $0 }' | LC_ALL=C sort
}

# The values of one attribute of one entry, one per line, base-64 decoded.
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

ldapadd "${bind[@]}" -f "$fixtures/people_ldapsearch.ldif" >"$work/seed.log" 2>&1 ||
    { cat "$work/seed.log" >&2; fail "loading the export"; }
before=$(snapshot)

ldapmodify "${bind[@]}" -f "$change" >"$work/change.log" 2>&1 ||
    { cat "$work/change.log" "$change" >&2; fail "applying $change"; }
checked=0
while IFS=$'\t' read -r dn attr expected; do
    actual=$(values_of "$dn" "$attr")
    [[ $actual == "$expected" ]] ||
        fail "after the change $dn $attr is '$actual', expected '$expected'"
    checked=$((checked + 1))
done <"$work/project/expect.tsv"
((checked > 0)) || fail "no change to check"

ldapmodify "${bind[@]}" -f "$rollback" >"$work/rollback.log" 2>&1 ||
    { cat "$work/rollback.log" "$rollback" >&2; fail "applying $rollback"; }
after=$(snapshot)
if [[ $after != "$before" ]]; then
    diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") >&2 || true
    fail "the rollback did not restore every value"
fi
echo "directory export: $checked changed values of base-64 DN accounts checked," \
    "rollback restored $(wc -l <<<"$before") values"
echo "1 passed, 0 failed"
