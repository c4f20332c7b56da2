#include "output/rect_files.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/base64.h"
#include "base/text.h"
#include "loading/account_store.h"
#include "output/log_rows.h"
#include "output/report_files.h"

namespace qav {

namespace {

std::string_view SystemType(const Project& project, int app) {
    return project.ent.systemtype[static_cast<std::size_t>(app)].view();
}

// The application's attribute names in position order, up to the first blank one.
std::vector<std::string_view> RectColumns(const RowSources& sources, int app) {
    std::vector<std::string_view> names;
    const int last =
        std::min(sources.project.SchemaRowCount[static_cast<std::size_t>(app)], kMapPositions);
    for (int p = 1; p <= last; ++p) {
        const std::string_view name =
            sources.stores[app].positions.AttrName[static_cast<std::size_t>(p)].view();
        if (IsBlank(name)) break;
        names.push_back(name);
    }
    return names;
}

// A comment line carries the message on one line: a line break inside it would start an
// LDIF line of its own. Appends "# " + head + headTail + " " + message to out.
void AppendCommentLine(std::string& out, std::string_view head, std::string_view headTail,
                       std::string_view message) {
    out += "# ";
    out += head;
    out += headTail;
    out += ' ';
    const std::size_t start = out.size();
    out += message;
    // Messages rarely hold a line break: look for one before going through them byte by byte.
    const auto has = [&](char c) {
        return !message.empty() && std::memchr(message.data(), c, message.size()) != nullptr;
    };
    if (!has('\r') && !has('\n')) return;
    for (std::size_t i = start; i < out.size(); ++i) {
        if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
    }
}

// The system-log line for a change and rollback record left out because a value it would
// hold was cut at load.
void LogCutRecordSkipped(ReportSink sink, const RowSources& sources, const RectChange& finding,
                         std::string_view account) {
    constexpr std::size_t kShown = 200;
    std::string text = "Issue:RectiFileProcess:no change or rollback record for App";
    text += std::to_string(finding.app);
    text += ' ';
    text += sources.project.ent.systemname[static_cast<std::size_t>(finding.app)].view();
    text += " account ";
    text += account.substr(0, kShown);
    if (account.size() > kShown) text += "...";
    text += " attribute ";
    text += finding.attrName;
    text += ": a value it would hold is longer than " + std::to_string(kMaxValueBytes) +
            " bytes and was cut at load";
    sink.log.write(text);
}

// Creates, fills and closes one control file; a failure is recorded for the run.
ReportResult WriteControlFile(ReportSink sink, const std::string& path, const std::string& infile,
                              const std::string& columns) {
    ReportFile file;
    bool ok = CreateRunFile(sink.output, file, path);
    if (ok) {
        const std::string lines[] = {
            "load data",
            // The data files are UTF-8 whatever the database's own character set.
            "characterset AL32UTF8",
            "infile '" + infile + "'",
            "append into table <replace_with_Staging_Table_Name>",
            R"(fields terminated by ";" optionally enclosed by '"')",
            "trailing NULLCOLS",
            "( " + columns + " )",
        };
        for (const std::string& line : lines) ok = file.writeLine(line) && ok;
        ok = file.close() && ok;
    }
    if (!ok) RecordReportFileFailure(sink, file);
    return ReportWriteStatus(sink.output);
}

}  // namespace

bool IsDirectoryType(std::string_view systemType) {
    return systemType == "AD" || systemType == "eDir" || systemType == "LDAP";
}

std::string_view RectDelimiter(std::string_view systemType) {
    return systemType == "SAP" ? "," : ";";
}

std::string LdifLine(std::string_view attr, std::string_view value) {
    std::string line;
    AppendLdifLine(line, attr, value);
    return line;
}

bool IsLdifSafeString(std::string_view value) {
    if (value.empty()) return true;
    const char first = value.front();
    if (first == ' ' || first == ':' || first == '<' || value.back() == ' ') return false;
    // Printable ASCII only: a byte below the blank or from DEL up is a control character
    // or part of a non-ASCII character, which LDIF allows only in base-64. The unsigned
    // difference is small only for 0x20..0x7E; gathered without a branch per byte, so
    // the compiler makes vector code of the loop.
    bool unsafe = false;
    for (const char c : value) {
        unsafe |= static_cast<unsigned char>(static_cast<unsigned char>(c) - 0x20U) > 0x5EU;
    }
    return !unsafe;
}

void AppendLdifLine(std::string& out, std::string_view attr, std::string_view value) {
    out += attr;
    if (IsLdifSafeString(value)) {
        out += ": ";
        out += value;
    } else {
        out += ":: ";
        AppendBase64(out, value);
    }
}

ReportResult RectiFileProcess(ReportSink sink, const RowSources& sources, const RectChange& finding,
                              RecordRef rec) {
    const int app = finding.app;
    if (!ValidApp(app)) return ReportWriteStatus(sink.output);
    const std::string_view attrName = finding.attrName;
    const std::string_view current = finding.current;
    const std::string_view change = finding.change;
    const std::string_view message = finding.message;
    const ReportChannel changeChannel = RectChannel(app);
    const ReportChannel rollbackChannel = RectRollbackChannel(app);
    const std::string_view type = SystemType(sources.project, app);

    if (IsDirectoryType(type)) {
        const int dnPos = PositionOfRow(
            sources.stores, app, sources.project.ent.EntdnIdx[static_cast<std::size_t>(app)]);
        const std::string_view dn = rec.slot(dnPos);
        // Without a dn there is no entry to name: an empty "dn:" would address the
        // directory's root entry instead.
        if (dnPos == 0 || IsBlank(dn)) return ReportWriteStatus(sink.output);
        if (finding.valueCut || rec.slotCut(dnPos)) [[unlikely]] {
            LogCutRecordSkipped(sink, sources, finding, dn);
            return ReportWriteStatus(sink.output);
        }
        // Each file gets its entry as one block of lines (one write instead of one per
        // line), built in a buffer kept for the run.
        thread_local std::string block;
        char count[16];
        const std::string_view k(
            count, static_cast<std::size_t>(
                       std::to_chars(count, count + sizeof count, finding.entryNo).ptr - count));
        const auto line = [](std::string_view text) { block.append(text).append("\r\n"); };
        const auto ldif = [](std::string_view attr, std::string_view value) {
            AppendLdifLine(block, attr, value);
            block += "\r\n";
        };

        block.clear();
        AppendCommentLine(block, k, {}, message);
        block += "\r\n";
        ldif("dn", dn);
        line("changetype: modify");
        block.append(IsBlank(change) ? "delete: " : "replace: ").append(attrName).append("\r\n");
        if (!IsBlank(change)) ldif(attrName, change);
        line("-");
        WriteChannelLine(sink, changeChannel, block);  // the last line, "", ends the block

        block.clear();
        AppendCommentLine(block, k, " rollback", message);
        block += "\r\n";
        ldif("dn", dn);
        line("changetype: modify");
        block.append("replace: ").append(attrName).append("\r\n");
        // A value that was not there is restored by a replace without values (which
        // removes what the change added); "attr: " would ask for an empty value instead.
        if (!IsBlank(current)) ldif(attrName, current);
        line("-");
        WriteChannelLine(sink, rollbackChannel, block);
        return ReportWriteStatus(sink.output);
    }

    // Values go in as they are (no spreadsheet guard: these lines are loaded into the
    // application), their quotes doubled so that a value holding the delimiter, a quote or a
    // line break loads as one field.
    if (finding.valueCut || rec.cutSlots() != 0) [[unlikely]] {
        LogCutRecordSkipped(sink, sources, finding,
                            rec.slot(IdentityPositionsOf(sources, app).account));
        return ReportWriteStatus(sink.output);
    }
    const std::string_view delim = RectDelimiter(type);
    std::string changeLine;
    std::string rollbackLine;
    const std::vector<std::string_view> columns = RectColumns(sources, app);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string held = Quoted(rec.slot(static_cast<int>(i) + 1));
        if (i > 0) {
            changeLine += delim;
            rollbackLine += delim;
        }
        changeLine += columns[i] == attrName ? Quoted(change) : held;
        rollbackLine += held;
    }
    WriteChannelLine(sink, changeChannel, changeLine);
    WriteChannelLine(sink, rollbackChannel, rollbackLine);
    return ReportWriteStatus(sink.output);
}

std::string RectColumnList(const RowSources& sources, int app, std::string_view separator) {
    std::string list;
    if (!ValidApp(app)) return list;
    for (std::string_view name : RectColumns(sources, app)) {
        if (!list.empty()) list += separator;
        list += Quoted(name);
    }
    return list;
}

ReportResult WriteRectHeaders(ReportSink sink, const RowSources& sources,
                              const ReportConfig& report, const std::string& outputFolder) {
    const Project& project = sources.project;
    for (int app : SelectionApps(sources.appMask)) {
        const std::string_view type = SystemType(project, app);
        if (IsDirectoryType(type)) continue;
        const std::string columns = RectColumnList(sources, app, ",");
        if (type == "SAP") {
            WriteChannelLine(sink, RectChannel(app), columns);
            WriteChannelLine(sink, RectRollbackChannel(app), columns);
            continue;
        }
        const auto name = [&](ReportFileKind kind) {
            return ReportFileName(project, report, kind, app);
        };
        WriteControlFile(sink, outputFolder + name(ReportFileKind::RectControl),
                         name(ReportFileKind::Rect), columns);
        WriteControlFile(sink, outputFolder + name(ReportFileKind::RectControlRollback),
                         name(ReportFileKind::RectRollback), columns);
    }
    return ReportWriteStatus(sink.output);
}

}  // namespace qav
