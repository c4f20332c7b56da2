#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/host.h"
#include "base/load_io.h"
#include "base/system_log.h"
#include "base/text.h"
#include "loading/account_store.h"
#include "loading/load_settings.h"
#include "loading/load_time.h"
#include "loading/stores.h"
#include "project/records.h"

namespace qav {

// The working state of one load, shared by the driver and the readers; a fresh one per
// load. Scan positions and the raw line of the CSV reader are locals of the reader.
struct xMemLoadVarR {
    std::int32_t fieldCount = 1;  // next value slot
    std::int32_t Count = 1;       // main-loop line counter
    std::int32_t XMLcount = 0;
    std::int32_t LDIFcount = 0;
    std::int32_t CSVcount = 0;
    std::int32_t InScopeCount = 0;  // records kept
    std::string SearchContext;
    std::string CurrentContext;
    std::string InactiveSearchContext;
    // The LDIF object-class filter: "OBJECTCLASS: " (or "OBJECTCLASS=" in the LDIF ver1
    // dialect) and the upper-case object class; empty when every entry counts as a person.
    std::string ObjClassFilter;
    bool ForceEnd = false;
    bool RecWritten = false;
    bool StartBlockFound = false;
    bool AttrHeaderWritten = false;
    bool xAttrDone = false;
    bool xAttrContextInscope = false;
    BText<12> xSystemType;      // "LDAP" once the directory set-up has run
    std::int32_t EntdnIdx = 0;  // value position of the DN attribute (0: none)
};

// Value positions the progress and label lines show, found once the position map is built
// (0 when absent).
struct LoadPositions {
    int uidPos = 0;
    int namingPos = 0;
    int dnPos = 0;
    int firstNamePos = 0;
    int lastNamePos = 0;
    int matchPos = 1;  // App1: the UID attribute; others: matching rule 1's attribute
};

// The progress-list paging counters of the run (ListBoxPageCount, ListBoxVerboseCount,
// ListboxPageLines), which go on counting from one load to the next.
struct ProgressListCounts {
    std::int32_t& pageCount;
    std::int32_t& verboseCount;
    std::int32_t pageLines = 50;
};

// What a load calls besides its stores: the host, the system log, the Stop button's flag
// (read after every host.pump()) and the progress-list counters.
struct LoadServices {
    Host& host;
    SystemLog& log;
    const bool& stopRequested;
    ProgressListCounts progress;
};

// One load of one application: the driver's working state, the scratch account, the
// open files and the services the readers share (next line, keeping an account, the
// progress-list counters).
class LoadSession {
public:
    LoadSession(const LoadSettings& loadSettings, Project& loadProject, Stores& loadStores,
                const LoadServices& services)
        : app(loadSettings.app),
          settings(loadSettings),
          project(loadProject),
          stores(loadStores),
          host(services.host),
          log(services.log),
          stopRequested(services.stopRequested),
          progress(services.progress) {}
    LoadSession(const LoadSession&) = delete;
    LoadSession& operator=(const LoadSession&) = delete;

    const int app;
    const LoadSettings& settings;
    // The schema and settings of the application; the load fills its special-attribute
    // indexes and special-account masks and sets its store flag.
    Project& project;
    Stores& stores;
    Host& host;
    SystemLog& log;
    const bool& stopRequested;
    ProgressListCounts progress;
    xMemLoadVarR v;
    LoadPositions positions;
    SpecialAccountSetup special;
    xTempSysR temp;
    LineReader input;
    LineWriter loadLog;     // "zentloadfilelog<n>.txt"
    LineWriter exportCopy;  // "zentloadfilexport<n>.txt"
    std::string inputPath;  // the file being read
    // A record needed more than 30 value slots: the load ends with 77.
    bool valueLimitHit = false;
    // The input line number of the record that hit the value limit.
    long long valueLimitLine = 0;
    // Characters of the input that did not decode (each named in the load log).
    long long undecodable = 0;
    // The input line a delimited record starts in (its value may go on over further lines).
    long long recordLine = 0;
    // The record went on over several lines: its line breaks are data.
    bool recordJoined = false;
    // Values of kept accounts cut to kMaxValueBytes (each has its load-log line).
    int valuesCut = 0;
    // Writes "zentsysdmp<n>.txt" alongside the load; started once the position map is
    // built, kept only when the load ends with accounts.
    AccountDumpWriter dump;

    // The next input line: the pending line when one was handed back, otherwise the next
    // line of the file. The view stays valid until the next call.
    bool nextLine(std::string_view& line);
    // Hands a line back; the next call of nextLine returns it (the LDIF reader meets the
    // first line of the next entry this way).
    void setPendingLine(std::string_view line);
    bool inputAtEnd();
    // The first byte of the line nextLine would return next, without reading it (the last
    // view stays valid); -1 when that is not known without reading on. An empty line gives
    // '\n'.
    int peekLineStart() const {
        if (m_hasPending) {
            return m_pending.empty() ? '\n' : static_cast<unsigned char>(m_pending[0]);
        }
        return input.peekFirstByte();
    }

    // A kept record: InScopeCount + 1, RecNo := InScopeCount, appended to the store. A
    // value cut to kMaxValueBytes gets a load-log line naming the account and attribute.
    void keepAccount();
    // Counts a record (kept or skipped) for the progress list: scrolled after every 50,
    // cleared after 5500 with "Verbose Display" on.
    void countRecordForProgress();
    // The position map entry name of a position (empty for 0).
    std::string_view attrName(int pos) const;

private:
    void logCutValues();
    // Names each undecodable character of the line just read in the load log.
    void reportUndecodable();

    std::string m_pending;
    bool m_hasPending = false;
    std::string m_current;  // holds the pending line while the caller reads it
};

}  // namespace qav
