#!/usr/bin/env python3
"""Writes the QAV demo project: five applications, one of every input kind, with a few
hundred people and known problems planted among them.

    python3 make_demo.py [--out DIR]

The project files and exports are written into DIR (default: the folder of this script)
and the numbers planted are printed. The output depends only on the seed below, so running
the script again gives the same bytes.

  App1 "Vault"        eDir     LDIF    the identity vault
  App2 "Corp AD"      AD       CSV     with memberOf, special accounts from a file
  App3 "HR DB"        JDBC     CSV     the HR system (authoritative for titles)
  App4 "Finance SAP"  SAP      XML
  App5 "Unix Hosts"   Generic  UNIX    passwd and group files

The project is AUTO: it works in the folder that holds qav_setup_proj.xml, so the folder
can be copied anywhere and run there (`qav run --apps 1,2,3,4,5 --self-analysis`).
"""

import argparse
import base64
import datetime
import os
import random

SEED = 20240611
PROJECT_NAME = "Demo Sync"
PROJECT_NO = "D1"
PREFIX = PROJECT_NAME.replace(" ", "_") + "_" + PROJECT_NO
CUSTOMER = "Northwind Holdings"
INTEGRATOR = "Example Integrators"
CUT_OFF = datetime.date(2017, 12, 1)  # the report option's default date cut-off
# Project files are written as Windows-1252, as the program writes them. The exports come
# in what consultants get from real systems: the Vault's LDIF is ASCII with base-64 values
# for names that are not (as every directory server exports them), the HR database export
# is UTF-8, the AD export is UTF-8 with a byte-order mark (as the usual export scripts write
# it), and the SAP and Unix exports are still Windows-1252.
ENCODING = "cp1252"

FIRST_NAMES = [
    "James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda", "David",
    "Elizabeth", "William", "Barbara", "Richard", "Susan", "Joseph", "Jessica", "Thomas",
    "Sarah", "Charles", "Karen", "Daniel", "Nancy", "Matthew", "Lisa", "Anthony", "Betty",
    "Mark", "Margaret", "Steven", "Sandra", "Andrew", "Ashley", "Joshua", "Kimberly", "Kevin",
    "Emily", "Brian", "Donna", "George", "Michelle", "Edward", "Carol", "Ronald", "Amanda",
    "Timothy", "Melissa", "Jason", "Deborah", "Jeffrey", "Stephanie", "Ryan", "Rebecca",
    "Jacob", "Laura", "Gary", "Sharon", "Nicholas", "Cynthia", "Eric", "Kathleen", "Jos\u00e9",
    "Zo\u00eb", "Ren\u00e9e", "Bj\u00f6rn", "A\u00efsha", "Fran\u00e7ois",
]
LAST_NAMES = [
    "Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis", "Rodriguez",
    "Martinez", "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson", "Taylor", "Moore",
    "Jackson", "Martin", "Lee", "Perez", "Thompson", "White", "Harris", "Sanchez", "Clark",
    "Ramirez", "Lewis", "Robinson", "Walker", "Young", "Allen", "King", "Wright", "Scott",
    "Torres", "Nguyen", "Hill", "Flores", "Green", "Adams", "Nelson", "Baker", "Hall",
    "Rivera", "Campbell", "Mitchell", "Carter", "Roberts", "M\u00fcller", "O'Brien",
    "Sch\u00e4fer", "Dubois",
]
NICKNAMES = {
    "Robert": "Bob", "William": "Bill", "Richard": "Rick", "Michael": "Mike", "Joseph": "Joe",
    "Thomas": "Tom", "Charles": "Chuck", "Daniel": "Dan", "Matthew": "Matt", "Anthony": "Tony",
    "Steven": "Steve", "Andrew": "Andy", "Joshua": "Josh", "Timothy": "Tim", "Edward": "Ed",
    "Jennifer": "Jen", "Elizabeth": "Liz", "Patricia": "Pat", "Margaret": "Maggie",
    "Kimberly": "Kim", "Deborah": "Deb", "Stephanie": "Steph", "Rebecca": "Becky",
    "Nicholas": "Nick", "Jeffrey": "Jeff", "Kathleen": "Kathy", "James": "Jim", "David": "Dave",
}
DEPARTMENTS = {
    "Finance": ["Accountant", "Senior Accountant", "Financial Analyst", "Controller"],
    "Procurement": ["Buyer", "Procurement Officer", "Category Manager"],
    "Sales": ["Account Executive", "Sales Manager", "Sales Assistant"],
    "Engineering": ["Software Engineer", "Senior Engineer", "Engineering Manager"],
    "IT Operations": ["System Administrator", "Network Engineer", "Service Desk Analyst"],
    "Human Resources": ["HR Advisor", "HR Business Partner", "Recruiter"],
    "Marketing": ["Marketing Specialist", "Content Writer", "Brand Manager"],
    "Operations": ["Operations Analyst", "Logistics Coordinator", "Site Supervisor"],
}


# ---- project files --------------------------------------------------------------------

def write_lines(path, lines, encoding=ENCODING, mark=False):
    """CR LF line ends; Windows-1252 bytes unless told otherwise, a UTF-8 byte-order mark
    first when `mark` is set."""
    with open(path, "wb") as f:
        if mark:
            f.write(b"\xef\xbb\xbf")
        for line in lines:
            f.write(line.encode(encoding) + b"\r\n")


def ldif_line(attr, value, counter):
    """An LDIF attribute line: base-64 (`attr::`) for a value that is not plain ASCII."""
    if all(" " <= c <= "~" for c in value) and not value.startswith((" ", ":", "<")):
        return "%s: %s" % (attr, value)
    counter.append(value)
    return "%s:: %s" % (attr, base64.b64encode(value.encode("utf-8")).decode("ascii"))


def element(tag, value):
    return "<%s>%s</%s>" % (tag, value, tag)


def setup_lines(file_name, apps_enabled):
    lines = [
        element("qav_version", "1"),
        element("default_project", "1"),
        '<qav_project projno="%s">' % PROJECT_NO,
        element("qav_project_Name", PROJECT_NAME),
        element("qav_projUID", PROJECT_NO + "DemoSync2406110900"),
        element("qav_cust_Name", CUSTOMER),
        element("qav_si_Name", INTEGRATOR),
        element("qav-proj-path-automan", "AUTO"),
        element("qav-proj-repout-delim", ","),
        # AUTO: the project works in the folder it is opened from, whatever is written here.
        element("qav-proj-path", ""),
        element("qav-proj-file", file_name),
    ]
    for k in range(1, 6):
        lines.append(element("qav-entity-%d" % k, "1" if k in apps_enabled else "0"))
    lines.append("</qav_project>")
    return lines


def app_config_lines(k, app):
    """The 52 lines of an application configuration file."""
    get = app.get
    xml_users = get("xml_user", [])
    lines = [
        element("qav_version", "2"),
        element("qav_project", "1"),
        element("qav_entity_no", str(k)),
        element("qav_entity", app["type"]),
        element("qav-systemname", app["name"]),
        element("qav-global-merge-auth", get("merge", "IDV")),
        element("qav-global-subscribe", get("subscribe", "sync")),
        element("qav-global-publish", get("publish", "sync")),
        element("qav-ent-path-automan", "AUTO"),
        element("qav-ent-returnmethod", "CRLF"),
        element("qav-ent-returnmethod2", ""),
        element("qav-ent-path", ""),
        element("qav-schema-file", schema_file_name(app)),
        element("qav-ent-systemfile", app["file"]),
        element("qav-ent-systemfile2", get("file2", "")),
        element("qav-ent-auxfile1", get("aux", "")),
        element("qav-ent-samfile1", get("sam", "")),
        element("qav-ent-inputtype", app["input"]),
        element("qav-ent-inputtype2", ""),
        element("qav-csv-delim", get("delim", ",")),
        element("qav-csv-delim2", get("delim2", "")),
        element("qav-csv-entitlement-delim", get("ent_delim", ";")),
        element("qav-csv-entitlement-delim2", get("ent_delim2", "")),
        element("qav-csv-header", get("header", "N")),
        element("qav-csv-header2", "N"),
        element("qav-csv-optquotes", "Y"),
        element("qav-csv-optquotes2", "N"),
        element("qav-csv-headerDetect", ""),
        element("qav-header-skip-lines", "0"),
        element("qav-skip-lines-contain", ""),
    ]
    for i in range(5):
        lines.append(element("qav-xml-u1n%d" % (i + 1), xml_users[i] if i < len(xml_users) else ""))
    for i in range(5):
        lines.append(element("qav-xml-u2n%d" % (i + 1), ""))
    lines += [
        element("qav-ldap-base", get("ldap_base", "")),
        element("qav-ldap-user", get("ldap_user", "")),
        element("qav-ldap-active", get("ldap_active", "")),
        element("qav-ldap-inactive", get("ldap_inactive", "")),
        element("qav-ldap-objclass1", get("objclass", "")),
        element("qav-accctrl-attr", get("ctrl_attr", "")),
        element("qav-accctrl-attrval", get("ctrl_value", "")),
    ]
    if k == 1:
        lines += [element("qav-accsec-tdidv-actloc", "1"), element("qav-accsec-teidv-inactloc", "1")]
    else:
        lines += [element("qav-accsec-teent-didv", "1"), element("qav-accsec-tdent-eidv", "1")]
    lines += [
        element("qav-spaccmsk-sel", get("mask_select", "0")),
        element("qav-spaccmsk", get("masks", "")),
        element("qav-spaccmsk-attr", get("mask_attr", "")),
    ]
    assert len(lines) == 52
    return lines


def schema_file_name(app):
    return PREFIX + "_" + app["name"].replace(" ", "_") + "_sch.xml"


def schema_lines(k, app):
    lines = [
        element("qav_version", "1"),
        element("qav_project", "1"),
        element("qav-systemname", app["name"]),
        element("qav-systemtype", app["type"]),
        element("qav_entity", str(k)),
        '<attr-group class-name="User">',
    ]
    for name, code, svmv in app["schema"]:
        lines += [
            "<attr>",
            element("attr-name", name),
            element("attr-name-ref", name),
            element("attr-type", "string"),
            element("attr-svmv", svmv),
            element("attr-length", "255"),
            element("attr-sp1", code),
            "</attr>",
        ]
    lines.append("</attr-group>")
    return lines


def match_lines(apps):
    lines = [
        element("qav_version", "1"),
        element("qav_project", "1"),
        element("qav_project-name", PROJECT_NAME),
        '<qav-rule name="matching">',
    ]
    for i in range(1, 10):
        app = apps.get(i)
        rules = app.get("rules", []) if app and i > 1 else []
        used = bool(rules)
        lines.append('<attr-name class-name="User" MatchNo=%s>' % (i if used else 0))
        lines.append(element("qav-matchno", str(i) if used else "0"))
        lines.append(element("entity-type", app["type"][:12] if app else "-"))
        for p in range(4):
            if p < len(rules):
                idv, other, op = rules[p]
            else:
                idv, other, op = "-1", "-1", ""
            lines += [
                element("idv-name", idv),
                element("app-name", other),
                element("operator", op),
                element("operatorbrkt", ""),
            ]
        lines.append("</attr-name>")
    lines.append("</qav-rule>")
    assert len(lines) == 185
    return lines


def schema_map_lines(apps):
    lines = [
        element("qav_version", "1"),
        element("qav_project", "1"),
        element("qav_project-name", PROJECT_NAME),
    ]
    for k in sorted(apps):
        app = apps[k]
        lines += [
            "<entity>",
            element("entity-no", str(k)),
            element("entity-type", app["type"]),
            element("qav-systemname", app["name"]),
            element("qav-system-state", "1"),
        ]
        for idv, other, merge, sub, pub in app.get("map", []) if k > 1 else []:
            lines += [
                '<qav-rule name="qav-schema-map">',
                element("idv-name", idv),
                element("app-name", other),
                element("merge-auth", merge),
                element("subscribe", sub),
                element("publish", pub),
                element("match", "0"),
                "</qav-rule>",
            ]
        lines.append("</entity>")
    return lines


# ---- the people ---------------------------------------------------------------------------

class Person:
    pass


def ascii_login(first, last, taken):
    base = (first[0] + last).lower()
    base = "".join(c for c in base.encode("ascii", "ignore").decode() if c.isalnum())
    login, n = base, 1
    while login in taken:
        n += 1
        login = base + str(n)
    taken.add(login)
    return login


def mail_of(first, last):
    def clean(s):
        return "".join(c for c in s.encode("ascii", "ignore").decode().lower() if c.isalnum())
    return "%s.%s@example.com" % (clean(first), clean(last))


def file_time(moment):
    """100-nanosecond intervals since 1 January 1601 (a directory's lastLogonTimestamp)."""
    epoch = datetime.datetime(1601, 1, 1)
    delta = moment - epoch
    return str((delta.days * 86400 + delta.seconds) * 10_000_000)


def dmy(moment):
    """A day/month/year time text without leading zeros in date and time parts."""
    return "%d/%d/%d %02d:%02d:%02d" % (moment.day, moment.month, moment.year,
                                         moment.hour, moment.minute, moment.second)


def make_people(rng, count):
    taken, names, people = set(), set(), []
    ids = rng.sample(range(100000, 199999), count)
    while len(people) < count:
        first, last = rng.choice(FIRST_NAMES), rng.choice(LAST_NAMES)
        if (first, last) in names:
            continue
        names.add((first, last))
        p = Person()
        p.first, p.last = first, last
        p.login = ascii_login(first, last, taken)
        p.wid = str(ids[len(people)])
        p.mail = mail_of(first, last)
        p.dept = rng.choice(sorted(DEPARTMENTS))
        p.title = rng.choice(DEPARTMENTS[p.dept])
        p.phone = "+1 555 %04d" % rng.randrange(10000)
        people.append(p)
    return people, taken


def pick(rng, pool, n, taken_flag):
    chosen = [p for p in rng.sample(pool, n)]
    for p in chosen:
        setattr(p, taken_flag, True)
    return chosen


def logon_between(rng, start, end):
    span = int((end - start).total_seconds())
    return start + datetime.timedelta(seconds=rng.randrange(span))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)))
    out = parser.parse_args().out
    rng = random.Random(SEED)
    os.makedirs(os.path.join(out, "input"), exist_ok=True)
    planted = []

    def plant(text, n):
        planted.append((text, n))
        return n

    people, logins = make_people(rng, 300)
    for p in people:
        for flag in ("leaver", "new_hire", "hr_only", "no_ad"):
            setattr(p, flag, False)
    managers = people[:24]
    for p in people:
        p.manager = None if p is people[0] else (people[0] if p in managers else rng.choice(managers[1:]))

    staff = people[24:]
    leavers = pick(rng, staff, 18, "leaver")
    rest = [p for p in staff if not p.leaver]
    new_hires = pick(rng, rest, 8, "new_hire")
    rest = [p for p in rest if not p.new_hire]
    hr_only = pick(rng, rest, 4, "hr_only")
    vault_people = [p for p in people if not p.hr_only]
    active = [p for p in vault_people if not p.leaver]

    base_time = datetime.datetime(2018, 1, 1)
    end_time = datetime.datetime(2024, 5, 31)
    old_start = datetime.datetime(2014, 1, 1)
    old_end = datetime.datetime(2017, 11, 30)

    # ---- App1: Vault (eDir, LDIF) -------------------------------------------------------
    contractors = []
    for i in range(5):
        c = Person()
        c.first, c.last = rng.choice(FIRST_NAMES), rng.choice(LAST_NAMES)
        c.login = ascii_login("x" + c.first, c.last, logins)
        c.wid, c.mail = "", mail_of(c.first, c.last).replace("@", ".ext@")
        c.dept, c.title, c.phone = "Operations", "Contractor", "+1 555 9%03d" % i
        c.manager, c.leaver = rng.choice(managers[1:]), False
        contractors.append(c)
    plant("Vault: contractors without a workforce ID (invalid match value)", len(contractors))
    vault_no_mgr = rng.sample(active[24:], 8)
    plant("Vault: people without a manager (besides the chief executive)", len(vault_no_mgr))
    vault_admins = rng.sample(active[1:40], 5)
    plant("Vault: members of the privileged Admins group", len(vault_admins))
    vault_dormant = rng.sample(active[24:], 15)
    vault_never = rng.sample([p for p in active[24:] if p not in vault_dormant], 6)
    plant("Vault: last login before the cut-off", len(vault_dormant))
    plant("Vault: never logged in", len(vault_never))
    plant("Vault: leavers kept in ou=inactive (login disabled)", len(leavers))

    def vault_dn(p):
        return "cn=%s,ou=%s,o=demo" % (p.login, "inactive" if p.leaver else "users")

    ldif = ["version: 1", ""]
    vault_b64 = []
    for p in vault_people + contractors:
        ldif += ["dn: " + vault_dn(p), "objectClass: inetOrgPerson", "objectClass: top",
                 "cn: " + p.login, ldif_line("givenName", p.first, vault_b64),
                 ldif_line("sn", p.last, vault_b64)]
        if p.wid:
            ldif.append("workforceID: " + p.wid)
        ldif += ["mail: " + p.mail, "title: " + p.title, "telephoneNumber: " + p.phone,
                 "department: " + p.dept]
        if p.manager is not None and p not in vault_no_mgr:
            ldif.append("manager: " + vault_dn(p.manager))
        if p in vault_dormant:
            ldif.append("loginTime: " + dmy(logon_between(rng, old_start, old_end)))
        elif p not in vault_never:
            ldif.append("loginTime: " + dmy(logon_between(rng, base_time, end_time)))
        ldif.append("loginDisabled: " + ("TRUE" if p.leaver else "FALSE"))
        ldif.append("groupMembership: cn=Staff,ou=groups,o=demo")
        if p in vault_admins:
            ldif.append("groupMembership: cn=Admins,ou=groups,o=demo")
        ldif.append("")
    devices = ["printer-%02d" % i for i in (1, 2)]
    for d in devices:
        ldif += ["dn: cn=%s,ou=users,o=demo" % d, "objectClass: device", "cn: " + d, ""]
    plant("Vault: device entries among the users (not a person)", len(devices))
    for g in ("Staff", "Admins"):
        ldif += ["dn: cn=%s,ou=groups,o=demo" % g, "objectClass: groupOfNames", "cn: " + g, ""]
    write_lines(os.path.join(out, "input", "vault.ldif"), ldif)
    write_lines(os.path.join(out, "input", "vault_privileged.txt"),
                ["cn=Admins,ou=groups,o=demo#privileged"])

    # ---- App2: Corp AD (AD, CSV) --------------------------------------------------------
    ad_people = [p for p in vault_people if not p.new_hire] + contractors
    plant("AD: new hires not yet provisioned (Vault orphans)", len(new_hires))
    ad_disabled = rng.sample([p for p in ad_people if not p.leaver and p.wid], 12)
    ad_leaver_enabled = rng.sample(leavers, 6)
    plant("AD: active in Vault but disabled in AD", len(ad_disabled))
    plant("AD: leavers still enabled in AD", len(ad_leaver_enabled))
    ad_nick = rng.sample([p for p in ad_people if p.first in NICKNAMES and p.wid], 10)
    ad_title = rng.sample([p for p in ad_people if p.wid and p not in ad_nick], 15)
    ad_phone = rng.sample([p for p in ad_people if p.wid], 12)
    plant("AD: given name differs (nickname; the Vault overwrites AD)", len(ad_nick))
    plant("AD: title differs (the Vault overwrites AD)", len(ad_title))
    plant("AD: telephone differs (AD overwrites the Vault)", len(ad_phone))
    ad_dormant = rng.sample(ad_people, 20)
    ad_never = rng.sample([p for p in ad_people if p not in ad_dormant], 10)
    plant("AD: last logon before the cut-off", len(ad_dormant))
    plant("AD: never logged on", len(ad_never))
    ad_no_mgr = rng.sample([p for p in ad_people if p.manager is not None], 10)
    plant("AD: staff accounts whose manager is missing", len(ad_no_mgr))
    ad_admins = rng.sample([p for p in active if p.wid][1:60], 6)
    plant("AD: members of Domain Admins (privileged)", len(ad_admins))

    def ad_dn(name, ou="Staff"):
        return "CN=%s,OU=%s,DC=corp,DC=example" % (name, ou)

    def ad_row(login, p, uac, logon, member_of, manager):
        first = NICKNAMES.get(p.first, p.first) if p in ad_nick else p.first
        title = p.title + " (old)" if p in ad_title else p.title
        phone = "+1 555 %04d" % ((int(p.phone[-4:]) + 17) % 10000) if p in ad_phone else p.phone
        dn = ad_dn("%s %s" % (first, p.last), "Disabled" if uac == "514" else "Staff")
        return ",".join([
            '"%s"' % dn, login, first, p.last, p.wid, p.mail, title, phone,
            '"%s"' % manager if manager else "", logon, uac,
            '"%s"' % ";".join(ad_dn(g, "Groups") for g in member_of),
        ])

    def ad_logon(p):
        if p in ad_never:
            return "0"
        if p in ad_dormant:
            return file_time(logon_between(rng, old_start, old_end))
        return file_time(logon_between(rng, base_time, end_time))

    ad = ["distinguishedName,sAMAccountName,givenName,sn,employeeID,mail,title,telephoneNumber,"
          "manager,lastLogonTimestamp,userAccountControl,memberOf"]
    for p in ad_people:
        if p.leaver:
            uac = "512" if p in ad_leaver_enabled else "514"
        else:
            uac = "514" if p in ad_disabled else "512"
        groups = ["Domain Users", "VPN Users" if rng.random() < 0.4 else "Print Users"]
        if p in ad_admins:
            groups.append("Domain Admins")
        manager = None
        if p.manager is not None and p not in ad_no_mgr:
            manager = ad_dn("%s %s" % (p.manager.first, p.manager.last))
        ad.append(ad_row(p.login, p, uac, ad_logon(p), groups, manager))
    ad_dups = rng.sample([p for p in active[24:] if p.wid and p not in new_hires], 4)
    for p in ad_dups:
        ad.append(ad_row("adm-" + p.login, p, "512", ad_logon(p), ["Domain Users", "Server Operators"],
                         None))
    plant("AD: second (admin) accounts sharing a person's employee ID (duplicates)", len(ad_dups))
    ad_orphans = []
    for i in range(9):
        o = Person()
        o.first, o.last = rng.choice(FIRST_NAMES), rng.choice(LAST_NAMES)
        o.login = ascii_login(o.first, o.last, logins)
        o.wid = str(990000 + i)
        o.mail, o.title, o.phone = mail_of(o.first, o.last), "Former employee", "+1 555 0000"
        ad.append(ad_row(o.login, o, "512", ad_logon(o), ["Domain Users"], None))
        ad_orphans.append(o)
    plant("AD: accounts of people unknown to the Vault (AD orphans, unmanaged)", len(ad_orphans))
    plant("AD: contractor accounts without an employee ID (invalid match value)", len(contractors))
    service = ["svc_backup", "svc_sql", "svc_web", "svc_print", "svc_scan"]
    for s in service:
        ad.append(",".join(['"%s"' % ad_dn(s), s, "", s, "", "", "Service",
                            "", "", "0", "512", '"%s"' % ad_dn("Domain Users", "Groups")]))
    plant("AD: service accounts left out by the special-account file", len(service))
    write_lines(os.path.join(out, "input", "corp_ad.csv"), ad, "utf-8", mark=True)
    write_lines(os.path.join(out, "input", "ad_privileged.txt"),
                ["Domain Admins#privileged", "Enterprise Admins#privileged",
                 "Schema Admins#privileged"])
    write_lines(os.path.join(out, "input", "ad_special.txt"), ["sAMAccountName#svc_*"])

    # ---- App3: HR DB (JDBC, CSV) --------------------------------------------------------
    hr_people = [p for p in people]  # everyone HR employs, leavers and new hires included
    plant("HR: employees missing from the Vault (HR orphans)", len(hr_only))
    hr_title = rng.sample([p for p in hr_people if not p.hr_only], 14)
    hr_dept = rng.sample([p for p in hr_people if not p.hr_only and p not in hr_title], 8)
    plant("HR: title differs (HR overwrites the Vault)", len(hr_title))
    plant("HR: department differs (HR overwrites the Vault)", len(hr_dept))
    hr_mail = rng.sample([p for p in hr_people if not p.hr_only], 5)
    plant("HR: mail differs (the Vault overwrites HR)", len(hr_mail))
    plant("HR: leavers inactive in both the Vault and HR (counted, no row)", len(leavers))
    hr = ["empno,login,first_name,last_name,email,job_title,phone,manager_id,status,dept"]
    for p in hr_people:
        title = rng.choice([t for t in DEPARTMENTS[p.dept] if t != p.title]) if p in hr_title else p.title
        dept = rng.choice([d for d in sorted(DEPARTMENTS) if d != p.dept]) if p in hr_dept else p.dept
        mail = p.mail.replace("@example.com", "@mail.example.com") if p in hr_mail else p.mail
        hr.append(",".join([p.wid, p.login, p.first, '"%s"' % p.last, mail, title, p.phone,
                            p.manager.wid if p.manager else "", "T" if p.leaver else "A",
                            '"%s"' % dept]))
    hr_invalid = 3
    for i in range(hr_invalid):
        hr.append(",".join(["", "temp%d" % (i + 1), "Temp", "Worker %d" % (i + 1), "", "Temp", "",
                            "", "A", "Operations"]))
    plant("HR: rows without an employee number (invalid match value)", hr_invalid)
    write_lines(os.path.join(out, "input", "hr_db.csv"), hr, "utf-8")

    # ---- App4: Finance SAP (SAP, XML) ---------------------------------------------------
    sap_people = [p for p in vault_people if p.dept in ("Finance", "Procurement") and not p.new_hire]
    sap_people += rng.sample([p for p in active if p.dept not in ("Finance", "Procurement")], 10)
    sap_people += rng.sample([p for p in leavers if p not in sap_people], 2)
    sap_locked = rng.sample([p for p in sap_people if not p.leaver], 4)
    sap_leaver_open = [p for p in sap_people if p.leaver][:3]
    plant("SAP: active in the Vault but locked in SAP", len(sap_locked))
    plant("SAP: leavers still unlocked in SAP", len(sap_leaver_open))
    sap_all = rng.sample(sap_people, 3)
    plant("SAP: users with SAP_ALL (privileged)", len(sap_all))
    sap_mail = rng.sample(sap_people, 6)
    sap_sn = rng.sample([p for p in sap_people if p not in sap_mail], 4)
    plant("SAP: mail differs (the Vault overwrites SAP)", len(sap_mail))
    plant("SAP: surname differs (merge authority none)", len(sap_sn))
    sap_dormant = rng.sample(sap_people, 8)
    plant("SAP: last logon before the cut-off", len(sap_dormant))

    def sap_user(user, pernr, first, last, mail, title, logon, flag, roles):
        return ["<user>", element("BNAME", user), element("PERNR", pernr), element("VORNA", first),
                element("NACHN", last), element("SMTP_ADDR", mail), element("TITLE", title),
                element("TRDAT", logon), element("UFLAG", flag), element("ROLES", ",".join(roles)),
                "</user>"]

    xml = ['<?xml version="1.0" encoding="windows-1252"?>', "<users>"]
    for p in sap_people:
        if p.leaver:
            flag = "0" if p in sap_leaver_open else "64"
        else:
            flag = "64" if p in sap_locked else "0"
        roles = ["Z_FI_DISPLAY"] + (["Z_FI_AP_CLERK"] if p.dept == "Finance" else ["Z_MM_BUYER"])
        if p in sap_all:
            roles.append("SAP_ALL")
        start, end = (old_start, old_end) if p in sap_dormant else (base_time, end_time)
        xml += sap_user(p.login.upper(), p.wid.zfill(8), p.first,
                        p.last + "-Ng" if p in sap_sn else p.last,
                        p.mail.replace("@", "@fin.") if p in sap_mail else p.mail,
                        p.title, dmy(logon_between(rng, start, end)), flag, roles)
    for i in range(4):
        xml += sap_user("FF_ADMIN%d" % (i + 1), "%08d" % (99990001 + i), "Firefighter", str(i + 1), "",
                        "Emergency access", dmy(logon_between(rng, base_time, end_time)), "0",
                        ["SAP_ALL"])
    plant("SAP: firefighter users unknown to the Vault (SAP orphans, SAP_ALL)", 4)
    xml.append("</users>")
    write_lines(os.path.join(out, "input", "finance_sap.xml"), xml)
    write_lines(os.path.join(out, "input", "sap_privileged.txt"), ["SAP_ALL#privileged"])

    # ---- App5: Unix Hosts (Generic, UNIX) ----------------------------------------------
    unix_people = [p for p in active if p.dept in ("Engineering", "IT Operations") and p.wid]
    system = [("root", 0, "root", "/root", "/bin/bash"), ("daemon", 1, "daemon", "/usr/sbin",
              "/usr/sbin/nologin"), ("bin", 2, "bin", "/bin", "/usr/sbin/nologin"),
              ("sys", 3, "sys", "/dev", "/usr/sbin/nologin"), ("nobody", 65534, "nobody",
              "/nonexistent", "/usr/sbin/nologin"), ("svc_deploy", 998, "Deployment",
              "/srv/deploy", "/bin/sh")]
    passwd = ["%s:x:%d:%d:%s:%s:%s" % (n, uid, uid, c, h, s) for n, uid, c, h, s in system]
    plant("Unix: system and service accounts left out by the mask table", len(system))
    for i, p in enumerate(unix_people):
        passwd.append("%s:x:%d:100:%s %s:/home/%s:/bin/bash" % (p.login, 1001 + i, p.first, p.last,
                                                              p.login))
    unix_orphans = ["olddev", "tmpbuild", "jdoe2"]
    for i, n in enumerate(unix_orphans):
        passwd.append("%s:x:%d:100:%s:/home/%s:/bin/bash" % (n, 2001 + i, n, n))
    plant("Unix: accounts unknown to the Vault (Unix orphans)", len(unix_orphans))
    wheel = rng.sample(unix_people, 4)
    sudo = rng.sample([p for p in unix_people if p not in wheel], 5)
    plant("Unix: members of wheel or sudo (privileged)", len(wheel) + len(sudo))
    groups = [
        "wheel:x:10:" + ",".join(p.login for p in wheel),
        "sudo:x:27:" + ",".join(p.login for p in sudo),
        "developers:x:1000:" + ",".join(p.login for p in unix_people if p.dept == "Engineering"),
        "ops:x:1001:" + ",".join(p.login for p in unix_people if p.dept == "IT Operations"),
    ]
    write_lines(os.path.join(out, "input", "unix_passwd.txt"), passwd)
    write_lines(os.path.join(out, "input", "unix_group.txt"), groups)
    write_lines(os.path.join(out, "input", "unix_privileged.txt"),
                ["wheel#privileged", "sudo#privileged"])

    # ---- the project files --------------------------------------------------------------
    apps = {
        1: dict(type="eDir", name="Vault", input="LDIF", file="vault.ldif",
                aux="vault_privileged.txt", ldap_base="o=demo", ldap_user="ou=users,o=demo",
                ldap_active="ou=users,o=demo", ldap_inactive="ou=inactive,o=demo",
                objclass="inetOrgPerson", ctrl_attr="loginDisabled", ctrl_value="FALSE",
                schema=[("dn", "DN", "SV"), ("cn", "ACCNT", "SV"), ("givenName", "GN", "SV"),
                        ("sn", "SN", "SV"), ("workforceID", "UID", "SV"), ("mail", "MAIL", "SV"),
                        ("title", "", "SV"), ("telephoneNumber", "TEL", "SV"),
                        ("department", "DEPT", "SV"), ("manager", "MGR", "SV"),
                        ("loginTime", "LLOG1", "SV"), ("loginDisabled", "", "SV"),
                        ("groupMembership", "ENTMT", "MV")]),
        2: dict(type="AD", name="Corp AD", input="CSV", file="corp_ad.csv", header="Y",
                aux="ad_privileged.txt", sam="ad_special.txt", mask_select="2",
                mask_attr="sAMAccountName", ldap_base="DC=corp,DC=example",
                ldap_user="OU=Staff,DC=corp,DC=example",
                ldap_inactive="OU=Disabled,DC=corp,DC=example",
                ctrl_attr="userAccountControl", ctrl_value="512",
                schema=[("distinguishedName", "DN", "SV"), ("sAMAccountName", "ACCNT", "SV"),
                        ("givenName", "GN", "SV"), ("sn", "SN", "SV"), ("employeeID", "UID", "SV"),
                        ("mail", "MAIL", "SV"), ("title", "", "SV"),
                        ("telephoneNumber", "TEL", "SV"), ("manager", "MGR", "SV"),
                        ("lastLogonTimestamp", "LLOG1", "SV"), ("userAccountControl", "", "SV"),
                        ("memberOf", "ENTMT", "MV")],
                rules=[("workforceID", "employeeID", "")],
                map=[("givenName", "givenName", "IDV", "sync", "sync"),
                     ("sn", "sn", "IDV", "sync", "sync"),
                     ("mail", "mail", "IDV", "sync", "ignore"),
                     ("title", "title", "IDV", "sync", "sync"),
                     ("telephoneNumber", "telephoneNumber", "App", "sync", "sync")]),
        3: dict(type="JDBC", name="HR DB", input="CSV", file="hr_db.csv", header="Y",
                merge="App", subscribe="ignore", publish="sync",
                ctrl_attr="status", ctrl_value="A",
                schema=[("empno", "UID", "SV"), ("login", "ACCNT", "SV"), ("first_name", "GN", "SV"),
                        ("last_name", "SN", "SV"), ("email", "MAIL", "SV"), ("job_title", "", "SV"),
                        ("phone", "TEL", "SV"), ("manager_id", "MGR", "SV"), ("status", "", "SV"),
                        ("dept", "DEPT", "SV")],
                rules=[("workforceID", "empno", "")],
                map=[("title", "job_title", "App", "ignore", "sync"),
                     ("department", "dept", "App", "ignore", "sync"),
                     ("mail", "email", "IDV", "sync", "ignore")]),
        4: dict(type="SAP", name="Finance SAP", input="XML", file="finance_sap.xml",
                xml_user=["user"], aux="sap_privileged.txt", ent_delim=",",
                ctrl_attr="UFLAG", ctrl_value="0",
                schema=[("BNAME", "ACCNT", "SV"), ("PERNR", "UID", "SV"), ("VORNA", "GN", "SV"),
                        ("NACHN", "SN", "SV"), ("SMTP_ADDR", "MAIL", "SV"), ("TITLE", "", "SV"),
                        ("TRDAT", "LLOG1", "SV"), ("UFLAG", "", "SV"), ("ROLES", "ENTMT", "MV")],
                rules=[("workforceID", "PERNR", "")],
                map=[("mail", "SMTP_ADDR", "IDV", "sync", "ignore"),
                     ("sn", "NACHN", "None", "sync", "sync")]),
        5: dict(type="Generic", name="Unix Hosts", input="UNIX", file="unix_passwd.txt",
                file2="unix_group.txt", delim=":", delim2=":", ent_delim=";", ent_delim2=",",
                aux="unix_privileged.txt", mask_select="1",
                masks="root|daemon|bin|sys|nobody|svc_*|",
                schema=[("NAME", "ACCNT", "SV"), ("password", "X", "SV"), ("uidNumber", "", "SV"),
                        ("gidNumber", "", "SV"), ("gecos", "", "SV"), ("home", "", "SV"),
                        ("SHELL", "", "SV"), ("groups", "ENTMT", "MV")],
                rules=[("cn", "NAME", "")],
                map=[]),
    }
    write_lines(os.path.join(out, "qav_setup_proj.xml"), setup_lines("qav_setup_proj.xml", apps))
    write_lines(os.path.join(out, PREFIX + "_setup.xml"), setup_lines(PREFIX + "_setup.xml", apps))
    for k, app in apps.items():
        write_lines(os.path.join(out, "%s_Ent_%d_conf.xml" % (PREFIX, k)), app_config_lines(k, app))
        write_lines(os.path.join(out, schema_file_name(app)), schema_lines(k, app))
    write_lines(os.path.join(out, PREFIX + "_match.xml"), match_lines(apps))
    write_lines(os.path.join(out, PREFIX + "_schmap.xml"), schema_map_lines(apps))

    counts = [
        ("Vault (LDIF entries of people)", len(vault_people) + len(contractors)),
        ("Corp AD (CSV rows)", len(ad) - 1),
        ("HR DB (CSV rows)", len(hr) - 1),
        ("Finance SAP (XML users)", len(sap_people) + 4),
        ("Unix Hosts (passwd lines)", len(passwd)),
    ]
    print("Demo project %s %s written to %s (seed %d)" % (PROJECT_NAME, PROJECT_NO, out, SEED))
    print("People: %d (%d in the Vault, %d leavers, %d new hires)" % (
        len(people), len(vault_people), len(leavers), len(new_hires)))
    for name, n in counts:
        print("  %-32s %4d" % (name, n))
    print("Encodings:")
    print("  vault.ldif       ASCII, %d names with letters outside ASCII in base-64 (attr::)"
          % len(vault_b64))
    print("  corp_ad.csv      UTF-8 with a byte-order mark, %d rows with such names"
          % sum(1 for row in ad[1:] if not row.isascii()))
    print("  hr_db.csv        UTF-8, %d rows with such names" % sum(1 for row in hr[1:] if not row.isascii()))
    print("  finance_sap.xml  Windows-1252, %d lines with such names"
          % sum(1 for line in xml if not line.isascii()))
    print("  unix_passwd.txt  Windows-1252, %d lines with such names"
          % sum(1 for line in passwd if not line.isascii()))
    print("Planted:")
    for text, n in planted:
        print("  %4d  %s" % (n, text))


if __name__ == "__main__":
    main()
