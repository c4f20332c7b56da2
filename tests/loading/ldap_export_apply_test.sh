#!/usr/bin/env bash
# The change files written for accounts loaded from a real directory export are accepted
# by that directory: a throwaway OpenLDAP server (tests/support/slapd.sh) is filled with
# tests/fixtures/ldap/people_ldapsearch.ldif, the export the accounts were loaded from;
# the LDIF change file written for the accounts whose DN the server wrote in base-64
# ("dn::") is applied with ldapmodify, and every changed value must read as the change
# says; after the rollback file every entry must be exactly as before.
# Usage: ldap_export_apply_test.sh <path of qav_tests>
# Needs slapd and ldap-utils (Debian packages); fails when they are missing.
set -euo pipefail

qav_tests=${1:?usage: ldap_export_apply_test.sh <path of qav_tests>}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fixtures=$here/../fixtures/ldap
# shellcheck source=../support/slapd.sh
source "$here/../support/slapd.sh"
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

qav_slapd_start "$work"
qav_ldap_apply_and_roll_back "$fixtures/people_ldapsearch.ldif" \
    "$work/project/output/${names[0]}" "$work/project/output/${names[1]}" \
    "$work/project/expect.tsv" "$work"
echo "directory export: $QAV_LDAP_CHECKED changed values of base-64 DN accounts checked," \
    "rollback restored $QAV_LDAP_RESTORED values"
echo "1 passed, 0 failed"
