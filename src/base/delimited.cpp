/*
 * Writes values as double-quoted fields and splits such lines back. PutQuotesDoubled copies a
 * value in runs up to each quote. AppendQuotedField calls it only when HoldsQuote finds a quote,
 * and AppendQuotedCell adds the formula guard.
 */
#include "base/delimited.h"

namespace qav {

char* PutQuotesDoubled(char* p, std::string_view v) {
    const char* from = v.data();
    const char* const end = from + v.size();
    while (from < end) {
        const auto* q =
            static_cast<const char*>(std::memchr(from, '"', static_cast<std::size_t>(end - from)));
        // The run includes the quote found, and a second one follows it, so a"b becomes a""b.
        const char* stop = q == nullptr ? end : q + 1;
        const auto n = static_cast<std::size_t>(stop - from);
        std::memcpy(p, from, n);
        p += n;
        if (q == nullptr) break;
        *p++ = '"';
        from = stop;
    }
    return p;
}

void AppendQuotedField(std::string& out, std::string_view v) {
    out += '"';
    if (!HoldsQuote(v)) {
        out += v;
    } else {
        const std::size_t at = out.size();
        // Grows to the worst case of every byte a quote, then shrinks to the end actually written.
        out.resize(at + 2 * v.size());
        out.resize(static_cast<std::size_t>(PutQuotesDoubled(out.data() + at, v) - out.data()));
    }
    out += '"';
}

void AppendQuotedCell(std::string& out, std::string_view v) {
    const std::size_t at = out.size();
    AppendQuotedField(out, v);
    // Inserted just after the opening quote, so the guard sits inside the field.
    if (LooksLikeFormula(v)) out.insert(at + 1, 1, kFormulaGuard);
}

std::vector<std::string> SplitDelimitedLine(std::string_view line, std::string_view delimiter) {
    const char delim = delimiter.empty() ? ',' : delimiter.front();
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            // Inside quotes a doubled quote is one literal quote; any other quote toggles the
            // quoted state.
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == delim && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace qav
