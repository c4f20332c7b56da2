/*
 * Does the application configuration dialog's work on the open project held in the Context: the
 * folders it lists, a missing configuration file name, the header line of a CSV export split into
 * fields, schema rows made from those fields, repeated names in a grid, and the stores and file
 * writes of OK. Every message and question goes through ctx.host, and each check that fails shows
 * one message and returns at once. ReadCsvHeader's fields are what CreateSchemaFromHeader turns
 * into a grid, and SaveAppConfigDialog expects a grid without repeated names.
 */
#include "shell/app_config_edit.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>

#include "base/line_reader.h"
#include "base/text.h"
#include "base/text_encoding.h"
#include "loading/csv_reader.h"
#include "project/app_config.h"
#include "project/schema_file.h"
#include "shell/context.h"
#include "shell/folders.h"
#include "shell/project_files.h"

namespace qav {

std::string DialogProjectFolder(Context& ctx, int k) {
    return ResolveFolder(ctx, FolderCode::DialogProject, k);
}

std::string DialogInputFolder(Context& ctx, int k) {
    // The project folder as the dialog lists it is passed as the base the input folder is resolved
    // from.
    return ResolveFolder(ctx, FolderCode::DialogInput, k, DialogProjectFolder(ctx, k));
}

void EnsureConfFileName(Context& ctx, int k) {
    auto& name = ctx.project.ent.EntityConfFileName[Ix(k)];
    // Only a blank name is replaced; a name already set is kept, whatever its form.
    if (IsBlank(name.view())) name = AppConfigFileName(ctx.project, k);
}

CsvHeaderRead ReadCsvHeader(Context& ctx, int k) {
    CsvHeaderRead out;
    const EntityR& e = ctx.project.ent;
    const std::size_t app = Ix(k);
    if (e.EntityInputType[app] != "CSV") {
        ctx.host.showMessage(kNotCsvText);
        return out;
    }
    if (e.EntityCSVdelim[app].view().empty()) {
        ctx.host.showMessage(kNoDelimiterText);
        return out;
    }
    // The delimiter is used both to split the header and to join the fields for display.
    const std::string delim = CsvDelimiterOf(e.EntityCSVdelim[app].view());
    const std::string path = DialogInputFolder(ctx, k) + e.EntityFileName[app].str();
    TextEncoding encoding = TextEncoding::kDetect;
    // The encoding starts as kDetect, and the result of TextEncodingOf is not checked.
    TextEncodingOf(e.EntityFileEncoding[app].view(), encoding);
    LineReader reader;
    if (!reader.open(std::filesystem::path(path), encoding)) {
        ctx.host.showMessage(kCannotOpenInputText + path);
        return out;
    }
    // A setting that is not a whole number cannot be a count of lines: nothing is skipped.
    long long skip = 0;
    // The user is asked only when the setting parses as a whole number above zero. With a setting
    // of 2 and Yes, two lines are read and dropped and the third line is the header; with No, the
    // first line is.
    if (ParseInt(e.EntityHeaderSkipLines[app].view(), skip) && skip > 0 &&
        ctx.host.askYesNo("The setting for lines to skip is set to " + std::to_string(skip) +
                          " - Click Yes to use this value or No to read from the first line "
                          "of the file...")) {
        std::string_view skipped;
        // The loop also stops when the file ends early; the next read then fails and the
        // blank-header message is shown.
        for (long long i = 0; i < skip && reader.next(skipped); ++i) {
        }
    }
    std::string line;
    // A line that IsNullValue accepts counts as a blank header, just like a missing line.
    if (!reader.next(line) || IsNullValue(line)) {
        ctx.host.showMessage(kHeaderBlankText);
        return out;
    }
    out.fields = SplitCsvHeader(line, delim);
    if (out.fields.size() > kMaxHeaderFields) {
        // Leaving fields out would give a schema that silently misses columns.
        ctx.host.showMessage("The CSV header has " + std::to_string(out.fields.size()) +
                             " fields; a schema is made from at most " +
                             std::to_string(kMaxHeaderFields) + " - " + path + " line " +
                             std::to_string(reader.lineNumber()));
        // The fields are cleared and read stays false, so the caller gets nothing to build from.
        out.fields.clear();
        return out;
    }
    // For fields "id" and "name" with delimiter ";", shown becomes "id;name".
    for (std::size_t i = 0; i < out.fields.size(); ++i) {
        if (i > 0) out.shown += delim;
        out.shown += out.fields[i];
    }
    out.read = true;
    return out;
}

SchemaGrid CreateSchemaFromHeader(Context& ctx, const std::vector<std::string>& fields) {
    ctx.host.showMessage(kCreatingSchemaText);
    HeaderSchema made = SchemaFromHeader(fields, ctx.project.SchemaRowCount[0]);
    // A nonzero code means no unique name could be made; the rows made so far are still returned.
    if (made.code != 0) {
        ctx.host.showMessage(kUniqueNameFailText + std::to_string(made.code));
    }
    return std::move(made.rows);
}

std::vector<std::string> DuplicateNames(const SchemaGrid& grid) {
    std::vector<std::string> names;
    // The set holds views into the grid's names, which stay valid because the grid is not changed
    // during the loop.
    std::set<std::string_view> seen;
    for (const SchemaGridRow& r : grid) {
        // A name is added when it was already seen and is not yet listed: for names a, b, a, a the
        // result is just "a".
        if (!seen.insert(r.name).second &&
            std::find(names.begin(), names.end(), r.name) == names.end()) {
            names.push_back(r.name);
        }
    }
    return names;
}

void SaveAppConfigDialog(Context& ctx, int k, const SchemaGrid& grid,
                         const std::vector<std::string>& masks) {
    Project& p = ctx.project;
    const std::size_t app = Ix(k);
    // Cleared first, so blank masks leave the field empty instead of keeping the old value.
    p.ent.EntitySpecialAccountMask[app] = "";
    if (const std::string joined = JoinMasks(masks); !IsBlank(joined)) {
        p.ent.EntitySpecialAccountMask[app] = joined;
    }
    if (!grid.empty()) {
        // The page count is capped at 255 to fit its byte; an empty grid leaves the old count.
        p.schemaMap.MapPageCount[app] = static_cast<std::uint8_t>(
            std::min(MapPageCountFor(static_cast<int>(grid.size())), 255));
    }
    // The old editing schema is freed before it is replaced; with an empty grid none is set.
    FreeTempSchema(p);
    if (!grid.empty()) {
        p.tempSchema = SchemaFromGrid(grid);
        p.rec.TempSchemaActive = 1;
    }
    // Both files are written even when the first write fails, and each failure has its own
    // message.
    if (WriteAppConfig(ctx, k) != kFileDone) ctx.host.showMessage(kEntityNotSavedText);
    if (WriteSchema(ctx, k) != kFileDone) ctx.host.showMessage(kSchemaNotSavedText);
    // The row-count warning comes after the files were written and changes nothing.
    const int loaded = LoadedRowCount(grid);
    if (loaded > p.SchemaRowCount[0]) {
        ctx.host.showMessage("Schema saved but Rows loaded to memory = " + std::to_string(loaded) +
                             ".. should be " + std::to_string(p.SchemaRowCount[0]) +
                             " or less.. use special X to exclude");
    }
}

}  // namespace qav
