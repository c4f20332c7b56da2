# shellcheck shell=bash
# A throwaway OpenLDAP server on 127.0.0.1: its own configuration and database in a
# folder of the caller's, no system service. Sourced by tests/output/ldap_apply_test.sh,
# tests/loading/ldap_export_apply_test.sh and tests/fixtures/ldap/make_exports.sh.
#
#   qav_slapd_check_tools [command...]  fails, naming what is missing, without slapd,
#                              ldap-utils, the schema files or the extra commands (each
#                              from the Debian package of its name, e.g. sqlite3)
#   qav_slapd_start <folder>   starts it (suffix dc=example,dc=com, admin
#                              cn=admin,dc=example,dc=com / secret); sets QAV_LDAP_URL,
#                              QAV_SLAPD_PID and QAV_SLAPD_CONF
#   qav_slapd_stop             stops it
#   qav_ldap_bind              the ldap* options that bind as the admin (an array)
#   qav_ldap_snapshot          every entry below the suffix, sorted
#   qav_ldap_values_of <dn> <attribute>   the values of one attribute of one entry
#   qav_ldap_apply_and_roll_back <seed> <change> <rollback> <expect> <folder>
#                              the check of a change file and its rollback (see there)
# Needs the Debian packages slapd and ldap-utils.

QAV_LDAP_SUFFIX="dc=example,dc=com"
QAV_LDAP_ADMIN="cn=admin,dc=example,dc=com"
QAV_LDAP_PASSWORD="secret"
QAV_LDAP_URL=
QAV_SLAPD_PID=
QAV_SLAPD_CONF=

qav_slapd_check_tools() {
    local missing=() tool f
    for tool in slapd slapcat ldapadd ldapmodify ldapsearch base64 "$@"; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    if ((${#missing[@]})); then
        echo "FAIL: missing ${missing[*]} (install the Debian packages slapd ldap-utils $*)" >&2
        return 1
    fi
    for f in core cosine inetorgperson; do
        [[ -f /etc/ldap/schema/$f.schema ]] ||
            { echo "FAIL: /etc/ldap/schema/$f.schema missing" >&2; return 1; }
    done
}

qav_slapd_start() {
    local work=$1 port
    mkdir -p "$work/db"
    QAV_SLAPD_CONF="$work/slapd.conf"
    cat >"$QAV_SLAPD_CONF" <<EOF
include /etc/ldap/schema/core.schema
include /etc/ldap/schema/cosine.schema
include /etc/ldap/schema/inetorgperson.schema
modulepath /usr/lib/ldap
moduleload back_mdb
pidfile $work/slapd.pid
database mdb
maxsize 10485760
suffix "$QAV_LDAP_SUFFIX"
rootdn "$QAV_LDAP_ADMIN"
rootpw $QAV_LDAP_PASSWORD
directory $work/db
EOF
    QAV_LDAP_URL=
    for _ in 1 2 3 4 5; do
        port=$((20000 + (RANDOM % 30000)))
        slapd -d 0 -h "ldap://127.0.0.1:$port/" -f "$QAV_SLAPD_CONF" >"$work/slapd.log" 2>&1 &
        QAV_SLAPD_PID=$!
        for _ in $(seq 50); do
            if ldapsearch -x -H "ldap://127.0.0.1:$port" -b "" -s base >/dev/null 2>&1; then
                QAV_LDAP_URL="ldap://127.0.0.1:$port"
                return 0
            fi
            kill -0 "$QAV_SLAPD_PID" 2>/dev/null || break
            sleep 0.2
        done
        kill "$QAV_SLAPD_PID" 2>/dev/null || true
        wait "$QAV_SLAPD_PID" 2>/dev/null || true
        QAV_SLAPD_PID=
    done
    cat "$work/slapd.log" >&2
    echo "FAIL: slapd did not start" >&2
    return 1
}

qav_slapd_stop() {
    if [[ -n $QAV_SLAPD_PID ]]; then
        kill "$QAV_SLAPD_PID" 2>/dev/null || true
        wait "$QAV_SLAPD_PID" 2>/dev/null || true
        QAV_SLAPD_PID=
    fi
}

qav_ldap_bind=(-x -D "$QAV_LDAP_ADMIN" -w "$QAV_LDAP_PASSWORD")

# Every entry below the suffix, one "dn | attribute line" per value, sorted, so that two
# states compare equal whatever the order of values in an entry.
qav_ldap_snapshot() {
    ldapsearch -H "$QAV_LDAP_URL" "${qav_ldap_bind[@]}" -LLL -o ldif-wrap=no \
        -b "$QAV_LDAP_SUFFIX" |
        awk '/^dn:/ { dn = $0 } NF { print dn " | " $0 }' | LC_ALL=C sort
}

# The values of one attribute of one entry, one per line, base-64 decoded.
qav_ldap_values_of() {
    local line name rest
    ldapsearch -H "$QAV_LDAP_URL" "${qav_ldap_bind[@]}" -LLL -o ldif-wrap=no -b "$1" -s base \
        "$2" |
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

# qav_ldap_apply_and_roll_back <seed> <change> <rollback> <expect> <folder>
# Loads the seed LDIF, applies the change file with ldapmodify, and checks every line
# "dn TAB attribute TAB value" of <expect>: the attribute must hold just that value (none
# when it is empty); the change must change something. Then applies the rollback file:
# every entry must be exactly as after the seed. Logs go to <folder>. Exits with
# "FAIL: ..." on the first fault; otherwise sets QAV_LDAP_CHECKED (values checked) and
# QAV_LDAP_RESTORED (values below the suffix restored).
qav_ldap_apply_and_roll_back() {
    local seed=$1 change=$2 rollback=$3 expect=$4 work=$5 before after dn attr expected actual
    ldapadd -H "$QAV_LDAP_URL" "${qav_ldap_bind[@]}" -f "$seed" >"$work/seed.log" 2>&1 ||
        { cat "$work/seed.log" >&2; echo "FAIL: loading $seed" >&2; exit 1; }
    before=$(qav_ldap_snapshot)

    ldapmodify -H "$QAV_LDAP_URL" "${qav_ldap_bind[@]}" -f "$change" >"$work/change.log" 2>&1 ||
        { cat "$work/change.log" "$change" >&2; echo "FAIL: applying $change" >&2; exit 1; }
    QAV_LDAP_CHECKED=0
    while IFS=$'\t' read -r dn attr expected; do
        actual=$(qav_ldap_values_of "$dn" "$attr")
        if [[ $actual != "$expected" ]]; then
            echo "FAIL: after the change $dn $attr is '$actual', expected '$expected'" >&2
            exit 1
        fi
        QAV_LDAP_CHECKED=$((QAV_LDAP_CHECKED + 1))
    done <"$expect"
    ((QAV_LDAP_CHECKED > 0)) || { echo "FAIL: no change to check in $expect" >&2; exit 1; }
    [[ $(qav_ldap_snapshot) != "$before" ]] ||
        { echo "FAIL: $change changed nothing" >&2; exit 1; }

    ldapmodify -H "$QAV_LDAP_URL" "${qav_ldap_bind[@]}" -f "$rollback" >"$work/rollback.log" 2>&1 ||
        { cat "$work/rollback.log" "$rollback" >&2; echo "FAIL: applying $rollback" >&2; exit 1; }
    after=$(qav_ldap_snapshot)
    if [[ $after != "$before" ]]; then
        diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") >&2 || true
        echo "FAIL: the rollback did not restore every value" >&2
        exit 1
    fi
    # shellcheck disable=SC2034  # read by the caller
    QAV_LDAP_RESTORED=$(wc -l <<<"$before")
}
