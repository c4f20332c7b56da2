/*
 * Tests the per-application account store and the attribute position map it is read through. The
 * map turns schema rows into positions: excluded rows are skipped, at most thirty positions are
 * kept, and the special-attribute indexes are recorded as schema rows. Stored accounts are packed
 * records of up to thirty slots; a value longer than kMaxValueBytes is cut on a UTF-8 boundary,
 * and a mask records which slots were cut. The tests call InitAccountStore before AppendAccount,
 * build the map before the dump and the position look-ups, and check that release and
 * re-initialisation drop the earlier content.
 */
#include "loading/account_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_encoding.h"
#include "loading/stores.h"
#include "loading_fixture.h"
#include "shell/context.h"
#include "shell/load_steps.h"
#include "support/recording_host.h"

namespace qav {
namespace {

using test::SchemaRow;
using test::SetSchema;

// Each test gets a fresh Context over a RecordingHost, so stores and project records start empty.
class AccountStoreTest : public ::testing::Test {
protected:
    test::RecordingHost host;
    Context ctx{host};

    // InitAccountStore reads both the enabled flag and the export name, so a test must set them
    // before the store can become Ready.
    void EnableApp(int app, const char* exportName = "users.csv") {
        ctx.project.rec.AppEnabled[static_cast<std::size_t>(app)] = 1;
        ctx.project.ent.EntityFileName[static_cast<std::size_t>(app)] = exportName;
    }
    // The load state of the application's account store, as InitAccountStore and
    // ReleaseAccountStore leave it.
    std::uint8_t State(int app) const {
        return ctx.project.rec.AccountStoreLoaded[static_cast<std::size_t>(app)];
    }
};

// The schema gives positions uid=1, cn=2 (schema row 3) and sn=3 (schema row 5). Rows 2 and 4 are
// excluded and get no position.
TEST_F(AccountStoreTest, PositionMapSkipsExcludedRowsAndKeepsRowNumbers) {
    // Rows 2 and 4 are excluded ("x" in lower case counts too); the special indexes are
    // wiped first so that the map build has to record them.
    SetSchema(ctx, 2,
              {{"uid", "UID"}, {"comment", "X"}, {"cn", "ACCNT"}, {"home", "X"}, {"sn", "SN"}});
    ctx.project.schema[2][3].attrSp1 = "x";
    ctx.project.ent.EntNamingIdx[2] = 0;
    ctx.project.ent.EntLastNameIdx[2] = 0;

    // The return value is the number of positions: five rows minus the two excluded rows.
    EXPECT_EQ(BuildAttrPositionMap(ctx.project, ctx.stores, 2), 3);
    const AttrPositionMap& map = ctx.stores[2].positions;
    EXPECT_EQ(map.AttrName[2], "cn");
    EXPECT_EQ(map.AttrNameUp[3], "SN");
    EXPECT_EQ(map.SchemaRowOfPos[3], 5);
    EXPECT_EQ(map.SchemaRowOfPos[4], 0);
    // The ACCNT and SN markers are recorded as schema rows (3 and 5), not as positions (2 and 3).
    EXPECT_EQ(ctx.project.ent.EntNamingIdx[2], 3);
    EXPECT_EQ(ctx.project.ent.EntLastNameIdx[2], 5);

    struct Case {
        int row;
        int position;
        bool excluded;
    };
    // Row 0, a row past the schema (6) and a negative row all give position 0 and count as not
    // excluded.
    const Case cases[] = {{0, 0, false}, {1, 1, false}, {2, 0, true},  {3, 2, false},
                          {4, 0, true},  {5, 3, false}, {6, 0, false}, {-1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(PositionOfRow(ctx.stores, 2, c.row), c.position);
        EXPECT_EQ(IsExcludedRow(ctx.project, 2, c.row), c.excluded);
    }
    // Names: positions skip the excluded rows, schema rows do not.
    EXPECT_EQ(PositionOfName(ctx.stores, 2, "SN"), 3);
    // PositionOfName matches only the upper-case name and gives 0 for an excluded row, for lower
    // case and for "NULL". SchemaRowOfName still finds the excluded HOME at row 4.
    EXPECT_EQ(PositionOfName(ctx.stores, 2, "HOME"), 0);
    EXPECT_EQ(PositionOfName(ctx.stores, 2, "sn"), 0);
    EXPECT_EQ(PositionOfName(ctx.stores, 2, "NULL"), 0);
    EXPECT_EQ(SchemaRowOfName(ctx.project, 2, "HOME"), 4);
    EXPECT_EQ(SchemaRowOfName(ctx.project, 2, "SN"), 5);
    EXPECT_EQ(SchemaRowOfName(ctx.project, 2, "MAIL"), 0);
}

// Row 2 is excluded, so positions 1 to 30 come from rows 1 and 3 to 31. Rows 32 and later get no
// position, and row 33's MAIL marker is never seen.
TEST_F(AccountStoreTest, PositionMapHoldsAtMostThirtyPositions) {
    SetSchema(ctx, 1, {});
    SchemaList& rows = ctx.project.schema[1];
    for (int i = 1; i <= 35; ++i) {
        EntSchemaR r;
        r.RecNo = i;
        r.attrName = "a" + std::to_string(i);
        r.attrNameUp = UpperAscii(r.attrName.view());
        if (i == 2) r.attrSp1 = "X";
        if (i == 33) r.attrSp1 = "MAIL";
        rows.push_back(r);
    }
    ctx.project.SchemaRowCount[1] = 36;

    // Thirty is the cap, although 34 rows are not excluded.
    EXPECT_EQ(BuildAttrPositionMap(ctx.project, ctx.stores, 1), 30);
    const AttrPositionMap& map = ctx.stores[1].positions;
    EXPECT_EQ(map.SchemaRowOfPos[30], 31);
    EXPECT_EQ(map.SchemaRowOfPos[31], 0);
    EXPECT_TRUE(map.AttrName[31].empty());
    EXPECT_EQ(PositionOfRow(ctx.stores, 1, 31), 30);
    EXPECT_EQ(PositionOfRow(ctx.stores, 1, 32), 0);
    EXPECT_EQ(PositionOfName(ctx.stores, 1, "A33"), 0);
    // Rows past the 30th position are not recorded by the map.
    EXPECT_EQ(ctx.project.ent.EntMAILIdx[1], 0);
}

// A second build forgets the first map's names and rows. With SchemaLoaded cleared it yields an
// empty map even though schema rows are still present.
TEST_F(AccountStoreTest, PositionMapIsRebuiltFromScratch) {
    SetSchema(ctx, 3, {{"a", ""}, {"b", ""}, {"c", ""}});
    BuildAttrPositionMap(ctx.project, ctx.stores, 3);
    SetSchema(ctx, 3, {{"z", ""}});
    EXPECT_EQ(BuildAttrPositionMap(ctx.project, ctx.stores, 3), 1);
    EXPECT_EQ(PositionOfName(ctx.stores, 3, "B"), 0);
    EXPECT_EQ(PositionOfRow(ctx.stores, 3, 2), 0);

    // No schema in memory: an empty map.
    ctx.project.rec.SchemaLoaded[3] = 0;
    EXPECT_EQ(BuildAttrPositionMap(ctx.project, ctx.stores, 3), 0);
    EXPECT_EQ(PositionOfName(ctx.stores, 3, "Z"), 0);
}

// Only an enabled application changes state. A real export name gives Ready, while "", "NULL" and
// "-" give NoInput. A disabled one keeps the planted 7, and the account list is empty in every
// case.
TEST_F(AccountStoreTest, InitSetsStateFromExportName) {
    struct Case {
        bool enabled;
        const char* exportName;
        std::uint8_t state;
    };
    const Case cases[] = {
        {true, "users.csv", kStoreReady}, {true, "", kStoreNoInput}, {true, "NULL", kStoreNoInput},
        {true, "-", kStoreNoInput},       {false, "users.csv", 7},  // untouched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exportName);
        test::RecordingHost h;
        Context cx(h);
        cx.project.rec.AppEnabled[4] = c.enabled ? 1 : 0;
        cx.project.ent.EntityFileName[4] = c.exportName;
        cx.project.rec.AccountStoreLoaded[4] = 7;
        InitAccountStore(cx.project, cx.stores, 4);
        EXPECT_EQ(cx.project.rec.AccountStoreLoaded[4], c.state);
        EXPECT_TRUE(cx.stores[4].accounts.empty());
    }
}

// Re-initialising drops the three first-run accounts. After release the state is Empty and no
// bytes stay reserved.
TEST_F(AccountStoreTest, SecondInitFreesFirstContentAndReleaseEmpties) {
    EnableApp(2);
    InitAccountStore(ctx.project, ctx.stores, 2);
    xTempSysR scratch;
    for (int i = 1; i <= 3; ++i) {
        scratch.Data.clear();
        scratch.Data.RecNo = i;
        scratch.Data.setSlot(1, "first-run-" + std::to_string(i));
        AppendAccount(ctx.stores, 2, scratch);
    }
    ASSERT_EQ(ctx.stores[2].accounts.size(), 3U);

    InitAccountStore(ctx.project, ctx.stores, 2);
    EXPECT_EQ(State(2), kStoreReady);
    EXPECT_EQ(ctx.stores[2].accounts.size(), 0U);
    scratch.Data.clear();
    scratch.Data.RecNo = 1;
    scratch.Data.setSlot(1, "second-run");
    AppendAccount(ctx.stores, 2, scratch);
    ASSERT_EQ(ctx.stores[2].accounts.size(), 1U);
    EXPECT_EQ(ctx.stores[2].accounts[0].slot(1), "second-run");

    ReleaseAccountStore(ctx.project, ctx.stores, 2);
    EXPECT_EQ(State(2), kStoreEmpty);
    EXPECT_EQ(ctx.stores[2].accounts.size(), 0U);
    EXPECT_EQ(ctx.stores[2].accounts.bytesReserved(), 0U);

    // NoInput is not Ready: release leaves the state as it is.
    EnableApp(3, "");
    InitAccountStore(ctx.project, ctx.stores, 3);
    ReleaseAccountStore(ctx.project, ctx.stores, 3);
    EXPECT_EQ(State(3), kStoreNoInput);
}

// Slots run from 1 to 30. setSlot(31) is ignored, slot 0 and slot 31 read as empty, and a value of
// exactly kMaxValueBytes is kept whole.
TEST_F(AccountStoreTest, StoredValuesAreWholeUpTo64KiBAndSlotsReadBack) {
    const std::string longValue(300, 'v');
    const std::string exact(255, 'e');
    const std::string short254(254, 's');
    const std::string whole(kMaxValueBytes, 'w');
    const std::string tooLong(kMaxValueBytes + 1, 'c');
    EntSystemMemR rec;
    rec.RecNo = 42;
    rec.setSlot(1, longValue);
    rec.setSlot(2, exact);
    rec.setSlot(4, "four");  // slot 3 stays empty
    rec.setSlot(5, short254);
    rec.setSlot(6, whole);
    rec.setSlot(7, tooLong);
    rec.setSlot(30, "last");
    rec.setSlot(31, "beyond");  // no such slot
    EXPECT_EQ(rec.slot(1), longValue);
    EXPECT_EQ(rec.slot(7).size(), kMaxValueBytes);
    // Only slot 7 is over the limit, so the cut mask holds just its bit.
    EXPECT_EQ(rec.cutSlots(), EntSystemMemR::SlotBit(7));

    AccountStore store;
    store.append(rec);
    const AccountView v = store[0];
    EXPECT_EQ(v.RecNo, 42);
    EXPECT_EQ(v.slot(1), longValue);
    EXPECT_EQ(v.slot(2), exact);
    EXPECT_EQ(v.slot(3), "");
    EXPECT_EQ(v.slot(4), "four");
    EXPECT_EQ(v.slot(5), short254);
    EXPECT_EQ(v.slot(6), whole);
    EXPECT_EQ(v.slot(7), tooLong.substr(0, kMaxValueBytes));
    EXPECT_EQ(v.slot(29), "");
    EXPECT_EQ(v.slot(30), "last");
    EXPECT_EQ(v.slot(0), "");
    EXPECT_EQ(v.slot(31), "");
    // usedSlots is 30 because slot 30 is the highest slot set, even though slots 3 and 8 to 29 are
    // empty.
    EXPECT_EQ(v.usedSlots(), 30);
    EXPECT_EQ(v.cutSlots(), EntSystemMemR::SlotBit(7));
    EXPECT_TRUE(v.slotCut(7));
    EXPECT_FALSE(v.slotCut(6));

    EntSystemMemR copy;
    copy.setSlot(3, "stale");
    // copyTo overwrites every slot of the target, which clears the stale slot 3, and it carries
    // the cut mask over.
    v.copyTo(copy);
    EXPECT_EQ(copy.RecNo, 42);
    EXPECT_EQ(copy.slot(3), "");
    EXPECT_EQ(copy.slot(6), whole);
    EXPECT_EQ(copy.slot(30), "last");
    // A copy still knows which value was cut.
    EXPECT_EQ(copy.cutSlots(), EntSystemMemR::SlotBit(7));

    // A short value in a slot that held a cut one is whole again; clear forgets every cut.
    rec.setSlot(7, "short");
    EXPECT_EQ(rec.cutSlots(), 0U);
    rec.setSlot(7, tooLong);
    rec.clear();
    EXPECT_EQ(rec.cutSlots(), 0U);
    EXPECT_EQ(rec.slot(7), "");
}

// Accounts of short values only take a 1-byte length per value; the record after a long
// one reads back whole too.
TEST_F(AccountStoreTest, ShortAndLongAccountsSideBySide) {
    // Values of up to 254 bytes carry a 1-byte length; from 255 bytes on the length takes 4 bytes.
    struct Case {
        std::size_t bytes;
        std::size_t lengthBytes;  // the length in front of the value
    };
    const Case cases[] = {{0, 1},
                          {10, 1},
                          {254, 1},
                          {255, 4},
                          {4096, 4},
                          {kMaxValueBytes, 4},
                          {kMaxValueBytes + 1, 4}};
    AccountStore store;
    EntSystemMemR rec;
    // One scratch record is cleared and reused for every append, so each stored record must be a
    // copy of the record at append time.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        rec.clear();
        rec.RecNo = static_cast<std::int32_t>(i);
        rec.setSlot(1, "id");
        rec.setSlot(2, std::string(cases[i].bytes, 'x'));
        rec.setSlot(3, "end");
        store.append(rec);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].bytes);
        const AccountView v = store[i];
        const bool cut = cases[i].bytes > kMaxValueBytes;
        const std::size_t kept = std::min(cases[i].bytes, kMaxValueBytes);
        EXPECT_EQ(v.RecNo, static_cast<std::int32_t>(i));
        EXPECT_EQ(v.slot(1), "id");
        EXPECT_EQ(v.slot(2), std::string(kept, 'x'));
        EXPECT_EQ(v.slot(3), "end");
        EXPECT_EQ(v.slotCut(2), cut);
        // RecNo, the slot count, the mask of cut slots when there is one, and the values.
        EXPECT_EQ(AccountStore::recordBytes(store.recordStart(i)),
                  4 + 1 + (cut ? 4 : 0) + (1 + 2) + cases[i].lengthBytes + kept + (1 + 3));
    }
}

// A value cut at the limit keeps whole UTF-8 characters only: the cut falls before a
// character that would cross it, whether the value was set at once or joined value by value.
TEST_F(AccountStoreTest, CutValuesEndOnACharacterBoundary) {
    // In the first case, the expected kMaxValueBytes - 1 bytes mean that the two-byte character
    // starting at byte kMaxValueBytes - 1 would end past the limit, so the cut drops it whole
    // rather than keeping half of it.
    struct Case {
        const char* character;  // repeated after a filler that puts one across the limit
        std::size_t lead;       // filler bytes before the repetition
        std::size_t kept;       // bytes the cut value keeps
    };
    // "é" is two bytes, "€" three, "😀" four; a filler of `lead` ASCII bytes puts one of them
    // across kMaxValueBytes.
    const Case cases[] = {{"\xC3\xA9", 1, kMaxValueBytes - 1},
                          {"\xE2\x82\xAC", 2, kMaxValueBytes - 2},
                          {"\xE2\x82\xAC", 0, kMaxValueBytes - 1},
                          {"\xF0\x9F\x98\x80", 1, kMaxValueBytes - 3},
                          {"x", 0, kMaxValueBytes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        const std::string ch = c.character;
        std::string value(c.lead, 'a');
        while (value.size() <= kMaxValueBytes + 4) value += ch;
        EntSystemMemR rec;
        rec.setSlot(1, value);
        EXPECT_EQ(rec.slot(1).size(), c.kept);
        EXPECT_TRUE(IsValidUtf8(rec.slot(1)));
        EXPECT_TRUE(rec.slotCut(1));

        // The same value joined from two halves.
        EntSystemMemR joined;
        // The split point is the filler plus a whole number of characters, about half of them, so
        // neither half starts or ends inside a character.
        const std::size_t half = c.lead + (value.size() - c.lead) / ch.size() / 2 * ch.size();
        joined.setSlot(1, std::string_view(value).substr(0, half));
        // Joining with an empty separator must reach the same cut, and the same cut flag, as
        // setting the whole value at once.
        joined.appendToSlot(1, "", std::string_view(value).substr(half));
        EXPECT_EQ(joined.slot(1), rec.slot(1));
        EXPECT_TRUE(joined.slotCut(1));
    }
}

// The view of the first account is taken before 599 more appends. It still reads alice and Smith
// afterwards, so growing the store across blocks never moves stored records.
TEST_F(AccountStoreTest, StoreCopiesAreIndependentOfScratchAndNeverMove) {
    EnableApp(1);
    InitAccountStore(ctx.project, ctx.stores, 1);
    xTempSysR scratch;
    scratch.Data.RecNo = 1;
    scratch.Data.setSlot(1, "alice");
    scratch.Data.setSlot(2, "Smith");
    AppendAccount(ctx.stores, 1, scratch);
    const AccountView first = ctx.stores[1].accounts[0];

    // Reuse the scratch record the way a reader does, for enough large records to fill
    // several arena blocks.
    const std::string big(255, 'b');
    // Each record fills all thirty slots with 255-byte values, which take the 4-byte length form,
    // so the 600 records need many blocks.
    for (int i = 2; i <= 600; ++i) {
        scratch.Data.clear();
        // This mirrors the reader's reuse of the scratch record. It must not reach back into the
        // already stored copies.
        ClearSlots(ctx.project, 1, scratch.Data);
        scratch.Data.RecNo = i;
        for (int s = 1; s <= kMaxRecordValues; ++s) scratch.Data.setSlot(s, big);
        scratch.Data.setSlot(1, "user" + std::to_string(i));
        AppendAccount(ctx.stores, 1, scratch);
    }

    const AccountStore& store = ctx.stores[1].accounts;
    ASSERT_EQ(store.size(), 600U);
    EXPECT_EQ(first.slot(1), "alice");
    EXPECT_EQ(first.slot(2), "Smith");
    EXPECT_EQ(first.slot(3), "");
    int expected = 1;
    for (AccountView acc : store) {
        ASSERT_EQ(acc.RecNo, expected);
        if (expected > 1) {
            ASSERT_EQ(acc.slot(1), "user" + std::to_string(expected));
            ASSERT_EQ(acc.slot(30), big);
        }
        ++expected;
    }
}

// ClearSlots empties slots 1 to the lower of the schema row count and 30. A count of 4 clears
// slots 1 to 4, a count of 0 clears none, and a count of 40 clears all thirty.
TEST_F(AccountStoreTest, ClearSlotsStopsAtSchemaRowCountOrThirty) {
    struct Case {
        int rowCount;
        int firstKept;  // first slot that keeps its value (31: none)
    };
    const Case cases[] = {{4, 5}, {0, 1}, {40, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rowCount);
        ctx.project.SchemaRowCount[2] = c.rowCount;
        EntSystemMemR rec;
        for (int s = 1; s <= kMaxRecordValues; ++s) rec.setSlot(s, "v");
        ClearSlots(ctx.project, 2, rec);
        for (int s = 1; s <= kMaxRecordValues; ++s) {
            EXPECT_EQ(rec.slot(s).empty(), s < c.firstKept) << "slot " << s;
        }
    }
}

// The dump goes to output/zentsysdmp<app>.txt under the project path, so SetUp points the path at
// a temp folder and creates output.
class AccountDumpTest : public AccountStoreTest {
protected:
    test::TempFolder dir;

    void SetUp() override {
        ctx.project.rec.ProjPath = dir.str();
        std::filesystem::create_directories(dir / "output");
        EnableApp(5);
    }
};

// The positions are uid=1, cn=2 and mail=3, and slots are read by position. Slot 3 therefore
// appears under mail, and each unmapped position 4 to 20 is written as an empty name and "".
TEST_F(AccountDumpTest, EveryLineHasTwentyPairs) {
    SetSchema(ctx, 5, {{"uid", "UID"}, {"skip", "X"}, {"cn", ""}, {"mail", ""}});
    BuildAttrPositionMap(ctx.project, ctx.stores, 5);
    InitAccountStore(ctx.project, ctx.stores, 5);
    xTempSysR scratch;
    scratch.Data.RecNo = 1;
    scratch.Data.setSlot(1, "u1");
    scratch.Data.setSlot(3, "u1@example.org");
    AppendAccount(ctx.stores, 5, scratch);
    scratch.Data.clear();
    scratch.Data.RecNo = 2;
    AppendAccount(ctx.stores, 5, scratch);

    ASSERT_EQ(WriteAccountDump(ctx.stores, 5, AccountDumpPath(ctx, 5)), 0);
    std::string empties;
    for (int p = 4; p <= 20; ++p) empties += ",,\"\"";
    // Each line is the RecNo, then twenty name and quoted-value pairs, ended by CR LF. An account
    // with no values still gets a full line.
    EXPECT_EQ(test::ReadBytes(dir / "output/zentsysdmp5.txt"),
              "1,uid,\"u1\",cn,\"\",mail,\"u1@example.org\"" + empties + "\r\n" +
                  "2,uid,\"\",cn,\"\",mail,\"\"" + empties + "\r\n");
}

// Twenty-five rows give twenty-five positions, under the cap of thirty, but the dump writes only
// positions 1 to 20.
TEST_F(AccountDumpTest, PositionsBeyondTwentyAreNotDumped) {
    SetSchema(ctx, 5, {});
    for (int i = 1; i <= 25; ++i) {
        EntSchemaR r;
        r.RecNo = i;
        r.attrName = "a" + std::to_string(i);
        r.attrNameUp = UpperAscii(r.attrName.view());
        ctx.project.schema[5].push_back(r);
    }
    ctx.project.SchemaRowCount[5] = 26;
    BuildAttrPositionMap(ctx.project, ctx.stores, 5);
    InitAccountStore(ctx.project, ctx.stores, 5);
    EntSystemMemR rec;
    rec.RecNo = 7;
    for (int s = 1; s <= 25; ++s) rec.setSlot(s, "v" + std::to_string(s));
    AppendAccount(ctx.stores, 5, rec);

    ASSERT_EQ(WriteAccountDump(ctx.stores, 5, AccountDumpPath(ctx, 5)), 0);
    std::string expected = "7";
    for (int p = 1; p <= 20; ++p) {
        expected += ",a" + std::to_string(p) + ",\"v" + std::to_string(p) + "\"";
    }
    EXPECT_EQ(test::ReadBytes(dir / "output/zentsysdmp5.txt"), expected + "\r\n");
}

// A folder taking the dump file's name makes creation fail, and the result is 3 rather than the 0
// of a written dump.
TEST_F(AccountDumpTest, DumpThatCannotBeCreatedGivesThree) {
    std::filesystem::create_directories(dir / "output/zentsysdmp5.txt");
    InitAccountStore(ctx.project, ctx.stores, 5);
    EXPECT_EQ(WriteAccountDump(ctx.stores, 5, AccountDumpPath(ctx, 5)), 3);
}

// Each of the four stores of applications 1 and 3 gets one entry. Then ReleaseAllStores is checked
// to empty every store and set each state to Empty.
TEST_F(AccountStoreTest, ReleaseAllEmptiesEveryStoreOfEveryApplication) {
    for (int app : {1, 3}) {
        EnableApp(app);
        InitAccountStore(ctx.project, ctx.stores, app);
        AppendAccount(ctx.stores, app, EntSystemMemR{});
        InitAuxStore(ctx.project, ctx.stores, app);
        AppendAux(ctx.stores, app, AuxEntryR{});
        InitMaskStore(ctx.project, ctx.stores, app);
        AppendMask(ctx.stores, app, SpecialMaskR{});
        InitGroupStore(ctx.project, ctx.stores, app);
        AppendGroup(ctx.stores, app, qavUnixGrpR{});
    }
    // Initialising a side store again drops its earlier content.
    InitGroupStore(ctx.project, ctx.stores, 3);
    EXPECT_TRUE(ctx.stores[3].groups.empty());
    EXPECT_EQ(ctx.project.rec.GroupStoreLoaded[3], kStoreReady);

    ReleaseAllStores(ctx.project, ctx.stores);
    for (int app : {1, 3}) {
        SCOPED_TRACE(app);
        const auto k = static_cast<std::size_t>(app);
        EXPECT_TRUE(ctx.stores[app].accounts.empty());
        EXPECT_TRUE(ctx.stores[app].aux.entries().empty());
        EXPECT_TRUE(ctx.stores[app].masks.empty());
        EXPECT_TRUE(ctx.stores[app].groups.empty());
        EXPECT_EQ(ctx.project.rec.AccountStoreLoaded[k], kStoreEmpty);
        EXPECT_EQ(ctx.project.rec.AuxStoreLoaded[k], kStoreEmpty);
        EXPECT_EQ(ctx.project.rec.SamStoreLoaded[k], kStoreEmpty);
        EXPECT_EQ(ctx.project.rec.GroupStoreLoaded[k], kStoreEmpty);
    }
}

}  // namespace
}  // namespace qav
