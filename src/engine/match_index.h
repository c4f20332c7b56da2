#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/large_pages.h"
#include "base/pumped_wait.h"
#include "engine/multi_match.h"
#include "loading/stores.h"
#include "output/row_buffer.h"

namespace qav {

// The inner side of one matching pass, indexed by its normalised rule values so that an
// outer record is compared only with the inner records that can match it.
//
// The code's formula is split into "or"-joined terms, each an "and" of rules (for example
// (1 and 2) or 3 gives {1,2} and {3}); every term has a hash table from the inner records'
// joined values of its rules to the ascending list of those records. An outer record
// looks up each term with its own values and takes the union. Every match satisfies at
// least one term completely, so the candidates contain every match. Left out: inner
// records the evaluator rejects as invalid, and a term on either side whose values include
// a null one (a null value equals nothing). Applying the evaluator to the candidates, in
// the ascending store order they come in, gives the same matches in the same order as
// scanning every inner record. The inner store must not change while the index is used.
class MatchCandidateIndex {
public:
    // Indexes `inner` (App1's store in direction B, the application's in A) for `rules`.
    // Indexing a large store takes a while: `whileWaiting` is called on this thread every
    // few thousand records and while it waits for its helper.
    void build(const MatchRules& rules, MatchDirection dir, const AccountStore& inner,
               const WhileWaiting& whileWaiting = nullptr);

    // Inner store indexes (0-based, ascending, no repeats) that may match the outer copy.
    // The result points into the index or into `scratch`; it stays valid until the next
    // call with the same scratch or the next build.
    std::span<const std::uint32_t> candidates(const EntSystemMemR& outerCopy,
                                              std::vector<std::uint32_t>& scratch) const;
    // The same from the outer copy's rule values (as RuleValuesOf reads them).
    std::span<const std::uint32_t> candidates(const RuleValues& outer,
                                              std::vector<std::uint32_t>& scratch) const;
    struct Lookahead;
    // The same from the keys prefetchSlots worked out for those values (their lists are
    // looked up here unless prefetchCandidates already did).
    std::span<const std::uint32_t> candidates(Lookahead& keys,
                                              std::vector<std::uint32_t>& scratch) const;

    // Looking up an outer record costs a few reads at random places of a large index and
    // store. A pass that knows which outer records come next starts those reads early: a
    // Lookahead holds an outer record's term hashes; prefetchSlots starts loading the
    // table slots it will read, and later prefetchCandidates hands each candidate it
    // already finds to `f` (to fetch the inner records). Both are hints only: a wrong
    // hash makes a wasted read, never another result.
    struct Lookahead {
        std::array<std::uint64_t, 3> hash{};
        unsigned terms = 0;  // bit t: term t has a key
        // Once looked up (listed): each term's list, empty for a term without a key.
        std::array<std::span<const std::uint32_t>, 3> lists{};
        bool listed = false;
    };
    Lookahead prefetchSlots(const RuleValues& outer) const;
    template <class F>
    void prefetchCandidates(Lookahead& ahead, F&& f) const {
        findLists(ahead);
        for (std::size_t t = 0; t < m_terms.size(); ++t) {
            const std::span<const std::uint32_t> list = ahead.lists[t];
            // Long lists are rare and read in order anyway; their first few records do.
            for (std::size_t k = 0; k < list.size() && k < 4; ++k) f(list[k]);
        }
    }

    // The inner records that are in the index (the valid ones).
    std::size_t indexedRecords() const { return m_indexed; }
    // The number of terms of the code (0 for a code that never matches).
    std::size_t termCount() const { return m_terms.size(); }
    // What the index was built for.
    const MatchRules& rules() const { return m_rules; }
    MatchDirection direction() const { return m_dir; }

private:
    // Joined values of a term -> the ascending list of inner records that hold them, in
    // one open-addressing table. Keys are told apart by their 64-bit hash alone: two keys
    // with the same hash would share a list, which only adds candidates the evaluator then
    // rejects. This keeps a lookup to one table slot and one list. The table is two
    // independent halves (the hash's top bit picks one), so that two threads can fill it.
    class KeyTable {
    public:
        void prepare(std::size_t maxKeys);
        static std::size_t RegionOf(std::uint64_t hash) { return hash >> 63; }
        // Counting pass: the slot of the key, whose count goes up by one. Adds to the two
        // regions may run at the same time.
        std::uint32_t add(std::uint64_t hash);
        // After the counting pass of the region; then its filling pass, records in
        // descending order (putPosting with slots of the region).
        void finishCounts(std::size_t region);
        void putPosting(std::uint32_t slot, std::uint32_t record);
        std::span<const std::uint32_t> find(std::uint64_t hash) const;
        void prefetch(std::uint64_t hash) const {
            if (!m_slots.empty()) PrefetchRead(&m_slots[home(hash)]);
        }

    private:
        struct Slot {
            std::uint64_t hash = 0;
            // First posting (while filling, one past the last free one); for a list of one
            // record, the record itself.
            std::uint32_t start = 0;
            std::uint32_t count = 0;  // 0: the slot is free
        };
        // Where a key's probe starts, and the slot after i in its region.
        std::size_t home(std::uint64_t hash) const {
            return RegionOf(hash) * m_half + (hash & m_mask);
        }
        std::size_t next(std::size_t i) const { return ((i + 1) & m_mask) | (i & m_half); }

        std::vector<Slot, LargePageAllocator<Slot>> m_slots;
        std::size_t m_half = 0;  // slots per region (a power of two)
        std::size_t m_mask = 0;  // m_half - 1
        std::array<std::vector<std::uint32_t, LargePageAllocator<std::uint32_t>>, 2> m_postings;
    };

    // An "and" of rules (their numbers 1..3) and its table.
    struct Term {
        std::array<std::size_t, 3> rules{};
        std::size_t size = 0;
        KeyTable table;

        // The hash of the term's joined values; false (no key) when one of them is null,
        // since a null value matches nothing.
        bool keyHash(const RuleValues& values, std::uint64_t& hash) const;
    };

    // Looks up the lists of the terms with a key, once per lookahead.
    void findLists(Lookahead& ahead) const;

    MatchRules m_rules;
    MatchDirection m_dir = MatchDirection::kApp1Outer;
    std::vector<Term> m_terms;
    std::size_t m_indexed = 0;
};

// Direction B's candidates, gathered while direction A looks up its App1 records, so that
// B needs no index of App1. This holds for code 0 with one rule in force: both directions
// then compare only rule-1 values, normalised alike (the two upper-case modes differ only
// on blank values, which are null and match nothing; a record that A leaves out of its
// index as invalid has a null rule-1 value, which matches nothing in B either). So an
// application record and an App1 record that can match in B have the same key, and A's
// lookup of the App1 record found the application record's list. The evaluator still
// decides every pair in B.
class ReverseCandidates {
public:
    static bool Applies(const MatchRules& rules) { return rules.code == 0 && rules.multiMatch < 2; }
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};

    // For an application store of `appRecords` accounts.
    explicit ReverseCandidates(std::size_t appRecords) : m_first(appRecords, kNone) {}

    // App1 record i found the application records `list` (calls in ascending i).
    void add(std::uint32_t i, std::span<const std::uint32_t> list) {
        for (const std::uint32_t j : list) {
            if (m_first[j] == kNone) {
                m_first[j] = i;
            } else {
                m_more.emplace_back(j, i);
            }
        }
    }
    // A's lookups write at random places: the application record's entry is fetched early.
    void prefetch(std::uint32_t j) const { PrefetchRead(&m_first[j]); }
    // After the last App1 record.
    void finish();
    bool complete() const { return m_complete; }

    // The App1 records application record j may match, ascending; the result points into
    // this or into `scratch`.
    std::span<const std::uint32_t> candidates(std::size_t j,
                                              std::vector<std::uint32_t>& scratch) const;
    // The first of them (kNone when there is none), to fetch it early.
    std::uint32_t first(std::size_t j) const { return m_first[j]; }

private:
    // Per application record: its first candidate.
    std::vector<std::uint32_t, LargePageAllocator<std::uint32_t>> m_first;
    // (application record, App1 record) for every candidate after a record's first;
    // ordered by application record, then App1 record, once finished.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_more;
    bool m_complete = false;
};

// What a MatchAhead does besides finding the matches.
struct MatchAheadOptions {
    // Appends to `out` what the pass will write for a match of outer record `outer` with
    // `inner` (the helper makes it meanwhile); it must depend on nothing the pass changes.
    std::function<void(const AccountView& outer, const AccountView& inner, RowBuffer& out)>
        rowMaker;
    // The helper makes a piece's rows only with this many pieces or more between the
    // pass and that piece, and leaves them to the pass otherwise (so that neither waits
    // for work the other could do): lower for a pass with more work of its own per match.
    std::size_t rowsAhead = 8;
    // Each record gets at most its first match (a pass that stops there needs no more).
    bool firstOnly = false;
    // Direction A: every lookup is also recorded here (see ReverseCandidates), which is
    // finished once the last outer record was looked up.
    ReverseCandidates* gather = nullptr;
};

// The matches of every outer record of a pass, found ahead on a thread of its own while
// the pass writes the rows of the records before: finding matches only reads the stores
// and the index, and is most of what a pass spends waiting for memory. The results are
// what IndexedMatches gives for each outer copy (PrepareOuterCopy with `upper`). The
// stores and the index must not change while this exists.
class MatchAhead {
public:
    MatchAhead(const MatchCandidateIndex& index, MatchUpper upper, const AccountStore& outer,
               const AccountStore& inner, MatchAheadOptions options = {});
    // Direction B from the candidates a finished direction-A search gathered for `rules`.
    MatchAhead(const ReverseCandidates& reverse, const MatchRules& rules, MatchUpper upper,
               const AccountStore& outer, const AccountStore& inner,
               MatchAheadOptions options = {});
    MatchAhead(const MatchAhead&) = delete;
    MatchAhead& operator=(const MatchAhead&) = delete;
    // Stops the search where it is.
    ~MatchAhead();

    // The matches of outer record i (0-based), ascending; waits until they are known.
    // Records are asked for in ascending order (some may be left out); what is returned
    // for a record stays valid until a record of a later piece of kChunk records is asked
    // for.
    std::span<const std::uint32_t> matchesOf(std::size_t i);
    // The j-th match of outer record i (after matchesOf(i)) as a view of a copy made by
    // the helper: the pass then reads the matched records one after the other instead of
    // at random places of the store. Valid as long as matchesOf(i)'s result.
    AccountView matchedRecord(std::size_t i, std::size_t j) const {
        const Chunk& chunk = chunkOf(i);
        return AccountView(chunk.records.data() + chunk.recordAt[chunk.matchNumber(i, j)]);
    }

    // What the row maker made for the j-th match of outer record i (after matchesOf(i));
    // empty without a row maker, or when the helper left the rows of the record's piece to
    // the pass (see MatchAheadOptions::rowsAhead). Valid as long as matchesOf(i)'s result.
    std::string_view matchedRow(std::size_t i, std::size_t j) const {
        const Chunk& chunk = chunkOf(i);
        if (!chunk.withRows) return {};
        const std::size_t match = chunk.matchNumber(i, j);
        const std::size_t begin = match == 0 ? 0 : chunk.rowEnd[match - 1];
        return chunk.rows.view().substr(begin, chunk.rowEnd[match] - begin);
    }

    static constexpr std::size_t kChunk = 1024;  // outer records handed over at a time

private:
    // Pieces the helper may be ahead of the pass by; their buffers are reused.
    static constexpr std::size_t kSlots = 16;
    // Pieces a waiting helper lets the pass free before it goes on (< kSlots).
    static constexpr std::size_t kRefill = 8;
    struct Chunk {
        std::vector<std::uint32_t> ends;  // per record: end of its matches in `matches`
        std::vector<std::uint32_t> matches;
        std::vector<unsigned char> records;  // a copy of each matched record
        std::vector<std::size_t> recordAt;   // per match: where its copy starts
        RowBuffer rows;                      // what the row maker made, match after match
        std::vector<std::size_t> rowEnd;     // per match: end of its part of `rows`
        bool withRows = false;               // the row maker made the rows

        // Where the j-th match of outer record i (of this piece) is in `matches`.
        std::size_t matchNumber(std::size_t i, std::size_t j) const {
            const std::size_t k = i % kChunk;
            return (k == 0 ? 0 : ends[k - 1]) + j;
        }
        // Empty, keeping the buffers' room for the next piece.
        void clear() {
            ends.clear();
            matches.clear();
            records.clear();
            recordAt.clear();
            rows.clear();
            rowEnd.clear();
        }
    };
    const Chunk& chunkOf(std::size_t i) const { return m_chunks[i / kChunk % kSlots]; }
    void start();
    void runIndexed();
    void runReverse();
    // Waits until piece c's buffers may be reused; false once the search is cancelled.
    bool beginChunk(std::size_t c);
    void endChunk(std::size_t c);
    // The candidates that match outer record i (its rule values `outer`), in order, with
    // their copies (and rows); ends its list.
    void takeMatches(Chunk& chunk, std::size_t i, const RuleValues& outer,
                     std::span<const std::uint32_t> candidates);

    const MatchCandidateIndex* m_index = nullptr;
    const ReverseCandidates* m_reverse = nullptr;
    MatchRules m_rules;
    int m_rulesRead = 1;  // m_rules.rulesRead(), worked out once
    MatchDirection m_dir;
    MatchUpper m_upper;
    const AccountStore& m_outer;
    const AccountStore& m_inner;
    MatchAheadOptions m_options;
    std::size_t m_chunkCount;
    std::vector<Chunk> m_chunks;                           // piece c in m_chunks[c % kSlots]
    std::size_t m_current = static_cast<std::size_t>(-1);  // the pass's piece
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::condition_variable m_freed;
    std::size_t m_complete = 0;    // pieces complete (under m_mutex)
    std::size_t m_released = 0;    // pieces the pass is done with (under m_mutex)
    bool m_helperWaiting = false;  // for m_released to reach m_wanted (under m_mutex)
    std::size_t m_wanted = 0;
    std::atomic<bool> m_cancel{false};  // set under m_mutex
    std::thread m_thread;
};

// The matches of one outer copy, as inner store indexes in ascending order: the plain
// nested scan, one evaluator call per inner record. The reference for the index.
void NestedScanMatches(const MatchRules& rules, MatchDirection dir, const EntSystemMemR& outerCopy,
                       const AccountStore& inner, std::vector<std::uint32_t>& out);
// The same through the index (built on `inner` with the same rules and direction): the
// evaluator runs on the candidates only.
void IndexedMatches(const MatchCandidateIndex& index, const EntSystemMemR& outerCopy,
                    const AccountStore& inner, std::vector<std::uint32_t>& out,
                    std::vector<std::uint32_t>& scratch);

// One evaluator call for outer copy and inner record i, whichever side is outer.
inline int EvaluateStoredPair(const MatchRules& rules, MatchDirection dir,
                              const EntSystemMemR& outerCopy, const AccountView& inner) {
    return dir == MatchDirection::kApp1Outer ? qavMultiMatchProcess(rules, dir, outerCopy, inner)
                                             : qavMultiMatchProcess(rules, dir, inner, outerCopy);
}

}  // namespace qav
