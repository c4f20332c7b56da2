#include "project/schema_file.h"

#include <cstdint>
#include <fstream>
#include <string>

#include "base/file_io.h"
#include "base/text.h"
#include "project/app_config.h"
#include "project/records.h"
#include "project/tag_scanner.h"

namespace qav {

namespace {

// "#" separates the two sides of a schema-map pair, so names edited in the dialog carry "*".
std::string HashToAsterisk(std::string_view v) {
    std::string out(v);
    for (char& c : out) {
        if (c == '#') c = '*';
    }
    return out;
}

// Builds schema rows from the scanned lines of a schema file; both loaders share it.
// "<attr>" and "</attr>" both scan as tag "attr" and toggle the row. Once one row had a
// name, later rows are taken even without one, so row numbers stay in step with the file.
class RowAssembly {
public:
    explicit RowAssembly(bool editing) : m_editing(editing) {}

    // Takes one line; true when it completed a row, which is then in `row`.
    bool take(const TagLine& t, EntSchemaR& row) {
        const std::string& tag = t.tag;
        if (tag == "attr") {
            if (m_inRow) m_rowComplete = true;
            m_inRow = !m_inRow;
        } else if (tag == "attr-name") {
            if (!IsBlank(t.value)) m_nameSeen = true;
            m_staging.attrName = m_editing ? HashToAsterisk(t.value) : t.value;
        } else if (tag == "attr-name-ref") {
            m_staging.attrNameRef = t.value;
        } else if (tag == "attr-type") {
            m_staging.attrType = t.value;
        } else if (tag == "attr-svmv") {
            m_staging.attrSVMV = t.value;
        } else if (tag == "attr-length") {
            m_staging.attrLength = t.value;
        } else if (tag == "attr-sp1") {
            // The project's list upper-cases every code when the row is appended; the
            // editing list keeps valid codes as written and drops the others.
            if (!m_editing || IsWritableSpecialCode(t.value)) m_staging.attrSp1 = t.value;
        }
        if (!m_nameSeen || !m_rowComplete) return false;
        row = m_staging;
        row.RecNo = m_counter++;
        m_staging = EntSchemaR{};
        m_rowComplete = false;
        return true;
    }

    bool nameSeen() const { return m_nameSeen; }
    // The row number the next row would receive.
    int nextRecNo() const { return m_counter; }

private:
    bool m_editing;
    EntSchemaR m_staging;
    int m_counter = 1;
    bool m_inRow = false;
    bool m_rowComplete = false;
    bool m_nameSeen = false;
};

void ClearSpecialAttrs(EntityR& ent, int k) {
    for (int c = 0; c < kSpecialCodeCount; ++c) {
        ent.StoreSpecialAttr(static_cast<SpecialCode>(c), k, {}, 0);
    }
}

void WriteSchemaDump(const Project& p, const std::string& schemaFolder, int app) {
    std::ofstream out(SchemaDumpPath(schemaFolder, app), std::ios::binary | std::ios::trunc);
    for (const auto& row : p.schema[static_cast<std::size_t>(app)]) {
        out << row.RecNo << '#' << row.attrName.str() << '#' << row.attrSp1.str() << "\r\n";
    }
}

std::string Element(std::string_view tag, std::string_view value) {
    std::string line;
    line.reserve(tag.size() * 2 + value.size() + 5);
    line.append("<").append(tag).append(">").append(value);
    line.append("</").append(tag).append(">");
    return line;
}

}  // namespace

std::string SchemaDumpPath(const std::string& schemaFolder, int app) {
    return schemaFolder + "output/zentmemdmp" + std::to_string(app) + ".txt";
}

SchemaLoadResult LoadSchema(Project& p, const std::string& folder, int k) {
    if (!ValidApp(k)) return kSchemaNotRead;
    const auto app = static_cast<std::size_t>(k);
    if (IsNullValue(folder) || IsBlank(p.ent.systemtype[app].view()) ||
        IsBlank(p.ent.systemname[app].view())) {
        return kSchemaNotRead;
    }
    LineReader in(folder + p.ent.EntitySchFileName[app].str());
    if (!in.isOpen()) return kSchemaNotRead;

    if (p.rec.SchemaLoaded[app] == 1) FreeSchema(p, k);
    p.schema[app].clear();
    // A code removed from the schema must not leave its old row behind in EntityR.
    ClearSpecialAttrs(p.ent, k);

    RowAssembly rows(false);
    EntSchemaR row;
    std::string line;
    while (in.next(line)) {
        if (!rows.take(ScanTagLine(line), row)) continue;
        row.attrNameUp = UpperAscii(row.attrName.view());
        row.attrSp1 = UpperAscii(row.attrSp1.view());
        SpecialCode code{};
        if (SpecialCodeOf(row.attrSp1.view(), code)) {
            p.ent.StoreSpecialAttr(code, k, row.attrName.view(),
                                   static_cast<std::uint8_t>(row.RecNo));
        }
        p.schema[app].push_back(row);
    }
    if (rows.nameSeen()) {
        p.SchemaRowCount[app] = rows.nextRecNo();
        p.rec.SchemaLoaded[app] = 1;
        WriteSchemaDump(p, folder, k);
    }
    return kSchemaRead;
}

void FreeSchema(Project& p, int k) {
    if (!ValidApp(k)) return;
    const auto app = static_cast<std::size_t>(k);
    if (p.rec.SchemaLoaded[app] != 1) return;
    p.rec.SchemaLoaded[app] = 0;
    SchemaList().swap(p.schema[app]);
    p.SchemaRowCount[app] = 0;
}

void FreeTempSchema(Project& p) {
    SchemaList().swap(p.tempSchema);
    p.rec.TempSchemaActive = 0;
}

FileResult LoadSchemaForEdit(Project& p, const std::string& folder, int k,
                             std::string_view typedName, bool templateFile) {
    if (!ValidApp(k)) return kFileNothingAttempted;
    const auto app = static_cast<std::size_t>(k);
    FreeTempSchema(p);

    p.StoreSchemaFileName(k, typedName);
    const std::string name =
        templateFile ? std::string(typedName) : p.ent.EntitySchFileName[app].str();
    if (IsBlank(name)) return kFileNameBlank;

    LineReader in(folder + name);
    if (!in.isOpen()) return kFileNotOpened;

    p.rec.TempSchemaActive = 1;
    RowAssembly rows(true);
    EntSchemaR row;
    std::string line;
    while (in.next(line)) {
        if (rows.take(ScanTagLine(line), row)) p.tempSchema.push_back(row);
    }
    return kFileDone;
}

FileResult WriteSchema(Project& p, const std::string& folder, const std::string& configFolder,
                       int k) {
    if (!ValidApp(k)) return kFileNothingAttempted;
    const auto app = static_cast<std::size_t>(k);
    if (p.rec.TempSchemaActive != 1) return kFileDone;
    if (p.projectSlot == 0) p.projectSlot = 1;

    if (IsBlank(folder)) return kFileFolderBlank;

    // A version "1" configuration moves to the prefixed name. The new name and version are
    // kept only once the file is in place, so a failed save leaves the configuration
    // pointing at the old file, which still exists.
    const bool upgrade = p.ent.EntityVersion[app] == "1";
    const std::string oldName = p.ent.EntitySchFileName[app].str();
    if (upgrade) p.StoreSchemaFileName(k, oldName, true);
    const std::string name = p.ent.EntitySchFileName[app].str();
    p.ent.EntitySchFileName[app] = oldName;
    if (IsBlank(name)) return kFileNameBlank;

    LineWriter out;
    if (!out.createAtomic(folder + name)) return kFileNotOpened;
    out.writeLine("<qav_version>1</qav_version>");
    out.writeLine(Element("qav_project", std::to_string(p.projectSlot)));
    out.writeLine(Element("qav-systemname", p.ent.systemname[app].view()));
    out.writeLine(Element("qav-systemtype", p.ent.systemtype[app].view()));
    out.writeLine(Element("qav_entity", std::to_string(k)));
    out.writeLine("<attr-group class-name=\"User\">");
    for (const auto& row : p.tempSchema) {
        out.writeLine("<attr>");
        out.writeLine(Element("attr-name", row.attrName.view()));
        out.writeLine(Element("attr-name-ref", row.attrNameRef.view()));
        out.writeLine(Element("attr-type", row.attrType.view()));
        out.writeLine(Element("attr-svmv", row.attrSVMV.view()));
        out.writeLine(Element("attr-length", row.attrLength.view()));
        out.writeLine(Element("attr-sp1",
                              IsWritableSpecialCode(row.attrSp1.view()) ? row.attrSp1.view() : ""));
        out.writeLine("</attr>");
    }
    out.writeLine("</attr-group>");
    const FileResult rc = CommitProjectFile(out);
    if (rc != kFileDone) return rc;

    if (upgrade) {
        p.ent.EntitySchFileName[app] = name;
        p.ent.EntityVersion[app] = "2";
        // Its failure is the caller's to see at the next Save: the project is modified.
        WriteAppConfig(p, configFolder, k);
        p.MarkModified();
    }
    return kFileDone;
}

}  // namespace qav
