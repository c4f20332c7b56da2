#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/load_io.h"
#include "base/text.h"
#include "loading/account_store.h"
#include "loading/load_time.h"
#include "loading/stores.h"
#include "project/records.h"

namespace qav {

class Context;

// The input types of EntityInputType.
enum class InputKind : std::uint8_t { Csv, Unix, Xml, Ldif, Other };
InputKind InputKindOf(std::string_view inputType);

// The working state of one load, shared by the driver and the readers; a fresh one per
// load. Scan positions and the raw line of the CSV reader are locals of the reader; SRaw
// is a view of the line the driver has just read (valid until the next line is read).
struct xMemLoadVarR {
    std::string attrCache1;
    std::int32_t fieldCount = 1;  // next value slot
    std::int32_t Sint1 = 0;
    std::int32_t Sint2 = 0;
    std::int32_t CurrentContextLength = 0;
    std::int32_t SearchContextLength = 0;
    std::int32_t InactiveSearchContextLength = 0;
    std::int32_t Count = 1;  // main-loop line counter
    std::int32_t Count2 = 0;
    std::int32_t XMLcount = 0;
    std::int32_t LDIFcount = 0;
    std::int32_t CSVcount = 0;
    std::int32_t InScopeCount = 0;  // records kept
    std::string SRawUp;
    std::string_view SRaw;
    std::string SearchContext;
    std::string CurrentContext;
    std::string ResultantContext;
    std::string InactiveSearchContext;
    // The LDIF object-class filter: "OBJECTCLASS: " (or "OBJECTCLASS=" in the LDIF ver1
    // dialect) and the upper-case object class; empty when every entry counts as a person.
    std::string ObjClassFilter;
    std::string cnStr;
    std::string dnStr;
    std::string FieldStr;
    std::string PartAttr;
    std::string sparestr1, sparestr2, sparestr3, sparestr4;
    bool ValidID = false;
    bool ForceEnd = false;
    bool SkipRec = false;
    bool RecWritten = false;
    bool StartBlockFound = false;
    bool IsUserClass = false;
    bool dnDone = false;
    bool AttrHeaderWritten = false;
    bool xStrAttr1processed = false;
    bool ReadattrRow1 = false;
    bool ReadAttrMoreRows = false;
    bool xAttrDone = false;
    bool xAttrContextInscope = false;
    bool CoreFields = false;
    bool base64attr = false;
    bool base64checkedBol = false;
    bool FoundinSchema = false;
    bool OpenDoubleQuotes = false;
    bool CSVHeaderDone = false;
    bool InScopeBol = false;
    BText<12> xSystemType;  // "LDAP" once the directory set-up has run
    std::string xSystemFullPath;
    std::string xSystemFullPath2;
    BText<20> xSystemfileinput;
    BText<5> xLineTerm;
    std::int8_t qavFileResult1 = 0;
    std::int32_t AttrPosinArray = 0;
    BText<128> EntdnAttr;
    std::int32_t EntdnIdx = 0;  // value position of the DN attribute (0: none)
    bool qavBusRuleStrictCase = false;
    std::int32_t IDVindexRep = 0;  // App1: position of the UID attribute
    std::int32_t AppindexRep = 0;  // others: position of matching rule 1's attribute
};

// The application's settings copied once per load.
struct LoadSettings {
    InputKind kind = InputKind::Other;
    // systemtype "AD", "eDir" or "LDAP".
    bool directoryKind = false;
    bool isAD = false;
    bool headerLine = false;  // EntityCSVHeaderYN "Y"
    // The field delimiter as it is compared: "#9" already replaced by a TAB. Only a
    // one-character delimiter ever splits a line.
    std::string delim;
    // The separator of multi-valued lists; ";" when the setting is empty.
    std::string entitlementDelim;
    // Display positions (0 when absent) used by progress and label lines.
    int uidPos = 0;
    int namingPos = 0;
    int dnPos = 0;
    int firstNamePos = 0;
    int lastNamePos = 0;
    int matchPos = 1;  // IDVindexRep or AppindexRep
    // The value normaliser can change a value ("Fuzzy Matching" on).
    bool loadTimeActive = false;
    bool verbose = false;
};

// One load of one application: the driver's working state, the scratch account, the
// open files and the services the readers share (next line, keeping an account, the
// progress-list counters).
class LoadSession {
public:
    LoadSession(Context& context, int application) : ctx(context), app(application) {}
    LoadSession(const LoadSession&) = delete;
    LoadSession& operator=(const LoadSession&) = delete;

    Context& ctx;
    const int app;
    xMemLoadVarR v;
    LoadSettings settings;
    SpecialAccountSetup special;
    xTempSysR temp;
    BlockLineReader input;
    BufferedTextOut loadLog;     // "zentloadfilelog<n>.txt"
    BufferedTextOut exportCopy;  // "zentloadfilexport<n>.txt"
    std::string inputPath;       // the file being read
    // A record needed more than 30 value slots: the load ends with 77.
    bool valueLimitHit = false;
    // The input line number of the record that hit the value limit.
    long long valueLimitLine = 0;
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

    // A kept record: InScopeCount + 1, RecNo := InScopeCount, appended to the store.
    void keepAccount();
    // Counts a record (kept or skipped) for the progress list: scrolled after every 50,
    // cleared after 5500 with "Verbose Display" on.
    void countRecordForProgress();
    // The position map entry name of a position (empty for 0).
    std::string_view attrName(int pos) const;

private:
    std::string m_pending;
    bool m_hasPending = false;
    std::string m_current;  // holds the pending line while the caller reads it
};

}  // namespace qav
