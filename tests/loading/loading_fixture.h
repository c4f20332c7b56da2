#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

#include "project/records.h"
#include "project/text.h"
#include "shell/context.h"
#include "support/recording_host.h"

namespace qav::test {

// One schema row: name and special code.
struct SchemaRow {
    const char* name;
    const char* code;
};

// Puts a schema in memory the way the schema loader leaves it: rows in order, upper-case
// names, special name/index fields, SchemaLoaded and SchemaRowCount (rows + 1).
inline void SetSchema(Context& ctx, int app, std::initializer_list<SchemaRow> rows) {
    auto k = static_cast<std::size_t>(app);
    SchemaList& list = ctx.project.schema[k];
    list.clear();
    for (const SchemaRow& r : rows) {
        EntSchemaR row;
        row.RecNo = static_cast<std::int32_t>(list.size()) + 1;
        row.attrName = r.name;
        row.attrNameUp = UpperAscii(r.name);
        row.attrSp1 = UpperAscii(r.code);
        SpecialCode c{};
        if (SpecialCodeOf(row.attrSp1.view(), c)) {
            ctx.project.ent.StoreSpecialAttr(c, app, r.name, static_cast<std::uint8_t>(row.RecNo));
        }
        list.push_back(row);
    }
    ctx.project.rec.SchemaLoaded[k] = 1;
    ctx.project.SchemaRowCount[k] = static_cast<int>(list.size()) + 1;
}

// A fresh folder below the system's temporary folder, removed at the end of the test.
class TempDir {
public:
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("qav_") + info->test_suite_name() + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        m_path = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The folder as text with a trailing "/".
    std::string str() const { return m_path.string() + "/"; }

private:
    std::filesystem::path m_path;
};

// Writes `content` as it is (the caller chooses the line ends).
inline void WriteFile(const std::filesystem::path& p, std::string_view content) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(p, ec);
    if (ec) return {};
    std::string out(size, '\0');
    std::ifstream in(p, std::ios::binary);
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

}  // namespace qav::test
