#include "engine/match_index.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "project/text.h"

namespace qav {

namespace {

// A term as a set of rules: bit r stands for rule r.
constexpr unsigned kR1 = 1U << 1;
constexpr unsigned kR2 = 1U << 2;
constexpr unsigned kR3 = 1U << 3;

struct FormulaTerms {
    std::size_t count = 0;
    std::array<unsigned, 3> rules{};
};

// The formula of a code as "or"-joined terms of "and"-joined rules; none for the codes
// that never match.
FormulaTerms TermsOf(int code) {
    switch (code) {
        case 0:
            return {1, {kR1}};
        case 12:
            return {1, {kR1 | kR2}};
        case 14:
            return {2, {kR1, kR2}};
        case 20:
        case 30:
        case 40:
            return {1, {kR1 | kR2 | kR3}};
        case 21:
        case 31:
            return {2, {kR1 | kR2, kR3}};
        case 22:
        case 42:
            return {2, {kR1, kR2 | kR3}};
        case 23:
        case 33:
        case 43:
            return {3, {kR1, kR2, kR3}};
        case 32:  // (1 or 2) and 3
            return {2, {kR1 | kR3, kR2 | kR3}};
        case 41:  // 1 and (2 or 3)
            return {2, {kR1 | kR2, kR1 | kR3}};
        default:
            return {};
    }
}

// A term's values joined, each with its length in front (values are at most 255 bytes),
// so that joined values of different splits never collide. Built on the stack: this runs
// once per record and term.
constexpr std::size_t kMaxKeyBytes = 3 * 256;

std::uint64_t HashOf(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

}  // namespace

// ---- key table -----------------------------------------------------------------------

void MatchCandidateIndex::KeyTable::prepare(std::size_t maxKeys) {
    std::size_t cap = 16;
    while (cap < 2 * maxKeys) cap *= 2;
    m_slots.assign(cap, Slot{});
    m_mask = cap - 1;
    m_postings.clear();
}

std::uint32_t MatchCandidateIndex::KeyTable::add(std::uint64_t hash) {
    for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
        Slot& s = m_slots[i];
        if (s.count == 0) s.hash = hash;
        if (s.hash == hash) {
            ++s.count;
            return static_cast<std::uint32_t>(i);
        }
    }
}

void MatchCandidateIndex::KeyTable::finishCounts() {
    // Each list's start is set to its end: the filling pass walks the records backwards
    // and fills each list from its end, which leaves every list ascending. A list of one
    // record (most keys, usually) is kept in its slot, which the lookup has already read.
    std::uint32_t end = 0;
    for (Slot& s : m_slots) {
        if (s.count < 2) continue;
        end += s.count;
        s.start = end;
    }
    m_postings.assign(end, 0);
}

void MatchCandidateIndex::KeyTable::putPosting(std::uint32_t slot, std::uint32_t record) {
    Slot& s = m_slots[slot];
    if (s.count == 1) {
        s.start = record;
    } else {
        m_postings[--s.start] = record;
    }
}

std::span<const std::uint32_t> MatchCandidateIndex::KeyTable::find(std::uint64_t hash) const {
    if (m_slots.empty()) return {};
    for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
        const Slot& s = m_slots[i];
        if (s.count == 0) return {};
        if (s.hash == hash) {
            return s.count == 1
                       ? std::span<const std::uint32_t>(&s.start, 1)
                       : std::span<const std::uint32_t>(m_postings.data() + s.start, s.count);
        }
    }
}

// ---- index ---------------------------------------------------------------------------

bool MatchCandidateIndex::Term::keyHash(const RuleValues& values, std::uint64_t& hash) const {
    std::array<char, kMaxKeyBytes> key;
    std::size_t used = 0;
    for (std::size_t j = 0; j < size; ++j) {
        const std::string_view v = values[rules[j]].substr(0, 255);
        if (IsNullValue(v)) return false;
        key[used++] = static_cast<char>(static_cast<unsigned char>(v.size()));
        v.copy(key.data() + used, v.size());
        used += v.size();
    }
    hash = HashOf(std::string_view(key.data(), used));
    return true;
}

void MatchCandidateIndex::build(const MatchRules& rules, MatchDirection dir,
                                const AccountStore& inner) {
    m_rules = rules;
    m_dir = dir;
    m_indexed = 0;
    m_terms.clear();
    const FormulaTerms terms = TermsOf(rules.code);
    for (std::size_t t = 0; t < terms.count; ++t) {
        Term& term = m_terms.emplace_back();
        for (std::size_t r = 1; r <= 3; ++r) {
            if ((terms.rules[t] & (1U << r)) != 0) term.rules[term.size++] = r;
        }
    }
    // A code that never matches needs no candidates at all.
    if (m_terms.empty()) return;

    const int n = rules.rulesRead();
    const std::array<int, 4>& pos = rules.innerPos(dir);
    for (Term& term : m_terms) term.table.prepare(inner.size());

    // Per term: (table slot, record) in ascending record order.
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> entries(m_terms.size());
    std::uint64_t hash = 0;
    std::array<MatchValueBuffer, 4> buf;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const RuleValues raw = RuleValuesOf(inner[i], pos, n);
        // The evaluator answers -1 for these whatever the outer record holds.
        if (!InnerRecordValid(rules, raw)) continue;
        ++m_indexed;
        RuleValues value{};
        for (int r = 1; r <= n; ++r) {
            const auto k = static_cast<std::size_t>(r);
            value[k] = InnerMatchValue(rules, dir, r, raw[k], buf[k]);
        }
        for (std::size_t t = 0; t < m_terms.size(); ++t) {
            Term& term = m_terms[t];
            if (!term.keyHash(value, hash)) continue;
            const std::uint32_t g = term.table.add(hash);
            entries[t].emplace_back(g, static_cast<std::uint32_t>(i));
        }
    }
    for (std::size_t t = 0; t < m_terms.size(); ++t) {
        KeyTable& table = m_terms[t].table;
        table.finishCounts();
        const auto& list = entries[t];
        for (std::size_t j = list.size(); j-- > 0;) table.putPosting(list[j].first, list[j].second);
    }
}

std::span<const std::uint32_t> MatchCandidateIndex::candidates(
    const EntSystemMemR& outerCopy, std::vector<std::uint32_t>& scratch) const {
    return candidates(RuleValuesOf(outerCopy, m_rules.outerPos(m_dir), m_rules.rulesRead()),
                      scratch);
}

std::span<const std::uint32_t> MatchCandidateIndex::candidates(
    const RuleValues& outer, std::vector<std::uint32_t>& scratch) const {
    std::array<std::span<const std::uint32_t>, 3> found;
    std::size_t nonEmpty = 0;
    std::uint64_t hash = 0;
    for (const Term& term : m_terms) {
        if (!term.keyHash(outer, hash)) continue;
        const std::span<const std::uint32_t> list = term.table.find(hash);
        if (!list.empty()) found[nonEmpty++] = list;
    }
    if (nonEmpty == 0) return {};
    if (nonEmpty == 1) return found[0];
    // Several terms hold: their union, ascending, each record once.
    scratch.assign(found[0].begin(), found[0].end());
    for (std::size_t t = 1; t < nonEmpty; ++t) {
        const auto mid = static_cast<std::ptrdiff_t>(scratch.size());
        scratch.insert(scratch.end(), found[t].begin(), found[t].end());
        std::inplace_merge(scratch.begin(), scratch.begin() + mid, scratch.end());
        scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
    }
    return scratch;
}

// ---- scans ---------------------------------------------------------------------------

void NestedScanMatches(const MatchRules& rules, MatchDirection dir, const EntSystemMemR& outerCopy,
                       const AccountStore& inner, std::vector<std::uint32_t>& out) {
    out.clear();
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (EvaluateStoredPair(rules, dir, outerCopy, inner[i]) == kPairMatch) {
            out.push_back(static_cast<std::uint32_t>(i));
        }
    }
}

void IndexedMatches(const MatchCandidateIndex& index, const EntSystemMemR& outerCopy,
                    const AccountStore& inner, std::vector<std::uint32_t>& out,
                    std::vector<std::uint32_t>& scratch) {
    out.clear();
    for (std::uint32_t i : index.candidates(outerCopy, scratch)) {
        if (EvaluateStoredPair(index.rules(), index.direction(), outerCopy, inner[i]) ==
            kPairMatch) {
            out.push_back(i);
        }
    }
}

}  // namespace qav
