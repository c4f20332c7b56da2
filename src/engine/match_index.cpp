#include "engine/match_index.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <system_error>
#include <utility>

#include "base/text.h"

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

// The hash of a term's values, each whole and with its length in front, so that values
// split differently never give the same sequence. A multiply-rotate hash over 8-byte words
// with a full final mix (the table takes the low bits); the values are read where they
// are, not joined first. Collisions only add candidates that the evaluator rejects.
class KeyHasher {
public:
    void add(std::string_view v) {
        word(v.size());
        const char* p = v.data();
        std::size_t n = v.size();
        for (; n >= 8; n -= 8, p += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, p, 8);
            word(w);
        }
        if (n > 0) {
            std::uint64_t w = 0;
            std::memcpy(&w, p, n);
            word(w);
        }
    }
    std::uint64_t finish() const {
        std::uint64_t h = m_h;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return h;
    }

private:
    void word(std::uint64_t v) {
        v *= 0x87c37b91114253d5ULL;
        v = (v << 31) | (v >> 33);
        m_h ^= v * 0x4cf5ad432745937fULL;
        m_h = ((m_h << 27) | (m_h >> 37)) * 5 + 0x52dce729;
    }
    std::uint64_t m_h = 0x9e3779b97f4a7c15ULL;
};

}  // namespace

// ---- key table -----------------------------------------------------------------------

void MatchCandidateIndex::KeyTable::prepare(std::size_t maxKeys) {
    // Half the slots or fewer in use, and each region (which may get every key) keeps a
    // free slot, where a search for a missing key ends.
    std::size_t cap = 16;
    while (cap < 2 * maxKeys + 2) cap *= 2;
    m_slots.assign(cap, Slot{});
    m_half = cap / 2;
    m_mask = m_half - 1;
    for (auto& postings : m_postings) postings.clear();
}

std::uint32_t MatchCandidateIndex::KeyTable::add(std::uint64_t hash) {
    for (std::size_t i = home(hash);; i = next(i)) {
        Slot& s = m_slots[i];
        if (s.count == 0) s.hash = hash;
        if (s.hash == hash) {
            ++s.count;
            return static_cast<std::uint32_t>(i);
        }
    }
}

void MatchCandidateIndex::KeyTable::finishCounts(std::size_t region) {
    // Each list's start is set to its end: the filling pass walks the records backwards
    // and fills each list from its end, which leaves every list ascending. A list of one
    // record (most keys, usually) is kept in its slot, which the lookup has already read.
    std::uint32_t end = 0;
    const auto first = m_slots.begin() + static_cast<std::ptrdiff_t>(region * m_half);
    for (auto s = first; s != first + static_cast<std::ptrdiff_t>(m_half); ++s) {
        if (s->count < 2) continue;
        end += s->count;
        s->start = end;
    }
    m_postings[region].assign(end, 0);
}

void MatchCandidateIndex::KeyTable::putPosting(std::uint32_t slot, std::uint32_t record) {
    Slot& s = m_slots[slot];
    if (s.count == 1) {
        s.start = record;
    } else {
        m_postings[slot / m_half][--s.start] = record;
    }
}

std::span<const std::uint32_t> MatchCandidateIndex::KeyTable::find(std::uint64_t hash) const {
    if (m_slots.empty()) return {};
    for (std::size_t i = home(hash);; i = next(i)) {
        const Slot& s = m_slots[i];
        if (s.count == 0) return {};
        if (s.hash == hash) {
            return s.count == 1 ? std::span<const std::uint32_t>(&s.start, 1)
                                : std::span<const std::uint32_t>(
                                      m_postings[i / m_half].data() + s.start, s.count);
        }
    }
}

// ---- index ---------------------------------------------------------------------------

bool MatchCandidateIndex::Term::keyHash(const RuleValues& values, std::uint64_t& hash) const {
    KeyHasher hasher;
    for (std::size_t j = 0; j < size; ++j) {
        const std::string_view v = values[rules[j]];
        if (IsNullValue(v)) return false;
        hasher.add(v);
    }
    hash = hasher.finish();
    return true;
}

void MatchCandidateIndex::build(const MatchRules& rules, MatchDirection dir,
                                const AccountStore& inner, const WhileWaiting& whileWaiting) {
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

    // Per half, term and table region: (key hash, record) of the records with a key, in
    // store order; the hash is replaced by the key's table slot once the table has it.
    using Entry = std::pair<std::uint64_t, std::uint32_t>;
    using Entries = std::vector<Entry, LargePageAllocator<Entry>>;
    // Each on its own cache lines: the two threads append to theirs for every record.
    struct alignas(64) Half {
        std::array<std::array<Entries, 2>, 3> lists;
        std::size_t indexed = 0;
    };
    // This thread lets the caller's window turn every so many records, and while it waits
    // for the other thread; the other thread never calls it.
    constexpr std::size_t kRecordsPerCall = std::size_t{1} << 13;
    const auto meanwhile = [&](std::size_t done) {
        if (whileWaiting && done % kRecordsPerCall == kRecordsPerCall - 1) whileWaiting();
    };
    const auto hashRecords = [&](std::size_t from, std::size_t to, Half& half, bool calls) {
        for (std::size_t t = 0; t < m_terms.size(); ++t) {
            // About half of the keys go to each region.
            for (Entries& list : half.lists[t]) list.reserve((to - from) / 2 + (to - from) / 16);
        }
        std::uint64_t hash = 0;
        std::array<MatchValueBuffer, 4> buf;
        for (std::size_t i = from; i < to; ++i) {
            if (calls) meanwhile(i - from);
            const RuleValues raw = RuleValuesOf(inner[i], pos, n);
            // The evaluator answers -1 for these whatever the outer record holds.
            if (!InnerRecordValid(rules, raw)) continue;
            ++half.indexed;
            RuleValues value{};
            for (int r = 1; r <= n; ++r) {
                const auto k = static_cast<std::size_t>(r);
                value[k] = InnerMatchValue(rules, dir, r, raw[k], buf[k]);
            }
            for (std::size_t t = 0; t < m_terms.size(); ++t) {
                if (m_terms[t].keyHash(value, hash)) {
                    half.lists[t][KeyTable::RegionOf(hash)].emplace_back(
                        hash, static_cast<std::uint32_t>(i));
                }
            }
        }
    };
    // Normalising and hashing are most of the work and the pass has not started: a large
    // store's upper half is done on another thread meanwhile, and the two regions of each
    // table are filled on two threads.
    constexpr std::size_t kSplitFrom = std::size_t{1} << 16;
    const bool split = inner.size() >= kSplitFrom;
    const std::size_t mid = split ? inner.size() / 2 : inner.size();
    std::array<Half, 2> halves;
    std::future<void> worker;
    if (split) {
        try {
            worker = std::async(std::launch::async,
                                [&] { hashRecords(mid, inner.size(), halves[1], false); });
        } catch (const std::system_error&) {
            // No thread to spare: this one does all of it.
        }
    }
    for (Term& term : m_terms) term.table.prepare(inner.size());
    hashRecords(0, worker.valid() ? mid : inner.size(), halves[0], true);
    if (worker.valid()) {
        WaitPumping(worker, whileWaiting);
        worker.get();
    }
    m_indexed = halves[0].indexed + halves[1].indexed;

    const auto fillRegion = [&](std::size_t region, bool calls) {
        // The slots of a large table are read at random: fetching a few keys ahead lets
        // the reads overlap instead of waiting for each in turn.
        constexpr std::size_t kAhead = 16;
        for (std::size_t t = 0; t < m_terms.size(); ++t) {
            KeyTable& table = m_terms[t].table;
            for (Half& half : halves) {
                Entries& list = half.lists[t][region];
                for (std::size_t j = 0; j < list.size(); ++j) {
                    if (calls) meanwhile(j);
                    if (j + kAhead < list.size()) table.prefetch(list[j + kAhead].first);
                    list[j].first = table.add(list[j].first);
                }
            }
            // Postings are put from the last record back (the lower half after the upper).
            table.finishCounts(region);
            for (auto half = halves.rbegin(); half != halves.rend(); ++half) {
                const Entries& list = half->lists[t][region];
                for (std::size_t j = list.size(); j-- > 0;) {
                    if (calls) meanwhile(j);
                    table.putPosting(static_cast<std::uint32_t>(list[j].first), list[j].second);
                }
            }
        }
    };
    if (split) {
        try {
            worker = std::async(std::launch::async, [&] { fillRegion(1, false); });
        } catch (const std::system_error&) {
            // As above.
        }
    }
    fillRegion(0, true);
    if (worker.valid()) {
        WaitPumping(worker, whileWaiting);
        worker.get();
    } else {
        fillRegion(1, true);
    }
}

std::span<const std::uint32_t> MatchCandidateIndex::candidates(
    const EntSystemMemR& outerCopy, std::vector<std::uint32_t>& scratch) const {
    return candidates(RuleValuesOf(outerCopy, m_rules.outerPos(m_dir), m_rules.rulesRead()),
                      scratch);
}

std::span<const std::uint32_t> MatchCandidateIndex::candidates(
    const RuleValues& outer, std::vector<std::uint32_t>& scratch) const {
    Lookahead keys;
    for (std::size_t t = 0; t < m_terms.size(); ++t) {
        if (m_terms[t].keyHash(outer, keys.hash[t])) keys.terms |= 1U << t;
    }
    return candidates(keys, scratch);
}

std::span<const std::uint32_t> MatchCandidateIndex::candidates(
    Lookahead& keys, std::vector<std::uint32_t>& scratch) const {
    findLists(keys);
    std::array<std::span<const std::uint32_t>, 3> found;
    std::size_t nonEmpty = 0;
    for (std::size_t t = 0; t < m_terms.size(); ++t) {
        if (!keys.lists[t].empty()) found[nonEmpty++] = keys.lists[t];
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

void MatchCandidateIndex::findLists(Lookahead& ahead) const {
    if (ahead.listed) return;
    for (std::size_t t = 0; t < m_terms.size(); ++t) {
        if ((ahead.terms & (1U << t)) != 0) ahead.lists[t] = m_terms[t].table.find(ahead.hash[t]);
    }
    ahead.listed = true;
}

MatchCandidateIndex::Lookahead MatchCandidateIndex::prefetchSlots(const RuleValues& outer) const {
    Lookahead ahead;
    for (std::size_t t = 0; t < m_terms.size(); ++t) {
        if (!m_terms[t].keyHash(outer, ahead.hash[t])) continue;
        ahead.terms |= 1U << t;
        m_terms[t].table.prefetch(ahead.hash[t]);
    }
    return ahead;
}

// ---- direction B from direction A ---------------------------------------------------------

void ReverseCandidates::finish() {
    // Added in ascending App1 order: a stable sort keeps each record's candidates ascending.
    std::stable_sort(m_more.begin(), m_more.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    m_complete = true;
}

std::span<const std::uint32_t> ReverseCandidates::candidates(
    std::size_t j, std::vector<std::uint32_t>& scratch) const {
    if (m_first[j] == kNone) return {};
    if (!m_more.empty()) {
        const auto key = static_cast<std::uint32_t>(j);
        auto it = std::lower_bound(m_more.begin(), m_more.end(), key,
                                   [](const auto& e, std::uint32_t k) { return e.first < k; });
        if (it != m_more.end() && it->first == key) {
            scratch.assign(1, m_first[j]);
            for (; it != m_more.end() && it->first == key; ++it) scratch.push_back(it->second);
            return scratch;
        }
    }
    return {&m_first[j], 1};
}

// ---- matches found ahead ---------------------------------------------------------------

MatchAhead::MatchAhead(const MatchCandidateIndex& index, MatchUpper upper,
                       const AccountStore& outer, const AccountStore& inner,
                       MatchAheadOptions options)
    : m_index(&index),
      m_rules(index.rules()),
      m_dir(index.direction()),
      m_upper(upper),
      m_outer(outer),
      m_inner(inner),
      m_options(std::move(options)),
      m_chunkCount((outer.size() + kChunk - 1) / kChunk),
      m_chunks(std::min(m_chunkCount, kSlots)) {
    start();
}

MatchAhead::MatchAhead(const ReverseCandidates& reverse, const MatchRules& rules, MatchUpper upper,
                       const AccountStore& outer, const AccountStore& inner,
                       MatchAheadOptions options)
    : m_reverse(&reverse),
      m_rules(rules),
      m_dir(MatchDirection::kAppOuter),
      m_upper(upper),
      m_outer(outer),
      m_inner(inner),
      m_options(std::move(options)),
      m_chunkCount((outer.size() + kChunk - 1) / kChunk),
      m_chunks(std::min(m_chunkCount, kSlots)) {
    // Only direction A gathers.
    m_options.gather = nullptr;
    start();
}

void MatchAhead::start() {
    m_rulesRead = m_rules.rulesRead();
    if (m_chunkCount == 0) {
        // Nothing to look up: what there is to gather is complete already.
        if (m_options.gather != nullptr) m_options.gather->finish();
        return;
    }
    m_thread = std::thread([this] {
        // Named for profilers and debuggers.
        pthread_setname_np(pthread_self(), "qav match");
        if (m_reverse != nullptr) {
            runReverse();
        } else {
            runIndexed();
        }
    });
}

MatchAhead::~MatchAhead() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancel = true;
    }
    m_freed.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

bool MatchAhead::beginChunk(std::size_t c) {
    std::size_t released = 0;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The piece's slot is free once the pass has gone past the piece kSlots back. A
        // helper that has to wait lets the pass free a few at once: each wake-up costs
        // more than a piece's wait.
        if (c >= kSlots && m_released <= c - kSlots) {
            m_wanted = c - kSlots + kRefill;
            m_helperWaiting = true;
            m_freed.wait(lock, [&] { return m_cancel || m_released >= m_wanted; });
            m_helperWaiting = false;
        }
        released = m_released;
    }
    if (m_cancel) return false;
    Chunk& chunk = m_chunks[c % kSlots];
    chunk.clear();
    // Rows are made here only while the helper is far enough ahead.
    chunk.withRows = m_options.rowMaker && c >= released + m_options.rowsAhead;
    chunk.ends.reserve(std::min(m_outer.size(), (c + 1) * kChunk) - c * kChunk);
    return true;
}

void MatchAhead::endChunk(std::size_t c) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_complete = c + 1;
    }
    m_done.notify_one();
}

void MatchAhead::takeMatches(Chunk& chunk, std::size_t i, const RuleValues& outer,
                             std::span<const std::uint32_t> candidates) {
    // What IndexedMatches does with the outer copy, from the same values.
    const std::size_t first = chunk.matches.size();
    for (const std::uint32_t k : candidates) {
        const RuleValues in = RuleValuesOf(m_inner[k], m_rules.innerPos(m_dir), m_rulesRead);
        if (EvaluateRulePair(m_rules, m_dir, outer, in) == kPairMatch) {
            chunk.matches.push_back(k);
            if (m_options.firstOnly) break;
        }
    }
    for (std::size_t m = first; m < chunk.matches.size(); ++m) {
        const unsigned char* record = m_inner.recordStart(chunk.matches[m]);
        chunk.recordAt.push_back(chunk.records.size());
        chunk.records.insert(chunk.records.end(), record,
                             record + AccountStore::recordBytes(record));
        if (chunk.withRows) {
            m_options.rowMaker(m_outer[i], AccountView(record), chunk.rows);
            chunk.rowEnd.push_back(chunk.rows.size());
        }
    }
    chunk.ends.push_back(static_cast<std::uint32_t>(chunk.matches.size()));
}

void MatchAhead::runIndexed() {
    const MatchCandidateIndex& index = *m_index;
    std::vector<std::uint32_t> scratch;

    // Each outer record's rule values (as its outer copy would hold them) and their keys
    // are worked out once, a few records ahead. Then the index slots, the candidates'
    // index entries and the candidates themselves are fetched early, so that their reads
    // overlap instead of each waiting in turn.
    constexpr std::size_t kSlotsAhead = 16;
    constexpr std::size_t kEntriesAhead = 8;
    constexpr std::size_t kAccountsAhead = 4;
    constexpr std::size_t kRing = 32;  // > kSlotsAhead, a power of two
    struct Ahead {
        std::array<MatchValueBuffer, 4> buf;
        RuleValues values;  // points into the outer store or buf
        MatchCandidateIndex::Lookahead keys;
    };
    std::vector<Ahead> ahead(kRing);
    const std::size_t n = m_outer.size();
    const auto fetchSlots = [&](std::size_t j) {
        if (j >= n) return;
        Ahead& a = ahead[j % kRing];
        a.values = NormalizedOuterValues(m_rules, m_dir, m_upper, m_outer[j], a.buf);
        a.keys = index.prefetchSlots(a.values);
    };
    const auto fetchCandidates = [&](std::size_t j, bool records) {
        if (j >= n) return;
        index.prefetchCandidates(ahead[j % kRing].keys, [&](std::uint32_t c) {
            if (records) {
                m_inner.prefetchAccount(c);
                if (m_options.gather != nullptr) m_options.gather->prefetch(c);
            } else {
                m_inner.prefetchIndexEntry(c);
            }
        });
    };
    for (std::size_t j = 0; j < kSlotsAhead; ++j) fetchSlots(j);
    for (std::size_t j = 0; j < kEntriesAhead; ++j) fetchCandidates(j, false);
    for (std::size_t j = 0; j < kAccountsAhead; ++j) fetchCandidates(j, true);

    for (std::size_t c = 0; c < m_chunkCount; ++c) {
        if (!beginChunk(c)) return;
        Chunk& chunk = m_chunks[c % kSlots];
        for (std::size_t i = c * kChunk; i < std::min(n, (c + 1) * kChunk); ++i) {
            fetchSlots(i + kSlotsAhead);
            fetchCandidates(i + kEntriesAhead, false);
            fetchCandidates(i + kAccountsAhead, true);
            Ahead& a = ahead[i % kRing];
            const std::span<const std::uint32_t> found = index.candidates(a.keys, scratch);
            if (m_options.gather != nullptr)
                m_options.gather->add(static_cast<std::uint32_t>(i), found);
            takeMatches(chunk, i, a.values, found);
        }
        endChunk(c);
    }
    if (m_options.gather != nullptr) m_options.gather->finish();
}

void MatchAhead::runReverse() {
    const ReverseCandidates& reverse = *m_reverse;
    std::vector<std::uint32_t> scratch;
    std::array<MatchValueBuffer, 4> buf;

    // The first candidate's index entry, then the candidate, are fetched a few records
    // ahead (further ones are rare).
    constexpr std::size_t kEntriesAhead = 8;
    constexpr std::size_t kAccountsAhead = 4;
    const std::size_t n = m_outer.size();
    const auto fetch = [&](std::size_t j, bool record) {
        if (j >= n) return;
        const std::uint32_t k = reverse.first(j);
        if (k == ReverseCandidates::kNone) return;
        if (record) {
            m_inner.prefetchAccount(k);
        } else {
            m_inner.prefetchIndexEntry(k);
        }
    };
    for (std::size_t j = 0; j < kEntriesAhead; ++j) fetch(j, false);
    for (std::size_t j = 0; j < kAccountsAhead; ++j) fetch(j, true);

    for (std::size_t c = 0; c < m_chunkCount; ++c) {
        if (!beginChunk(c)) return;
        Chunk& chunk = m_chunks[c % kSlots];
        for (std::size_t i = c * kChunk; i < std::min(n, (c + 1) * kChunk); ++i) {
            fetch(i + kEntriesAhead, false);
            fetch(i + kAccountsAhead, true);
            const std::span<const std::uint32_t> found = reverse.candidates(i, scratch);
            // Without candidates the outer values are not needed.
            takeMatches(chunk, i,
                        found.empty()
                            ? RuleValues{}
                            : NormalizedOuterValues(m_rules, m_dir, m_upper, m_outer[i], buf),
                        found);
        }
        endChunk(c);
    }
}

std::span<const std::uint32_t> MatchAhead::matchesOf(std::size_t i) {
    const std::size_t c = i / kChunk;
    if (c >= m_chunkCount) return {};
    if (c != m_current) {
        // The first record asked for of a piece: the pieces before it are done with.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_released = c;
        if (m_helperWaiting && m_released >= m_wanted) m_freed.notify_one();
        m_done.wait(lock, [&] { return m_complete > c; });
        m_current = c;
    }
    const Chunk& chunk = chunkOf(i);
    const std::size_t begin = chunk.matchNumber(i, 0);
    return {chunk.matches.data() + begin, chunk.ends[i % kChunk] - begin};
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
