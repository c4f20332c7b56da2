#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/pumped_wait.h"
#include "loading/stores.h"
#include "project/records.h"

namespace qav {

// Every operation addresses an application by its number 1..5; other numbers do nothing
// (and lookups answer 0 / false). The store states are the flags of the project record.

// Only for an application enabled in the project: frees earlier accounts, then the state
// becomes NoInput (255) when the export file name is null, otherwise Ready (1).
void InitAccountStore(Project& project, Stores& stores, int app);
// Copies the record to the end of the application's store (file order, no checks).
void AppendAccount(Stores& stores, int app, const EntSystemMemR& rec);
inline void AppendAccount(Stores& stores, int app, const xTempSysR& rec) {
    AppendAccount(stores, app, rec.Data);
}
// Only when the state is Ready: frees every account and sets the state to Empty.
void ReleaseAccountStore(Project& project, Stores& stores, int app);

// The side stores: initialisation frees earlier content and sets the state to Ready;
// release frees the content and sets the state to Empty.
void InitAuxStore(Project& project, Stores& stores, int app);
void AppendAux(Stores& stores, int app, const AuxEntryR& e);
void ReleaseAuxStore(Project& project, Stores& stores, int app);
void InitMaskStore(Project& project, Stores& stores, int app);
void AppendMask(Stores& stores, int app, const SpecialMaskR& e);
void ReleaseMaskStore(Project& project, Stores& stores, int app);
void InitGroupStore(Project& project, Stores& stores, int app);
void AppendGroup(Stores& stores, int app, const qavUnixGrpR& g);
void ReleaseGroupStore(Project& project, Stores& stores, int app);

// Account, auxiliary, special-mask and UNIX group stores of App1..App5.
void ReleaseAllStores(Project& project, Stores& stores);

// Rebuilds the application's position map from its schema (rows marked "X" get no
// position, at most 30 positions) and records the special codes of the rows that got a
// position in the special-attribute indexes (as schema row numbers). Returns the number
// of positions filled; an application without a loaded schema gets an empty map. The
// special-attribute indexes are fields of the project's EntityR.
int BuildAttrPositionMap(Project& project, Stores& stores, int app);
// The smallest position whose schema row is `row`; 0 when none (row 0 gives 0).
int PositionOfRow(const Stores& stores, int app, int row);
// The smallest position 1..30 whose upper-case name equals `nameUp`; 0 when none or when
// the name is null.
int PositionOfName(const Stores& stores, int app, std::string_view nameUp);
// The 1-based number of the first schema row whose upper-case name equals `nameUp`
// (excluded rows count too); 0 when none.
int SchemaRowOfName(const Project& project, int app, std::string_view nameUp);
// Schema row `row` exists and its special code, upper-cased, is "X".
bool IsExcludedRow(const Project& project, int app, int row);
// Empties slots 1..min(SchemaRowCount of app, 30) of the record.
void ClearSlots(const Project& project, int app, EntSystemMemR& rec);

// Results of writing an account dump.
enum DumpResult : int { kDumpWritten = 0, kDumpNotWritten = 3 };

// The account dump at `path` (AccountDumpPath): per account RecNo and exactly 20 pairs
// ,name,"value" (positions 1..20), CR LF. kDumpNotWritten when the file cannot be created
// or written.
DumpResult WriteAccountDump(const Stores& stores, int app, const std::string& path);

// Writes the account dump of one application while its accounts are still being loaded:
// the loader hands over what it has stored, a second thread formats and writes it, so a
// large load does not wait for its dump afterwards. The dump goes to a temporary file
// beside the final one and takes its place only in finish(), so a load that ends without
// a dump leaves the previous dump untouched. Nothing here calls the host; a caller that
// must keep its window turning while finish() waits says what to do meanwhile.
class AccountDumpWriter {
public:
    AccountDumpWriter();
    AccountDumpWriter(const AccountDumpWriter&) = delete;
    AccountDumpWriter& operator=(const AccountDumpWriter&) = delete;
    // An unfinished dump is abandoned (see finish).
    ~AccountDumpWriter();

    // Takes the column names from the position map (build it first) and creates the
    // temporary file beside `path`. A creation failure is kept for finish() to report.
    void start(const AttrPositionMap& positions, const std::string& path);
    // Hands over the accounts appended since the last call, in whole index pages; cheap
    // enough to call after every record.
    void offer(const AccountStore& store) {
        if (store.size() - m_handed >= AccountStore::kIndexPageSize) handOver(store, false);
    }
    // keep: hands over the rest, waits for the writing to end and puts the dump in place;
    // kDumpNotWritten when it could not be created, written or put in place.
    // !keep: waits and removes the temporary file; kDumpWritten. The writing of a large
    // load lags behind it: `whileWaiting` is called every few milliseconds until it ends.
    DumpResult finish(const AccountStore& store, bool keep,
                      const WhileWaiting& whileWaiting = nullptr);

private:
    struct Shared;
    void handOver(const AccountStore& store, bool all);
    std::unique_ptr<Shared> m_shared;
    std::size_t m_handed = 0;  // accounts handed over so far
};
// "zentsysdmp<app>.txt" in the output folder below the project folder.
std::string AccountDumpPath(const std::string& projectFolder, int app);

}  // namespace qav
