#include "shell/folders.h"

#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "shell/context.h"

namespace qav {

namespace {

// A trailing "/" unless the folder is blank or null.
std::string Finish(const std::string& folder) {
    if (IsNullValue(folder)) return folder;
    return WithTrailingSlash(folder);
}

// "input/" below a folder; a blank folder gives the relative "input/" (the current folder,
// never the root of the file system).
std::string InputBelow(const std::string& folder) {
    return (folder.empty() ? std::string() : WithTrailingSlash(folder)) + "input/";
}

std::string ProjectFolder(const Context& ctx) {
    const auto& rec = ctx.project.rec;
    // The AUTO switch makes every path setting AUTO, the project's included.
    const bool automatic = rec.ProjPathAutoMan == "AUTO" || ctx.shell.PathAutoOverride;
    if (IsBlank(rec.ProjPath.view()) && automatic) return ctx.shell.StartFolder;
    return rec.ProjPath.str();
}

bool AppIsManual(const Context& ctx, int app) {
    if (app < 1 || app > kAppSlots || ctx.shell.PathAutoOverride) return false;
    return ctx.project.ent.EntityPathAutoMan[static_cast<std::size_t>(app)] == "MAN";
}

std::string AppPath(const Context& ctx, int app) {
    if (app < 1 || app > kAppSlots) return {};
    return ctx.project.ent.EntityPath[static_cast<std::size_t>(app)].str();
}

}  // namespace

std::string SystemLogPath(const Context& ctx) {
    const auto& rec = ctx.project.rec;
    // A blank project folder means the current folder (not the root of the file system).
    std::string folder =
        rec.ProjPath.empty() ? std::string() : WithTrailingSlash(rec.ProjPath.view());
    return folder + BlanksToUnderscores(rec.ProjName.view()) + "_" + rec.ProjNo.str() +
           "_syslog.txt";
}

std::uint8_t OpenSystemLog(Context& ctx) {
    ctx.syslog.close();
    if (!ctx.syslog.clock) ctx.syslog.clock = [&ctx] { return ctx.now(); };
    return ctx.syslog.open(SystemLogPath(ctx));
}

void WriteSystemLog(Context& ctx, std::string_view text) {
    ctx.syslog.write(text);
}

void CloseSystemLog(Context& ctx) {
    ctx.syslog.close();
}

int CreateProjectFolders(Context& ctx) {
    const auto& path = ctx.project.rec.ProjPath;
    const std::string base = path.empty() ? std::string() : WithTrailingSlash(path.view());
    int created = 0;
    for (const char* sub : {"output", "input"}) {
        const std::string folder = base + sub;
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec)) continue;
        // One level only: the parent must exist. A folder that appeared meanwhile is fine.
        const bool made = std::filesystem::create_directory(folder, ec);
        if (ec || !std::filesystem::is_directory(folder, ec)) {
            throw FolderCreateError("Cannot create directory " + folder);
        }
        if (made) created = 1;
    }
    return created;
}

std::string ResolveFolder(Context& ctx, int code, int app, const std::string& base) {
    switch (code) {
        case 1:
        case 2:
        case 5:
        case 31:
        case 33:
        case 41:
        case 52:
        case 81:
            return Finish(ProjectFolder(ctx));
        case 4:
        case 51:
            return Finish(ctx.shell.StartFolder);
        case 6:
        case 7:
        case 10:
            if (AppIsManual(ctx, app)) return Finish(AppPath(ctx, app));
            return Finish(InputBelow(ctx.shell.StartFolder));
        case 32: {
            const std::string auto_ = InputBelow(base);
            if (!AppIsManual(ctx, app)) return Finish(auto_);
            std::string p = AppPath(ctx, app);
            if (IsBlank(p)) {
                p = auto_;
                ctx.project.ent.EntityPath[static_cast<std::size_t>(app)] = p;
            }
            return Finish(p);
        }
        case 39:
            return "input/";
        case 82: {
            if (!AppIsManual(ctx, app)) return Finish(InputBelow(base));
            std::string p = AppPath(ctx, app);
            if (IsBlank(p)) {
                const std::string pf = ProjectFolder(ctx);
                if (!pf.empty()) p = InputBelow(pf);
            }
            if (IsBlank(p)) p = ".";
            return Finish(p);
        }
        default:
            return {};
    }
}

}  // namespace qav
