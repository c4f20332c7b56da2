/*
 * Reads and writes the project setup file: identity fields, folder mode, report delimiter, project
 * path and the per-application enabled flags. Reading clears the identity fields, applies
 * recognised tags line by line, and refuses a project number or name unfit for file names. It then
 * settles the project work folder from the AUTO or manual mode. Writing builds the lines with
 * ProjectSetupLines and writes them atomically, as either the default project file or the
 * project's own file.
 */
#include "project/project_setup.h"

#include <string_view>

#include "base/file_io.h"
#include "base/folders.h"
#include "base/system_log.h"
#include "base/text.h"
#include "project/records.h"
#include "project/tag_scanner.h"

namespace qav {

namespace {

constexpr const char* kBadSlotMessage =
    "Issue:qavSaveProject:Invalid project number returned. Setting to 1";

std::string Element(std::string_view tag, std::string_view value) {
    std::string s;
    s.reserve(tag.size() * 2 + value.size() + 5);
    s.append("<").append(tag).append(">").append(value).append("</").append(tag).append(">");
    return s;
}

// "qav-entity-1".."qav-entity-5" -> 1..5, else 0.
int EntityTagNumber(std::string_view tag) {
    constexpr std::string_view prefix = "qav-entity-";
    if (tag.size() != prefix.size() + 1 || tag.substr(0, prefix.size()) != prefix) return 0;
    const char d = tag.back();
    return (d >= '1' && d <= '5') ? d - '0' : 0;
}

}  // namespace

std::string ProjectSetupFileName(const Project& p) {
    return p.FilePrefix() + "_setup.xml";
}

FileResult ReadProjectSetup(Project& p, SystemLog& log, const SetupReadStart& start,
                            SetupReadMode mode, const std::string& path,
                            std::string& projectWorkFolder, FileDiagnostic& error) {
    if (p.projectSlot == 0) p.projectSlot = 1;

    std::string folder;
    std::string file;
    // The default mode reads kDefaultProjectFile from the default folder. The chosen-file mode
    // uses path as given and leaves folder empty, and that empty folder is what an AUTO project
    // later takes as its work folder and ProjPath.
    if (mode == kReadDefaultProject) {
        folder = start.defaultFileFolder;
        file = folder + kDefaultProjectFile;
        log.write("Info:qavOpenProject:arg1:Open Project:" + p.rec.ProjName.str() +
                  " -path:" + file);
    } else if (mode == kReadChosenFile) {
        file = path;
    } else {
        return kFileNothingAttempted;
    }

    LineReader in(file);
    if (!in.isOpen()) return kFileNotOpened;

    ProjectRecord& r = p.rec;
    // These six fields are cleared so that a tag missing from the file leaves its field empty
    // instead of carrying the previous project's value.
    r.ProjNo.clear();
    r.ProjName.clear();
    r.ProjUID.clear();
    r.CustName.clear();
    r.SIName.clear();
    r.ProjPathAutoMan.clear();

    // Where the number and the name were read, for the message when one is refused.
    long long numberLine = 0;
    long long nameLine = 0;
    std::string line;
    while (in.next(line)) {
        const TagLine t = ScanTagLine(line);
        // Lines the scanner could not take apart are skipped whole.
        if (t.status != kTagLineScanned) continue;
        const std::string& tag = t.tag;
        if (tag == "qav_project") {
            // The number is taken only from the projno attribute of the opening element, the form
            // ProjectSetupLines writes.
            if (t.attr1Name == "projno") {
                r.ProjNo = t.attr1Value;
                numberLine = in.lineNumber();
            }
        } else if (tag == "qav_project_Name") {
            p.SetProjName(t.value);
            nameLine = in.lineNumber();
        } else if (tag == "qav_projUID") {
            r.ProjUID = t.value;
        } else if (tag == "qav_cust_Name") {
            r.CustName = t.value;
        } else if (tag == "qav_si_Name") {
            r.SIName = t.value;
        } else if (tag == "qav-proj-path-automan") {
            r.ProjPathAutoMan = t.value;
        } else if (tag == "qav-proj-repout-delim") {
            p.SetRepOutDelim(t.value);
        } else if (tag == "qav-proj-path") {
            r.ProjPath = t.value;
        } else if (const int k = EntityTagNumber(tag); k != 0) {
            // Only the exact value "1" enables an application; any other value leaves its flag as
            // it was.
            if (t.value == "1") r.AppEnabled[static_cast<std::size_t>(k)] = 1;
        }
        // Every other line (version, default flag, file name, closing lines) carries
        // nothing the project keeps.
    }
    // Recorded here so that a refused name still returns kFileUnsafeName rather than the
    // read-failure result.
    const bool readFailed = in.readFailed();

    // Every project file, the system log and the reports are named after the name and the
    // number: one that leads out of the project folder is refused before any path is made.
    const bool badNumber = !FitsInFileName(r.ProjNo.view());
    // The number is checked first: when both are unfit, the diagnostic names the number and the
    // line where projno was read. Both fields are then cleared, so nothing later forms a path from
    // them.
    if (badNumber || !FitsInFileName(r.ProjName.view())) {
        error = FileDiagnostic{};
        error.file = file;
        error.line = badNumber ? numberLine : nameLine;
        error.element = badNumber ? "qav_project projno" : "qav_project_Name";
        error.value = badNumber ? r.ProjNo.str() : r.ProjName.str();
        error.problem = std::string("Project ") + (badNumber ? "number" : "name") +
                        " with \"/\", \"\\\" or \"..\" refused:";
        r.ProjNo.clear();
        r.ProjName.clear();
        return kFileUnsafeName;
    }

    // Here only the exact value "AUTO" counts as automatic, so an empty value is treated as
    // manual, whereas AppConfigFolder treats only "MAN" as manual.
    if (r.ProjPathAutoMan != "AUTO" && !start.pathAutoOverride) {
        // Neither AUTO nor the switch: the project folder is the path just read.
        FolderSettings own;
        own.projectFolder = r.ProjPath.str();
        // The work folder is derived through ResolveFolder from the path just read.
        projectWorkFolder = ResolveFolder(own, FolderCode::ProjectAfterRead, 0);
    } else {
        // An AUTO project always works where the program was started.
        projectWorkFolder = folder;
        r.ProjPath = folder;
    }
    return readFailed ? kFileCloseFailed : kFileDone;
}

// The path written is projectFolder rather than r.ProjPath, and the projno attribute matches what
// ReadProjectSetup looks for; a null delimiter is written as ",".
std::vector<std::string> ProjectSetupLines(const ProjectRecord& r, const std::string& projectFolder,
                                           const std::string& fileName) {
    std::vector<std::string> lines;
    lines.reserve(17);
    lines.emplace_back("<qav_version>1</qav_version>");
    lines.emplace_back("<default_project>1</default_project>");
    lines.push_back("<qav_project projno=\"" + r.ProjNo.str() + "\">");
    lines.push_back(Element("qav_project_Name", r.ProjName));
    lines.push_back(Element("qav_projUID", r.ProjUID));
    lines.push_back(Element("qav_cust_Name", r.CustName));
    lines.push_back(Element("qav_si_Name", r.SIName));
    lines.push_back(Element("qav-proj-path-automan", r.ProjPathAutoMan));
    lines.push_back(
        Element("qav-proj-repout-delim", IsNullValue(r.RepOutDelim) ? "," : r.RepOutDelim.view()));
    lines.push_back(Element("qav-proj-path", projectFolder));
    lines.push_back(Element("qav-proj-file", fileName));
    for (int k = 1; k <= kAppCount; ++k) {
        const std::string tag = "qav-entity-" + std::to_string(k);
        lines.push_back(Element(tag, std::to_string(r.AppEnabled[static_cast<std::size_t>(k)])));
    }
    lines.emplace_back("</qav_project>");
    return lines;
}

FileResult WriteProjectSetup(Project& p, SystemLog& log, SetupWriteMode mode,
                             const SetupFolders& folders) {
    // A slot of 0 is logged and replaced by 1 before any name is formed.
    if (p.projectSlot == 0) {
        log.write(kBadSlotMessage);
        p.projectSlot = 1;
    }

    std::string name;
    std::string folder;
    if (mode == kWriteDefaultProject) {
        name = kDefaultProjectFile;
        folder = folders.defaultFile;
    } else if (mode == kWriteProjectFile) {
        name = ProjectSetupFileName(p);
        folder = folders.project;
    } else {
        return kFileNothingAttempted;
    }

    LineWriter out;
    if (!out.createAtomic(folder + name)) return kFileNotOpened;
    // Both modes write folders.project as qav-proj-path, so the default file also records the
    // project's folder, while qav-proj-file names the file actually written.
    for (const std::string& line : ProjectSetupLines(p.rec, folders.project, name)) {
        out.writeLine(line);
    }
    return CommitProjectFile(out);
}

}  // namespace qav
