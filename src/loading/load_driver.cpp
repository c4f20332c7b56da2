#include "loading/load_driver.h"

#include <filesystem>
#include <memory>
#include <string_view>

#include "base/load_io.h"
#include "base/pumped_wait.h"
#include "base/text.h"
#include "loading/account_store.h"
#include "loading/csv_reader.h"
#include "loading/load_session.h"
#include "loading/load_time.h"
#include "loading/readers.h"

namespace qav {

namespace {

constexpr std::string_view kDriverName = "qavLoadEntXSystemtoMem";

void LogIssue(SystemLog& log, std::string_view what, const std::string& path) {
    log.write("Issue:" + std::string(kDriverName) + ":" + std::string(what) + " " + path);
}

// Display positions, the DN scope set-up and the special-account set-up, once the
// position map is built.
void SetUpIndexes(LoadSession& s) {
    const EntityR& ent = s.project.ent;
    const std::size_t k = Ix(s.app);
    const LoadSettings& st = s.settings;
    LoadPositions& pos = s.positions;

    pos.uidPos = PositionOfRow(s.stores, s.app, ent.EntUIDIdx[k]);
    pos.namingPos = PositionOfRow(s.stores, s.app, ent.EntNamingIdx[k]);
    const int dnPos = PositionOfRow(s.stores, s.app, ent.EntdnIdx[k]);
    pos.firstNamePos = PositionOfRow(s.stores, s.app, ent.EntFirstNameIdx[k]);
    pos.lastNamePos = PositionOfRow(s.stores, s.app, ent.EntLastNameIdx[k]);
    // Display defaults only; the DN scope test uses the DN attribute's own position.
    pos.dnPos = dnPos != 0 ? dnPos : (st.directoryKind ? 2 : 0);
    if (pos.firstNamePos == 0) pos.firstNamePos = st.directoryKind ? 3 : 2;
    if (pos.lastNamePos == 0) pos.lastNamePos = st.directoryKind ? 4 : 3;

    s.v.EntdnIdx = dnPos;
    if (s.app == 1) {
        pos.matchPos = pos.uidPos != 0 ? pos.uidPos : 1;
    } else {
        const int matchPos = PositionOfName(s.stores, s.app, st.matchAttrUp);
        pos.matchPos = matchPos != 0 ? matchPos : 1;
    }
    if (!st.directoryKind && !IsNullValue(st.dnAttr)) DirectorySetUp(s);
    s.special = SetUpSpecialAccounts(s.project.ent, s.stores, s.app);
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
    v.CurrentContext.clear();
    v.xAttrDone = false;
    v.xAttrContextInscope = false;
    v.fieldCount = 1;
    // Empties every slot, which covers what ClearSlots would empty.
    s.temp.Data.clear();
}

LoadCode ReadInput(LoadSession& s, LoadResult& result) {
    xMemLoadVarR& v = s.v;
    std::string_view line;

    for (int i = s.settings.skipLines; i > 0; --i) {
        if (!s.nextLine(line)) {
            // Too few lines to skip: the whole run stops, as with the Stop button.
            v.ForceEnd = true;
            result.stopRun = true;
            LogIssue(s.log, "end of file while skipping lines in", s.inputPath);
            break;
        }
    }
    const bool delimited = s.settings.kind == InputKind::Csv || s.settings.kind == InputKind::Unix;
    if (delimited && s.settings.headerLine && !v.ForceEnd && s.nextLine(line)) {
        s.exportCopy.writeLine(line);
    }

    v.Count = 1;
    v.XMLcount = v.LDIFcount = v.CSVcount = v.InScopeCount = 0;
    s.host.pump();

    std::unique_ptr<RecordReader> reader = MakeReader(s);
    const LoadSettings& st = s.settings;
    // A delimited record may go on over several lines (a quoted value with line breaks).
    CsvRecords records(s);
    const auto next = [&] {
        if (!delimited) return s.nextLine(line);
        return records.next(line);
    };
    while (!v.ForceEnd && !s.stopRequested && next()) {
        ResetLineState(s);
        // Blank data lines of delimited files are dropped here; the XML and LDIF readers
        // see every line (a blank one may end their record).
        if (reader && (!delimited || !IsNullValue(line))) reader->readRecord(line);
        ++v.Count;
        s.host.pump();
        if (st.testMode && v.InScopeCount >= st.testModeRecordCount) break;
        if (s.valueLimitHit) break;
    }

    s.host.setWorkingWith("");
    if (!s.stopRequested && !v.ForceEnd) s.host.selectLastProgressLine();
    const bool readFailed = s.input.readFailed();
    s.input.close();
    if (readFailed) {
        LogIssue(s.log, "read failed in", s.inputPath);
        return kLoadNotRead;
    }
    return kLoadDone;
}

}  // namespace

std::string LoadLogPath(const std::string& projectFolder, int app) {
    return projectFolder + "output/zentloadfilelog" + std::to_string(app) + ".txt";
}

std::string ExportCopyPath(const std::string& projectFolder, int app) {
    return projectFolder + "output/zentloadfilexport" + std::to_string(app) + ".txt";
}

std::string ConvertedCopyPath(const std::string& projectFolder, const std::string& exportFile) {
    return projectFolder + "output/" + std::filesystem::path(exportFile).filename().string() +
           ".CRLF.txt";
}

LoadResult LoadAccounts(const LoadSettings& settings, const LoadPaths& paths, Project& project,
                        Stores& stores, const LoadServices& services) {
    LoadResult result;
    const int app = settings.app;
    if (app < 1 || app > kAppCount) {
        result.code = kLoadBadApp;
        return result;
    }
    const std::size_t k = Ix(app);
    SystemLog& log = services.log;
    Host& host = services.host;
    LoadSession s(settings, project, stores, services);
    // Emptying, writing out and closing the files of a large load may wait for the disk;
    // the window keeps turning meanwhile.
    const WhileWaiting pump = [&host] { host.pump(); };

    // Both files are created empty on every load, also when nothing can be read.
    if (!s.loadLog.create(paths.loadLog, kPrivateFileMode, pump))
        LogIssue(log, "cannot create", paths.loadLog);
    if (!s.exportCopy.create(paths.exportCopy, kPrivateFileMode, pump))
        LogIssue(log, "cannot create", paths.exportCopy);

    result.code = kLoadNotRead;
    if (!settings.selected || !settings.enabled) return result;
    InitAccountStore(project, stores, app);
    BuildAttrPositionMap(project, stores, app);
    // No export file name: nothing to open.
    if (project.rec.AccountStoreLoaded[k] != kStoreReady) return result;

    result.systemCategory = settings.directoryKind ? "LDAP" : "NONLDAP";
    if (settings.directoryKind) DirectorySetUp(s);

    const std::string& fileName = settings.fileName;
    s.inputPath = paths.exportFile;
    if (settings.lfLineEnds) {
        const std::string& converted = paths.convertedCopy;
        host.addProgressLine(" .... LF - CRLF conversion ....");
        host.addProgressLine(" => Entity " + std::to_string(app) + ": " + fileName + " -> " +
                             fileName + ".CRLF.txt");
        const LineEndConversion r =
            ConvertLfToCrLf(s.inputPath, converted, settings.encoding, pump);
        if (r != kConversionDone) {
            LogIssue(log, r == kConversionSourceNotRead ? "cannot read" : "cannot write",
                     r == kConversionSourceNotRead ? s.inputPath : converted);
            return result;
        }
        host.addProgressLine(" .... Done ....");
        s.inputPath = converted;
    }
    if (!settings.unknownEncoding.empty()) {
        // The export is still read: its encoding is found from its bytes instead.
        const std::string text =
            "Issue:" + std::string(kDriverName) + ":encoding \"" + settings.unknownEncoding +
            "\" named for App " + std::to_string(app) +
            " is not known; the encoding is found from the bytes of " + s.inputPath;
        s.loadLog.writeLine(text);
        log.write(text);
    }
    if (!s.input.open(s.inputPath, settings.encoding)) {
        LogIssue(log, "cannot open", s.inputPath);
        return result;
    }

    SetUpIndexes(s);
    s.dump.start(stores[app].positions, paths.accountDump);
    result.code = ReadInput(s, result);
    if (s.undecodable > 0) {
        log.write("Issue:" + std::string(kDriverName) + ":" + s.inputPath + ": " +
                  std::to_string(s.undecodable) + " undecodable character(s) read as U+FFFD; " +
                  paths.loadLog + " names each");
    }
    if (result.code != kLoadDone) return result;

    std::int32_t total = 0;
    switch (settings.kind) {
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
    result.counted = true;
    result.total = total;
    result.inScope = s.v.InScopeCount;
    if (total < 1 || s.v.InScopeCount < 1) {
        result.code = kLoadNoRecords;
    } else if (s.dump.finish(stores[app].accounts, true, pump) != kDumpWritten) {
        LogIssue(log, "cannot write", paths.accountDump);
    }

    if (s.valuesCut > 0) {
        log.write("Issue:" + std::string(kDriverName) + ":" + std::to_string(s.valuesCut) +
                  " value(s) longer than " + std::to_string(kMaxValueBytes) + " bytes cut in " +
                  s.inputPath + "; the load log " + paths.loadLog + " names them");
    }

    if (s.valueLimitHit) {
        const std::string text = "Attr/Field Count exceeded " + std::to_string(kMaxRecordValues) +
                                 " for Entity: " + std::to_string(app) + " - " + settings.appName +
                                 " ..Exclude loaded attrs using X in schema - #77";
        host.showMessage(text);
        log.write(text);
        log.write("Issue:" + std::string(kDriverName) + ":more than " +
                  std::to_string(kMaxRecordValues) + " values in line " +
                  std::to_string(s.valueLimitLine) + " of " + s.inputPath);
        result.code = kLoadTooManyValues;
    }

    if (!s.loadLog.close(pump)) LogIssue(log, "cannot write", paths.loadLog);
    if (!s.exportCopy.close(pump)) LogIssue(log, "cannot write", paths.exportCopy);
    return result;
}

}  // namespace qav
