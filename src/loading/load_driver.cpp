#include "loading/load_driver.h"

#include <memory>
#include <string_view>

#include "base/load_io.h"
#include "base/text.h"
#include "loading/account_store.h"
#include "loading/csv_reader.h"
#include "loading/load_session.h"
#include "loading/load_time.h"
#include "loading/readers.h"
#include "shell/context.h"
#include "shell/folders.h"

namespace qav {

namespace {

constexpr std::string_view kDriverName = "qavLoadEntXSystemtoMem";

std::size_t Ix(int app) {
    return static_cast<std::size_t>(app);
}

std::string OutputFile(Context& ctx, int app, std::string_view stem) {
    return ResolveFolder(ctx, FolderCode::LoadProject, app) + "output/" + std::string(stem) + std::to_string(app) +
           ".txt";
}

void LogIssue(Context& ctx, std::string_view what, const std::string& path) {
    ctx.log("Issue:" + std::string(kDriverName) + ":" + std::string(what) + " " + path);
}

// The number of lines the skip setting asks for: 0 when it is null, "0" or not an
// integer; otherwise the count taken as an 8-bit number, where 0 (a multiple of 256)
// still skips one line.
int SkipLineCount(std::string_view setting) {
    long long n = 0;
    if (IsNullValue(setting) || setting == "0" || !ParseInt(setting, n)) return 0;
    const auto low = static_cast<int>(((n % 256) + 256) % 256);
    return low == 0 ? 1 : low;
}

// Settings, display positions and the directory set-up (steps before the input opens).
void ReadSettings(LoadSession& s) {
    Context& ctx = s.ctx;
    const EntityR& ent = ctx.project.ent;
    const std::size_t k = Ix(s.app);
    LoadSettings& st = s.settings;

    st.kind = InputKindOf(ent.EntityInputType[k].view());
    const std::string_view type = ent.systemtype[k].view();
    st.directoryKind = type == "AD" || type == "eDir" || type == "LDAP";
    st.isAD = type == "AD";
    ctx.run.systemcategory[k] = st.directoryKind ? "LDAP" : "NONLDAP";
    st.headerLine = ent.EntityCSVHeaderYN[k] == "Y";
    st.delim = CsvDelimiterOf(ent.EntityCSVdelim[k].view());
    st.entitlementDelim = ent.EntityCSVentitlementdelim[k].str();
    if (st.entitlementDelim.empty()) st.entitlementDelim = ";";
    st.verbose = ctx.report.verboseDisplay != 0;
    st.loadTimeActive = ctx.report.options.FuzzyMatching != 0;
    s.v.xLineTerm = ent.EntityFileReturnMethod[k].view();
    s.v.xSystemfileinput = ent.EntityInputType[k].view();
    s.v.qavBusRuleStrictCase = ctx.report.options.BusRuleStrictCase != 0;
    if (st.directoryKind) DirectorySetUp(s);
}

void SetUpIndexes(LoadSession& s) {
    Context& ctx = s.ctx;
    const EntityR& ent = ctx.project.ent;
    const std::size_t k = Ix(s.app);
    LoadSettings& st = s.settings;

    st.uidPos = PositionOfRow(ctx, s.app, ent.EntUIDIdx[k]);
    st.namingPos = PositionOfRow(ctx, s.app, ent.EntNamingIdx[k]);
    const int dnPos = PositionOfRow(ctx, s.app, ent.EntdnIdx[k]);
    st.firstNamePos = PositionOfRow(ctx, s.app, ent.EntFirstNameIdx[k]);
    st.lastNamePos = PositionOfRow(ctx, s.app, ent.EntLastNameIdx[k]);
    // Display defaults only; the DN scope test uses the DN attribute's own position.
    st.dnPos = dnPos != 0 ? dnPos : (st.directoryKind ? 2 : 0);
    if (st.firstNamePos == 0) st.firstNamePos = st.directoryKind ? 3 : 2;
    if (st.lastNamePos == 0) st.lastNamePos = st.directoryKind ? 4 : 3;

    s.v.EntdnAttr = ent.EntdnAttr[k].view();
    s.v.EntdnIdx = dnPos;
    if (s.app == 1) {
        s.v.IDVindexRep = st.uidPos != 0 ? st.uidPos : 1;
        st.matchPos = s.v.IDVindexRep;
    } else {
        const std::string appAttr = TextAfter(ctx.project.matchRules.sets[k].cell[3].view(), "#");
        const int pos = PositionOfName(ctx, s.app, UpperAscii(appAttr));
        s.v.AppindexRep = pos != 0 ? pos : 1;
        st.matchPos = s.v.AppindexRep;
    }
    if (!st.directoryKind && !IsNullValue(s.v.EntdnAttr.view())) DirectorySetUp(s);
    s.special = SetUpSpecialAccounts(ctx, s.app);
}

// The reader of the input type; nullptr when lines of this type load nothing.
std::unique_ptr<RecordReader> MakeReader(LoadSession& s) {
    switch (s.settings.kind) {
        case InputKind::Csv:
        case InputKind::Unix:
            return std::make_unique<CsvReader>(s);
        case InputKind::Xml:
            return MakeXmlReader(s);
        case InputKind::Ldif:
            // An LDIF file of an application that is not a directory is read, not loaded.
            return s.settings.directoryKind ? MakeLdifReader(s) : nullptr;
        default:
            return nullptr;
    }
}

void ResetLineState(LoadSession& s) {
    xMemLoadVarR& v = s.v;
    v.SRaw = {};
    v.FieldStr.clear();
    v.SRawUp.clear();
    v.CurrentContext.clear();
    v.ResultantContext.clear();
    v.dnStr.clear();
    v.cnStr.clear();
    v.dnDone = false;
    v.Count2 = 0;
    v.Sint1 = 0;
    v.Sint2 = 0;
    v.CurrentContextLength = 0;
    v.ValidID = false;
    v.xAttrDone = false;
    v.xAttrContextInscope = false;
    v.OpenDoubleQuotes = false;
    v.InScopeBol = false;
    v.fieldCount = 1;
    // Empties every slot, which covers what ClearSlots would empty.
    s.temp.Data.clear();
}

int ReadInput(LoadSession& s) {
    Context& ctx = s.ctx;
    const std::size_t k = Ix(s.app);
    xMemLoadVarR& v = s.v;
    std::string_view line;

    for (int i = SkipLineCount(ctx.project.ent.EntityHeaderSkipLines[k].view()); i > 0; --i) {
        if (!s.nextLine(line)) {
            // Too few lines to skip: the whole run stops, as with the Stop button.
            v.ForceEnd = true;
            ctx.StopRequested = true;
            LogIssue(ctx, "end of file while skipping lines in", s.inputPath);
            break;
        }
    }
    const bool delimited = s.settings.kind == InputKind::Csv || s.settings.kind == InputKind::Unix;
    if (delimited && s.settings.headerLine && !v.ForceEnd && s.nextLine(line)) {
        s.exportCopy.writeLine(line);
    }
    v.CSVHeaderDone = true;

    v.Count = 1;
    v.XMLcount = v.LDIFcount = v.CSVcount = v.InScopeCount = 0;
    ctx.host.pump();

    std::unique_ptr<RecordReader> reader = MakeReader(s);
    const ReportOptions& opt = ctx.report.options;
    while (!v.ForceEnd && !ctx.StopRequested && s.nextLine(line)) {
        ResetLineState(s);
        v.SRaw = line;
        // Blank data lines of delimited files are dropped here; the XML and LDIF readers
        // see every line (a blank one may end their record).
        if (reader && (!delimited || !IsNullValue(line))) reader->readRecord(line);
        ++v.Count;
        ctx.host.pump();
        if (opt.TestMode != 0 && v.InScopeCount >= opt.TestModeRecordCount) break;
        if (s.valueLimitHit) break;
    }

    ctx.host.setWorkingWith("");
    if (!ctx.StopRequested && !v.ForceEnd) ctx.host.selectLastProgressLine();
    const bool readFailed = s.input.readFailed();
    s.input.close();
    if (readFailed) {
        LogIssue(ctx, "read failed in", s.inputPath);
        return s.app;
    }
    return kLoadDone;
}

}  // namespace

std::string ExportFilePath(Context& ctx, int app) {
    if (app < 1 || app > kAppCount) return {};
    const std::string project = ResolveFolder(ctx, FolderCode::LoadProject, app);
    return ResolveFolder(ctx, FolderCode::LoadInput, app, project) + ctx.project.ent.EntityFileName[Ix(app)].str();
}

std::string LoadLogPath(Context& ctx, int app) {
    return OutputFile(ctx, app, "zentloadfilelog");
}

std::string ExportCopyPath(Context& ctx, int app) {
    return OutputFile(ctx, app, "zentloadfilexport");
}

int qavLoadEntXSystemtoMem(Context& ctx, int app) {
    if (app < 1 || app > kAppCount) return kLoadBadApp;
    const std::size_t k = Ix(app);
    LoadSession s(ctx, app);

    // Both files are created empty on every load, also when nothing can be read.
    const std::string logPath = LoadLogPath(ctx, app);
    const std::string copyPath = ExportCopyPath(ctx, app);
    if (!s.loadLog.open(logPath)) LogIssue(ctx, "cannot create", logPath);
    if (!s.exportCopy.open(copyPath)) LogIssue(ctx, "cannot create", copyPath);

    if (ctx.selection.LoadSelection[k] != 1 || ctx.project.rec.AppEnabled[k] != 1) return app;
    InitAccountStore(ctx, app);
    BuildAttrPositionMap(ctx, app);
    // No export file name: nothing to open.
    if (ctx.project.rec.AccountStoreLoaded[k] != kStoreReady) return app;

    ReadSettings(s);

    const EntityR& ent = ctx.project.ent;
    const std::string fileName = ent.EntityFileName[k].str();
    s.inputPath = ExportFilePath(ctx, app);
    s.v.xSystemFullPath = s.inputPath;
    if (ent.EntityFileReturnMethod[k] == "LF") {
        const std::string converted = s.inputPath + ".CRLF.txt";
        ctx.host.addProgressLine(" .... LF - CRLF conversion ....");
        ctx.host.addProgressLine(" => Entity " + std::to_string(app) + ": " + fileName + " -> " +
                                 fileName + ".CRLF.txt");
        const int r = ConvertLfToCrLf(s.inputPath, converted);
        if (r != kConversionDone) {
            LogIssue(ctx, r == kConversionSourceNotRead ? "cannot read" : "cannot write",
                     r == kConversionSourceNotRead ? s.inputPath : converted);
            return app;
        }
        ctx.host.addProgressLine(" .... Done ....");
        s.inputPath = converted;
    }
    if (!s.input.open(s.inputPath)) {
        LogIssue(ctx, "cannot open", s.inputPath);
        return app;
    }

    SetUpIndexes(s);
    s.dump.start(ctx, app);
    const int readResult = ReadInput(s);
    if (readResult != kLoadDone) return readResult;

    int result = kLoadDone;
    std::int32_t total = 0;
    switch (s.settings.kind) {
        case InputKind::Csv:
            total = s.v.CSVcount;
            break;
        case InputKind::Unix:
            total = s.v.Count - 1;  // every line the main loop read, blank ones too
            break;
        case InputKind::Xml:
            total = s.v.XMLcount;
            break;
        case InputKind::Ldif:
            total = s.v.LDIFcount;
            break;
        default:
            break;
    }
    ctx.stats.EntXTotal[k] = total;
    ctx.stats.EntXInscope[k] = s.v.InScopeCount;
    if (total < 1 || s.v.InScopeCount < 1) {
        result = kLoadNoRecords;
    } else if (s.dump.finish(ctx.stores[app].accounts, true) != 0) {
        LogIssue(ctx, "cannot write", AccountDumpPath(ctx, app));
    }

    if (s.valueLimitHit) {
        const std::string text = "Attr/Field Count exceeded " + std::to_string(kMaxRecordValues) +
                                 " for Entity: " + std::to_string(app) + " - " +
                                 ent.systemname[k].str() +
                                 " ..Exclude loaded attrs using X in schema - #77";
        ctx.host.showMessage(text);
        ctx.log(text);
        ctx.log("Issue:" + std::string(kDriverName) + ":more than " +
                std::to_string(kMaxRecordValues) + " values in line " +
                std::to_string(s.valueLimitLine) + " of " + s.inputPath);
        result = kLoadTooManyValues;
    }

    if (!s.loadLog.close()) LogIssue(ctx, "cannot write", logPath);
    if (!s.exportCopy.close()) LogIssue(ctx, "cannot write", copyPath);
    return result;
}

}  // namespace qav
