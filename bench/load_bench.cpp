// Load benchmark: loads a CSV export of accounts through qavLoadEntXSystemtoMem in this
// process and times `wc -l` on the same file in the same run (best of 5 each), then prints
// both times, their ratio (target: load at most 10 x wc) and the store's bytes against
// the export's bytes (target: at most 1.5). With --ldif the export is a directory export
// (LDIF, one entry of 15 lines per account, read by a directory application; target: load
// at most 12 x wc). With --utf16 the CSV export is written in UTF-16 LE with a byte-order
// mark, as some directory export tools write it: the loader converts it to UTF-8 as it
// reads, so its ratio shows what the conversion costs (same target).
//
//   load_bench                        generate 1,000,000 x 10 in a temporary project, run
//   load_bench --accounts N           the same with N accounts
//   load_bench --generate FILE [N]    only write an export of N accounts (default 1,000,000)
//   load_bench FILE                   load FILE (comma-delimited, first line = header
//                                     naming up to 30 attributes)
//   load_bench --ldif ...             any of the above with an LDIF export (FILE: entries
//                                     below ou=people,dc=example,dc=com with the attributes
//                                     of kLdifSchema)
//   load_bench --utf16 ...            any of the CSV forms with the export in UTF-16 LE

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/text.h"
#include "bench_support.h"
#include "loading/account_store.h"
#include "loading/load_driver.h"
#include "project/records.h"
#include "shell/context.h"
#include "shell/load_steps.h"

namespace {

constexpr long long kDefaultAccounts = 1000000;
constexpr int kRuns = 5;

using bench::Rng;
using bench::Seconds;

const char* const kGiven[] = {"Anna", "Bruce", "Chloe", "Dmitri", "Elena", "Farid", "Grace",
                              "Hiro", "Ines",  "Jonas", "Keira",  "Liam",  "Maya",  "Nikolai",
                              "Olga", "Pedro", "Quinn", "Rosa",   "Sven",  "Tariq"};
const char* const kSur[] = {"Anders", "Brown",    "Costa",  "Dubois", "Evans",    "Fischer",
                            "Garcia", "Hansen",   "Ivanov", "Jensen", "Kowalski", "Larsen",
                            "Moreau", "Nakamura", "Olsen",  "Petrov", "Quint",    "Rossi"};
const char* const kDept[] = {"Finance", "Sales", "IT", "HR", "Legal", "Operations", "Support"};
const char* const kTitle[] = {"Analyst", "Engineer", "Manager", "Clerk", "Director", "Consultant"};
const char* const kLocn[] = {"Auckland", "Berlin", "Chicago", "Dublin", "Lyon", "Osaka"};

const char* const kHeader =
    "uid,givenName,sn,mail,department,title,telephone,location,manager,status";

// The LDIF export's attributes: the same ten values as the CSV export and the DN.
const char* const kLdifSchema[] = {
    "dn", "uid",     "givenName",   "sn", "mail", "departmentNumber", "title", "telephoneNumber",
    "l",  "manager", "employeeType"};
const char* const kPeople = ",ou=people,dc=example,dc=com";

// The same accounts as Generate, as a directory would export them.
bool GenerateLdif(const std::string& path, long long accounts) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    Rng rng;
    std::string e;
    char num[64];
    for (long long i = 1; i <= accounts; ++i) {
        const char* g = rng.pick(kGiven);
        const char* s = rng.pick(kSur);
        std::snprintf(num, sizeof num, "u%07lld", i);
        e.clear();
        e += "dn: uid=";
        e += num;
        e += kPeople;
        e += "\nobjectClass: top\nobjectClass: person\nobjectClass: organizationalPerson\n"
             "objectClass: inetOrgPerson\nuid: ";
        e += num;
        e += "\ngivenName: ";
        e += g;
        e += "\nsn: ";
        e += s;
        e += "\nmail: ";
        e += g;
        e += '.';
        e += s;
        e += "@example.com\ndepartmentNumber: ";
        e += rng.pick(kDept);
        e += "\ntitle: ";
        e += rng.pick(kTitle);
        std::snprintf(num, sizeof num, "\ntelephoneNumber: +64 9 %03u %04u\nl: ", rng.next() % 1000,
                      rng.next() % 10000);
        e += num;
        e += rng.pick(kLocn);
        std::snprintf(num, sizeof num, "\nmanager: uid=u%07lld",
                      1 + static_cast<long long>(rng.next()) % accounts);
        e += num;
        e += kPeople;
        e += "\nemployeeType: ";
        e += (rng.next() % 10 == 0) ? "disabled" : "active";
        e += "\n\n";
        out << e;
    }
    return static_cast<bool>(out.flush());
}

// The export written in UTF-16 LE (with its mark) instead of ASCII.
bool g_utf16 = false;

// `ascii` as UTF-16 LE.
std::string Utf16Le(const std::string& ascii) {
    std::string out;
    out.reserve(ascii.size() * 2);
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

bool Generate(const std::string& path, long long accounts) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    Rng rng;
    std::string line;
    if (g_utf16) {
        out << "\xFF\xFE" << Utf16Le(std::string(kHeader) + "\r\n");
    } else {
        out << kHeader << "\r\n";
    }
    char num[32];
    for (long long i = 1; i <= accounts; ++i) {
        const char* g = rng.pick(kGiven);
        const char* s = rng.pick(kSur);
        line.clear();
        std::snprintf(num, sizeof num, "u%07lld", i);
        line += num;
        line += ',';
        line += g;
        line += ',';
        line += s;
        line += ',';
        line += g;
        line += '.';
        line += s;
        line += "@example.com,";
        line += rng.pick(kDept);
        line += ',';
        line += rng.pick(kTitle);
        std::snprintf(num, sizeof num, ",+64 9 %03u %04u,", rng.next() % 1000, rng.next() % 10000);
        line += num;
        line += rng.pick(kLocn);
        std::snprintf(num, sizeof num, ",u%07lld,",
                      1 + static_cast<long long>(rng.next()) % accounts);
        line += num;
        line += (rng.next() % 10 == 0) ? "disabled" : "active";
        line += "\r\n";
        if (g_utf16) {
            out << Utf16Le(line);
        } else {
            out << line;
        }
    }
    return static_cast<bool>(out.flush());
}

std::vector<std::string> HeaderNames(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string header;
    std::getline(in, header);
    if (header.size() >= 2 && header[0] == '\xFF' && header[1] == '\xFE') {
        // UTF-16 LE of ASCII names: every other byte, after the mark.
        std::string names;
        for (std::size_t i = 2; i < header.size(); i += 2) names += header[i];
        header = names;
    }
    if (!header.empty() && header.back() == '\r') header.pop_back();
    std::vector<std::string> names;
    std::size_t start = 0;
    while (names.size() < qav::kMaxRecordValues) {
        const std::size_t cut = header.find(',', start);
        names.push_back(header.substr(start, cut == std::string::npos ? cut : cut - start));
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    return names;
}

void SetUpProject(qav::Context& ctx, const std::filesystem::path& project,
                  const std::filesystem::path& exportFile, bool ldif) {
    ctx.shell.StartFolder = project.string() + "/";
    ctx.project.rec.ProjPath = project.string() + "/";
    ctx.project.SetProjName("Bench");
    ctx.project.rec.ProjNo = "P1";
    ctx.project.rec.AppEnabled[1] = 1;
    ctx.selection.LoadSelection[1] = 1;
    auto& ent = ctx.project.ent;
    ent.systemname[1] = "IDV";
    ent.EntityInputType[1] = ldif ? "LDIF" : "CSV";
    ent.EntityCSVdelim[1] = ",";
    ent.EntityCSVHeaderYN[1] = ldif ? "N" : "Y";
    if (ldif) {
        ent.systemtype[1] = "LDAP";
        ent.EntityLDAPUserContext[1] = "ou=people,dc=example,dc=com";
        ent.EntityLDAPobjClass[1] = "inetOrgPerson";
    }
    ent.EntityFileReturnMethod[1] = "CRLF";
    ent.EntityPathAutoMan[1] = "MAN";
    ent.EntityPath[1] = exportFile.parent_path().string() + "/";
    ent.EntityFileName[1] = exportFile.filename().string();

    qav::SchemaList& rows = ctx.project.schema[1];
    rows.clear();
    const std::vector<std::string> names =
        ldif ? std::vector<std::string>(std::begin(kLdifSchema), std::end(kLdifSchema))
             : HeaderNames(exportFile.string());
    for (const std::string& name : names) {
        qav::EntSchemaR row;
        row.RecNo = static_cast<std::int32_t>(rows.size()) + 1;
        row.attrName = name;
        row.attrNameUp = qav::UpperAscii(name);
        row.attrSVMV = "SV";
        if (name == "uid") {
            row.attrSp1 = "ACCNT";
            ent.StoreSpecialAttr(qav::SpecialCode::ACCNT, 1, name,
                                 static_cast<std::uint8_t>(row.RecNo));
        }
        if (name == "dn") {
            row.attrSp1 = "DN";
            ent.StoreSpecialAttr(qav::SpecialCode::DN, 1, name,
                                 static_cast<std::uint8_t>(row.RecNo));
        }
        rows.push_back(row);
    }
    ctx.project.rec.SchemaLoaded[1] = 1;
    ctx.project.SchemaRowCount[1] = static_cast<int>(rows.size()) + 1;
}

// `wc -l < file`; returns the seconds taken and the count it printed.
double TimeWc(const std::string& path, long long& lines) {
    const std::string cmd = "wc -l < '" + path + "'";
    const auto t0 = std::chrono::steady_clock::now();
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) return -1;
    char buf[64] = {};
    const std::size_t got = std::fread(buf, 1, sizeof buf - 1, p);
    buf[got] = '\0';
    const int status = ::pclose(p);
    const auto t1 = std::chrono::steady_clock::now();
    lines = std::atoll(buf);
    return status == 0 ? Seconds(t1 - t0) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto ldifFlag = std::find(args.begin(), args.end(), "--ldif");
    const bool ldif = ldifFlag != args.end();
    if (ldif) args.erase(ldifFlag);
    const auto utf16Flag = std::find(args.begin(), args.end(), "--utf16");
    g_utf16 = utf16Flag != args.end() && !ldif;
    if (utf16Flag != args.end()) args.erase(utf16Flag);
    const auto generate = ldif ? GenerateLdif : Generate;
    long long accounts = kDefaultAccounts;
    if (args.size() >= 2 && args[0] == "--generate") {
        if (args.size() >= 3) accounts = std::atoll(args[2].c_str());
        if (!generate(args[1], accounts)) {
            std::cerr << "cannot write " << args[1] << "\n";
            return 1;
        }
        std::cout << "wrote " << accounts << " accounts to " << args[1] << "\n";
        return 0;
    }
    if (args.size() >= 2 && args[0] == "--accounts") {
        accounts = std::atoll(args[1].c_str());
        args.clear();
    }

    // One folder per run: two runs at the same time must not load each other's files.
    const auto project = std::filesystem::temp_directory_path() /
                         ("qav_load_bench_" + std::to_string(static_cast<long>(::getpid())));
    std::filesystem::remove_all(project);
    std::filesystem::create_directories(project / "input");
    std::filesystem::create_directories(project / "output");
    std::filesystem::path exportFile;
    if (args.empty()) {
        exportFile = project / "input" / (ldif ? "accounts.ldif" : "accounts.csv");
        std::cout << "generating " << accounts << " accounts x 10 attributes"
                  << (ldif      ? " (LDIF)"
                      : g_utf16 ? " (UTF-16 LE)"
                                : "")
                  << "...\n";
        if (!generate(exportFile.string(), accounts)) {
            std::cerr << "cannot write " << exportFile << "\n";
            return 1;
        }
    } else {
        exportFile = std::filesystem::absolute(args[0]);
    }
    const auto exportBytes = std::filesystem::file_size(exportFile);

    qav::NullHost host;
    // One load in a fresh program state, as a new report run has; returns seconds, or a
    // negative number when the load fails.
    std::size_t storeBytes = 0;
    std::size_t storeAccounts = 0;
    const std::filesystem::path dumpFile = project / "output" / "zentsysdmp1.txt";
    std::uintmax_t dumpBytes = 0;
    auto load = [&]() {
        qav::Context ctx(host);
        SetUpProject(ctx, project, exportFile, ldif);
        const auto t0 = std::chrono::steady_clock::now();
        const int r = qav::qavLoadEntXSystemtoMem(ctx, 1);
        const double s = Seconds(std::chrono::steady_clock::now() - t0);
        if (r != 0) {
            std::cerr << "load failed with result " << r << "\n";
            return -1.0;
        }
        storeBytes = ctx.stores[1].accounts.bytesReserved();
        storeAccounts = ctx.stores[1].accounts.size();
        std::error_code ec;
        dumpBytes = std::filesystem::file_size(dumpFile, ec);
        // Each load writes three to four times the export; removed at once, those bytes
        // never go to the disk, so that one run's writing does not slow the next.
        for (const auto& e : std::filesystem::directory_iterator(project / "output")) {
            std::filesystem::remove(e.path(), ec);
        }
        return s;
    };

    double bestLoad = 1e30;
    double bestWc = 1e30;
    long long wcLines = 0;
    for (int run = 0; run < kRuns; ++run) {
        const double s = load();
        if (s < 0) return 1;
        bestLoad = std::min(bestLoad, s);
        const double wc = TimeWc(exportFile.string(), wcLines);
        if (wc < 0) {
            std::cerr << "wc -l failed\n";
            return 1;
        }
        bestWc = std::min(bestWc, wc);
    }

    std::printf("export:      %s\n", exportFile.string().c_str());
    std::printf("lines (wc):  %lld, accounts stored: %zu\n", wcLines, storeAccounts);
    std::printf("wc -l:       %.3f s (best of %d)\n", bestWc, kRuns);
    std::printf(
        "load:        %.3f s (best of %d, with its export copy, load log and the "
        "account dump of %.0f MB)\n",
        bestLoad, kRuns, static_cast<double>(dumpBytes) / 1e6);
    std::printf("load / wc:   %.2f (target <= %d)\n", bestLoad / bestWc, ldif ? 12 : 10);
    std::printf("store bytes: %zu, export bytes: %llu, store / export: %.3f (target <= 1.5)\n",
                storeBytes, static_cast<unsigned long long>(exportBytes),
                static_cast<double>(storeBytes) / static_cast<double>(exportBytes));
    std::filesystem::remove_all(project);
    return 0;
}
