#include "project/project_setup.h"

#include <string_view>

#include "base/file_io.h"
#include "base/text.h"
#include "project/tag_scanner.h"
#include "shell/context.h"
#include "shell/folders.h"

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

std::string ProjectSetupFileName(const Context& ctx) {
    return ctx.project.FilePrefix() + "_setup.xml";
}

int ReadProjectSetup(Context& ctx, int mode, const std::string& path) {
    Project& p = ctx.project;
    if (p.projectSlot == 0) p.projectSlot = 1;

    std::string folder;
    std::string file;
    if (mode == kReadDefaultProject) {
        folder = ResolveFolder(ctx, FolderCode::DefaultProjectFileRead, 0);
        file = folder + kDefaultProjectFile;
        WriteSystemLog(ctx, "Info:qavOpenProject:arg1:Open Project:" + p.rec.ProjName.str() +
                                " -path:" + file);
    } else if (mode == kReadChosenFile) {
        file = path;
    } else {
        return kFileNothingAttempted;
    }

    LineReader in(file);
    if (!in.isOpen()) return kFileNotOpened;

    ProjectRecord& r = p.rec;
    r.ProjNo.clear();
    r.ProjName.clear();
    r.ProjUID.clear();
    r.CustName.clear();
    r.SIName.clear();
    r.ProjPathAutoMan.clear();

    std::string line;
    while (in.next(line)) {
        const TagLine t = ScanTagLine(line);
        if (t.status != 0) continue;
        const std::string& tag = t.tag;
        if (tag == "qav_project") {
            if (t.attr1Name == "projno") r.ProjNo = t.attr1Value;
        } else if (tag == "qav_project_Name") {
            p.SetProjName(t.value);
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
            if (t.value == "1") r.AppEnabled[static_cast<std::size_t>(k)] = 1;
        }
        // Every other line (version, default flag, file name, closing lines) carries
        // nothing the project keeps.
    }
    const bool readFailed = in.readFailed();

    if (r.ProjPathAutoMan != "AUTO" && !ctx.shell.PathAutoOverride) {
        ctx.shell.ProjectWorkFolder = ResolveFolder(ctx, FolderCode::ProjectAfterRead, 0);
    } else {
        // An AUTO project always works where the program was started.
        ctx.shell.ProjectWorkFolder = folder;
        r.ProjPath = folder;
    }
    return readFailed ? kFileCloseFailed : kFileDone;
}

std::vector<std::string> ProjectSetupLines(Context& ctx, const std::string& fileName) {
    const ProjectRecord& r = ctx.project.rec;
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
    lines.push_back(Element("qav-proj-path", ResolveFolder(ctx, FolderCode::ProjectPathValue, 0)));
    lines.push_back(Element("qav-proj-file", fileName));
    for (int k = 1; k <= kAppCount; ++k) {
        const std::string tag = "qav-entity-" + std::to_string(k);
        lines.push_back(Element(tag, std::to_string(r.AppEnabled[static_cast<std::size_t>(k)])));
    }
    lines.emplace_back("</qav_project>");
    return lines;
}

int WriteProjectSetup(Context& ctx, int mode) {
    if (ctx.project.projectSlot == 0) {
        WriteSystemLog(ctx, kBadSlotMessage);
        ctx.project.projectSlot = 1;
    }

    std::string name;
    std::string folder;
    if (mode == kWriteDefaultProject) {
        name = kDefaultProjectFile;
        folder = ResolveFolder(ctx, FolderCode::DefaultProjectFileWrite, 0);
    } else if (mode == kWriteProjectFile) {
        name = ProjectSetupFileName(ctx);
        folder = ResolveFolder(ctx, FolderCode::SetupFileWrite, 0);
    } else {
        return kFileNothingAttempted;
    }

    AtomicTextFile out(folder + name);
    if (!out.open()) return kFileNotOpened;
    for (const std::string& line : ProjectSetupLines(ctx, name)) out.writeLine(line);
    return out.commit();
}

int SaveProjectFromDialog(Context& ctx, const ProjectDialogFields& f, bool newMode,
                          std::string* uidShown) {
    const bool modeChosen = f.pathMode == 0 || f.pathMode == 1;
    const std::string mode = f.pathMode == 0 ? "AUTO" : (f.pathMode == 1 ? "MAN" : "");
    const std::string name = CollapseBlanks(f.projName);

    // Every check runs; the user sees the message of the last one that failed.
    const char* failed = nullptr;
    if (IsBlank(f.custName)) failed = "Invalid Customer Name - aborting project save";
    if (IsBlank(f.projNo)) failed = "Invalid Project No - aborting project save";
    // A name of blanks only would collapse to nothing and be saved without a name.
    if (IsBlank(f.projName) || IsBlank(name)) {
        failed = "Invalid Project Name - aborting project save";
    }
    if (!modeChosen) failed = "Path Auto or Manual not selected - aborting project save";
    if (mode == "MAN" && IsBlank(f.path)) {
        failed = "Path invalid for Manual setting - aborting project save";
    }
    if (failed != nullptr) {
        ctx.host.showMessage(failed);
        return 2;
    }

    Project& p = ctx.project;
    ProjectRecord& r = p.rec;
    r.CustName = f.custName;
    r.SIName = f.siName;
    r.ProjNo = f.projNo;
    p.SetProjName(name);
    r.ProjPath = IsBlank(f.path) ? f.path : WithTrailingSlash(f.path);
    r.ProjPathAutoMan = mode;
    p.SetRepOutDelim(f.delim);

    if (newMode || IsBlank(r.ProjUID)) {
        p.GenerateProjUID(ctx.now());
        if (uidShown != nullptr) *uidShown = "ProjUID:" + r.ProjUID.str();
    }

    int result = 0;
    if (WriteProjectSetup(ctx, kWriteDefaultProject) != kFileDone) {
        ctx.host.showMessage("Could not save Project file 1!");
        result = 3;
    }
    if (WriteProjectSetup(ctx, kWriteProjectFile) != kFileDone) {
        ctx.host.showMessage("Could not save Project file 2!");
        result = 4;
    }
    return result;
}

}  // namespace qav
