/*
 * Finds every working folder from one FolderSettings and creates a project's "output" and "input"
 * folders. ResolveFolder switches on the use's FolderCode and, for the input codes, on whether the
 * application is manual. Helpers read the per-application arrays only for numbers 1..kApps. Any
 * other number counts as automatic with a blank path. StoresBlankManualInput tells the LoadInput
 * caller when a manual application's blank folder fell back to the automatic one.
 */
#include "base/folders.h"

#include <filesystem>
#include <system_error>

#include "base/text.h"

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

bool AppIsManual(const FolderSettings& f, int app) {
    // The range check comes first, so application 0 or 10 reads no slot and counts as automatic.
    return app >= 1 && app <= FolderSettings::kApps && f.appManual[static_cast<std::size_t>(app)];
}

std::string AppPath(const FolderSettings& f, int app) {
    if (app < 1 || app > FolderSettings::kApps) return {};
    return f.appPath[static_cast<std::size_t>(app)];
}

}  // namespace

int CreateProjectFolders(const std::string& projectFolder) {
    // A blank project folder makes "output" and "input" relative to the current folder.
    const std::string base =
        projectFolder.empty() ? std::string() : WithTrailingSlash(projectFolder);
    int created = 0;
    for (const char* sub : {"output", "input"}) {
        const std::string folder = base + sub;
        std::error_code ec;
        // An existing folder is skipped, so a second call returns 0.
        if (std::filesystem::is_directory(folder, ec)) continue;
        // One level only: the parent must exist. A folder that appeared meanwhile is fine.
        const bool made = std::filesystem::create_directory(folder, ec);
        // Testing the folder again also catches a path that exists but is not a folder.
        if (ec || !std::filesystem::is_directory(folder, ec)) {
            throw FolderCreateError("Cannot create directory " + folder);
        }
        if (made) created = 1;
    }
    return created;
}

bool StoresBlankManualInput(const FolderSettings& folders, FolderCode code, int app) {
    return code == FolderCode::LoadInput && AppIsManual(folders, app) &&
           IsBlank(AppPath(folders, app));
}

std::string ResolveFolder(const FolderSettings& f, FolderCode code, int app,
                          const std::string& base) {
    switch (code) {
        case FolderCode::SchemaRead:
        case FolderCode::SchemaWrite:
        case FolderCode::ProjectPathValue:
        case FolderCode::LoadProject:
        case FolderCode::ReportProject:
        case FolderCode::ProjectAfterRead:
        case FolderCode::SetupFileWrite:
        case FolderCode::DialogProject:
            return Finish(f.projectFolder);
        case FolderCode::DefaultProjectFileRead:
        case FolderCode::DefaultProjectFileWrite:
            return Finish(f.startFolder);
        case FolderCode::AuxiliaryInput:
        case FolderCode::UnixGroupInput:
        case FolderCode::SpecialAccountInput:
            if (AppIsManual(f, app)) return Finish(AppPath(f, app));
            return Finish(InputBelow(f.startFolder));
        case FolderCode::LoadInput: {
            // Example: base "/p", automatic, gives "/p/input/"; a manual application with a blank
            // path gets the same.
            const std::string automatic = InputBelow(base);
            if (!AppIsManual(f, app)) return Finish(automatic);
            const std::string p = AppPath(f, app);
            return Finish(IsBlank(p) ? automatic : p);
        }
        case FolderCode::RelativeInput:
            // Fixed and relative, whatever the settings.
            return "input/";
        case FolderCode::DialogInput: {
            if (!AppIsManual(f, app)) return Finish(InputBelow(base));
            std::string p = AppPath(f, app);
            // This falls back to the project folder, not to `base`.
            if (IsBlank(p) && !f.projectFolder.empty()) p = InputBelow(f.projectFolder);
            // Nothing at all: the current folder.
            return IsBlank(p) ? std::string("./") : Finish(p);
        }
    }
    // Reached only for a value outside the listed codes, which gets a blank folder.
    return {};
}

}  // namespace qav
