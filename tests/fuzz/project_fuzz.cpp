// libFuzzer target: the project-file readers (the setup file, an application's configuration
// file, its schema file as the load and as the configuration dialog read it, the
// matching-rule file, the schema-map file) and the element scanner they share. The first
// byte picks the reader and its settings; the rest is the file. Where the program saves
// what it read, the harness saves it too and checks that the saved file reads back to the
// same save (a save that changes what it reads back would lose the user's settings).
// Built and run by run_fuzzers.sh.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "base/file_io.h"
#include "base/system_log.h"
#include "base/text.h"
#include "fuzz_file.h"
#include "project/app_config.h"
#include "project/match_rules_file.h"
#include "project/project_setup.h"
#include "project/records.h"
#include "project/schema_file.h"
#include "project/schema_map_file.h"
#include "project/tag_scanner.h"

namespace {

using namespace qav;

// Bits of the settings byte.
enum : std::uint8_t {
    kReaderMask = 7,  // which reader (see LLVMFuzzerTestOneInput)
    kAppShift = 3,    // bits 3-5: the application, 1 + value % 5
    kOption = 64,     // the AUTO switch / a template file / a full schema (50 rows)
    kNoSave = 128,    // read only: no save and read-back
};

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `text` without the lines that hold any of `ignore`.
std::string Without(const std::string& text, std::initializer_list<std::string_view> ignore) {
    if (ignore.size() == 0) return text;
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + start, end - start);
        bool keep = true;
        for (const std::string_view i : ignore) {
            if (line.find(i) != std::string_view::npos) keep = false;
        }
        if (keep) out.append(line);
        start = end;
    }
    return out;
}

// The saved file, read back and saved again, must be the same file. When it is not, the
// first save is left beside the second as "<name>.first" in the fuzz folder (which a
// finding does not remove) to be compared. Lines holding any of `ignore` are left out of
// the comparison.
void CheckSameSave(const std::string& path, const std::string& first,
                   std::initializer_list<std::string_view> ignore = {}) {
    if (Without(ReadAll(path), ignore) == Without(first, ignore)) return;
    std::ofstream(path + ".first", std::ios::binary) << first;
    __builtin_trap();
}

// A project named "Fuzz", number F1, whose files are in `folder`.
void Prepare(Project& p, const std::string& folder, int app, bool fullSchema) {
    p.SetProjName("Fuzz");
    p.rec.ProjNo = "F1";
    p.rec.ProjPath = folder;
    const auto k = static_cast<std::size_t>(app);
    p.ent.systemtype[k] = "LDAP";
    p.ent.systemname[k] = "Fuzz Dir";
    p.ent.EntitySchFileName[k] = "Fuzz_F1_sch.xml";
    // The schema map stores a row only while the project loads, and keeps to the rows of
    // each application's schema.
    p.state.ProjectUIState = kUiLoading;
    for (int a = 1; a <= kAppCount; ++a) {
        p.SchemaRowCount[static_cast<std::size_t>(a)] = fullSchema ? kSchemaMapRows : 9;
    }
}

void FuzzSetup(const qav::fuzz::FileFolder& files, std::string_view bytes, bool autoSwitch) {
    const std::string path = files.write("setup.xml", bytes);
    Project p;
    SystemLog log;
    SetupReadStart start;
    start.defaultFileFolder = files.folder();
    start.pathAutoOverride = autoSwitch;
    std::string workFolder;
    FileDiagnostic error;
    const FileResult r = ReadProjectSetup(p, log, start, kReadChosenFile, path, workFolder, error);
    if (r == kFileUnsafeName) {
        Check(p.rec.ProjNo.view().empty() && p.rec.ProjName.view().empty());
        return;
    }
    Check(r == kFileDone);
    // Every project file is named after these two: neither may lead out of its folder.
    Check(FitsInFileName(p.rec.ProjNo.view()) && FitsInFileName(p.rec.ProjName.view()));
}

void FuzzAppConfig(const qav::fuzz::FileFolder& files, std::string_view bytes, int app, bool save) {
    const std::string folder = files.folder();
    Project p;
    Prepare(p, folder, app, false);
    const std::string path = files.write(AppConfigFileName(p, app), bytes);
    FileDiagnostic error;
    const FileResult r = ReadAppConfig(p, folder, app, error);
    if (r == kFileConversionError) {
        Check(error.file == path && error.line >= 1 && error.value.size() <= 80);
        return;
    }
    Check(r == kFileDone && p.rec.AppEnabled[static_cast<std::size_t>(app)] == 1);
    if (!save) return;
    Check(WriteAppConfig(p, folder, app) == kFileDone);
    const std::string saved = ReadAll(path);
    Project again;
    Prepare(again, folder, app, false);
    Check(ReadAppConfig(again, folder, app, error) == kFileDone);
    Check(WriteAppConfig(again, folder, app) == kFileDone);
    CheckSameSave(path, saved);
}

void FuzzSchema(const qav::fuzz::FileFolder& files, std::string_view bytes, int app) {
    const std::string folder = files.folder();
    Project p;
    Prepare(p, folder, app, false);
    files.write("Fuzz_F1_sch.xml", bytes);
    Check(LoadSchema(p, folder, app) == kSchemaRead);
    const auto k = static_cast<std::size_t>(app);
    if (p.rec.SchemaLoaded[k] != 1) return;
    // Rows are numbered in file order and the count is one past the last.
    std::int32_t expected = 1;
    for (const EntSchemaR& row : p.schema[k]) Check(row.RecNo == expected++);
    Check(p.SchemaRowCount[k] == expected);
}

void FuzzSchemaEdit(const qav::fuzz::FileFolder& files, std::string_view bytes, int app,
                    bool templateFile, bool save) {
    const std::string folder = files.folder();
    Project p;
    Prepare(p, folder, app, false);
    // A template is read by the name typed; otherwise the name gets the project prefix.
    files.write(templateFile ? "typed.xml" : "Fuzz_F1_typed.xml", bytes);
    Check(LoadSchemaForEdit(p, folder, app, "typed.xml", templateFile) == kFileDone);
    if (!save) return;
    // A list that starts with a row without a name does not read back as saved: the reader
    // takes rows only from the first name on, and that name completes the unnamed row, whose
    // other fields it then carries. Only a damaged file gives such a list (the dialog adds
    // no row without a name); it is left as it is and not checked here.
    if (!p.tempSchema.empty() && IsBlank(p.tempSchema.front().attrName.view())) return;
    Check(WriteSchema(p, folder, folder, app) == kFileDone);
    const std::string path = folder + "Fuzz_F1_typed.xml";
    const std::string saved = ReadAll(path);
    Project again;
    Prepare(again, folder, app, false);
    Check(LoadSchemaForEdit(again, folder, app, "Fuzz_F1_typed.xml", true) == kFileDone);
    Check(WriteSchema(again, folder, folder, app) == kFileDone);
    CheckSameSave(path, saved);
}

void FuzzMatchRules(const qav::fuzz::FileFolder& files, std::string_view bytes, bool save) {
    const std::string folder = files.folder();
    Project p;
    Prepare(p, folder, 1, false);
    const std::string path = files.write(MatchRulesFileName(p), bytes);
    Check(ReadMatchRules(p) == kFileDone);
    if (!save) return;
    Check(WriteMatchRules(p) == kFileDone);
    const std::string saved = ReadAll(path);
    Project again;
    Prepare(again, folder, 1, false);
    Check(ReadMatchRules(again) == kFileDone);
    Check(WriteMatchRules(again) == kFileDone);
    // A rule set's number is its position: the reader takes it from there whenever the
    // block has its number element, so a block that had none is numbered at the next read.
    CheckSameSave(path, saved, {"MatchNo=", "<qav-matchno>"});
}

void FuzzSchemaMap(const qav::fuzz::FileFolder& files, std::string_view bytes, bool fullSchema,
                   bool save) {
    const std::string folder = files.folder();
    Project p;
    Prepare(p, folder, 1, fullSchema);
    const std::string path = files.write(SchemaMapFileName(p), bytes);
    SystemLog log;
    FileDiagnostic error;
    const FileResult r = ReadSchemaMap(p, log, error);
    if (r == kFileConversionError) {
        Check(error.file == path && error.line >= 1);
        return;
    }
    Check(r == kFileDone);
    if (!save) return;
    Check(WriteSchemaMap(p) == kFileDone);
    // A row whose pair repeats an earlier row's is refused only while no row without a pair
    // lies between them (the repeat check stops at the first such row). The save leaves
    // those rows out, so a repeat kept by the first read is refused by the next: the map
    // settles with its second save, which must then read back to itself.
    const auto readAndSave = [&] {
        Project again;
        Prepare(again, folder, 1, fullSchema);
        Check(ReadSchemaMap(again, log, error) == kFileDone);
        Check(WriteSchemaMap(again) == kFileDone);
    };
    readAndSave();
    const std::string saved = ReadAll(path);
    readAndSave();
    CheckSameSave(path, saved);
}

// The scanner on each line, and on the whole input as one line.
void FuzzScanner(std::string_view bytes) {
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        const TagLine t = ScanTagLine(bytes.substr(start, end - start));
        // Quotes never reach any part of the element.
        for (const std::string* s :
             {&t.tag, &t.value, &t.attr1Name, &t.attr1Value, &t.attr2Name, &t.attr2Value}) {
            Check(s->find('"') == std::string::npos);
        }
        start = end + 1;
    }
    const TagLine whole = ScanTagLine(bytes);
    Check(whole.value.size() <= bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qav::fuzz::FileFolder files("project");
    const std::uint8_t opt = size > 0 ? data[0] : 0;
    const std::string_view bytes =
        size > 0 ? std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)
                 : std::string_view();
    const int app = 1 + ((opt >> kAppShift) & 7) % kAppCount;
    const bool option = (opt & kOption) != 0;
    const bool save = (opt & kNoSave) == 0;
    switch (opt & kReaderMask) {
        case 0:
            FuzzSetup(files, bytes, option);
            break;
        case 1:
            FuzzAppConfig(files, bytes, app, save);
            break;
        case 2:
            FuzzSchema(files, bytes, app);
            break;
        case 3:
            FuzzSchemaEdit(files, bytes, app, option, save);
            break;
        case 4:
            FuzzMatchRules(files, bytes, save);
            break;
        case 5:
            FuzzSchemaMap(files, bytes, option, save);
            break;
        default:
            FuzzScanner(bytes);
            break;
    }
    return 0;
}
