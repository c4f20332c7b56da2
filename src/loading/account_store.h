#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "loading/stores.h"

namespace qav {

class Context;

// Every operation addresses an application by its number 1..5; other numbers do nothing
// (and lookups answer 0 / false).

// Only for an application enabled in the project: frees earlier accounts, then the state
// becomes NoInput (255) when the export file name is null, otherwise Ready (1).
void InitAccountStore(Context& ctx, int app);
// Copies the record to the end of the application's store (file order, no checks).
void AppendAccount(Context& ctx, int app, const EntSystemMemR& rec);
inline void AppendAccount(Context& ctx, int app, const xTempSysR& rec) {
    AppendAccount(ctx, app, rec.Data);
}
// Only when the state is Ready: frees every account and sets the state to Empty.
void ReleaseAccountStore(Context& ctx, int app);

// The side stores: initialisation frees earlier content and sets the state to Ready;
// release frees the content and sets the state to Empty.
void InitAuxStore(Context& ctx, int app);
void AppendAux(Context& ctx, int app, const AuxEntryR& e);
void ReleaseAuxStore(Context& ctx, int app);
void InitMaskStore(Context& ctx, int app);
void AppendMask(Context& ctx, int app, const SpecialMaskR& e);
void ReleaseMaskStore(Context& ctx, int app);
void InitGroupStore(Context& ctx, int app);
void AppendGroup(Context& ctx, int app, const qavUnixGrpR& g);
void ReleaseGroupStore(Context& ctx, int app);

// Account, auxiliary, special-mask and UNIX group stores of App1..App5.
void ReleaseAllStores(Context& ctx);

// Rebuilds the application's position map from its schema (rows marked "X" get no
// position, at most 30 positions) and records the special codes of the rows that got a
// position in the special-attribute indexes (as schema row numbers). Returns the number
// of positions filled; an application without a loaded schema gets an empty map.
int BuildAttrPositionMap(Context& ctx, int app);
// The smallest position whose schema row is `row`; 0 when none (row 0 gives 0).
int PositionOfRow(const Context& ctx, int app, int row);
// The smallest position 1..30 whose upper-case name equals `nameUp`; 0 when none or when
// the name is null.
int PositionOfName(const Context& ctx, int app, std::string_view nameUp);
// The 1-based number of the first schema row whose upper-case name equals `nameUp`
// (excluded rows count too); 0 when none.
int SchemaRowOfName(const Context& ctx, int app, std::string_view nameUp);
// Schema row `row` exists and its special code, upper-cased, is "X".
bool IsExcludedRow(const Context& ctx, int app, int row);
// Empties slots 1..min(SchemaRowCount of app, 30) of the record.
void ClearSlots(const Context& ctx, int app, EntSystemMemR& rec);

// "zentsysdmp<app>.txt" in the project's output folder: per account RecNo and exactly 20
// pairs ,name,"value" (positions 1..20), CR LF. Returns 0, or 3 when the file cannot be
// created or written.
int WriteAccountDump(Context& ctx, int app);

// Writes the account dump of one application while its accounts are still being loaded:
// the loader hands over what it has stored, a second thread formats and writes it, so a
// large load does not wait for its dump afterwards. The dump goes to a temporary file
// beside the final one and takes its place only in finish(), so a load that ends without
// a dump leaves the previous dump untouched. Nothing here calls the host.
class AccountDumpWriter {
public:
    AccountDumpWriter();
    AccountDumpWriter(const AccountDumpWriter&) = delete;
    AccountDumpWriter& operator=(const AccountDumpWriter&) = delete;
    // An unfinished dump is abandoned (see finish).
    ~AccountDumpWriter();

    // Takes the column names from the application's position map (build it first) and
    // creates the temporary file. A creation failure is kept for finish() to report.
    void start(Context& ctx, int app);
    // Hands over the accounts appended since the last call, in whole index pages; cheap
    // enough to call after every record.
    void offer(const AccountStore& store) {
        if (store.size() - m_handed >= AccountStore::kIndexPageSize) handOver(store, false);
    }
    // keep: hands over the rest, waits for the writing to end and puts the dump in place;
    // returns 0, or 3 when it could not be created, written or put in place.
    // !keep: waits and removes the temporary file; returns 0.
    int finish(const AccountStore& store, bool keep);

private:
    struct Shared;
    void handOver(const AccountStore& store, bool all);
    std::unique_ptr<Shared> m_shared;
    std::size_t m_handed = 0;  // accounts handed over so far
};
// The path WriteAccountDump writes.
std::string AccountDumpPath(Context& ctx, int app);

}  // namespace qav
