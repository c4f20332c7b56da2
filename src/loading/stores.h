#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/large_pages.h"
#include "base/text.h"
#include "project/records.h"

namespace qav {

// The longest value kept whole. Directory DNs and entitlement lists of real accounts run to
// several kilobytes; a longer value is cut to this length, the load log names the account
// and attribute, and the value is marked cut so that no change or rollback record is ever
// written from it.
constexpr std::size_t kMaxValueBytes = std::size_t{64} << 10;
// Values shorter than this are the common case: the scratch record holds them inline and
// the store gives them a 1-byte length. Longer ones live in an overflow string and take a
// 4-byte length in the store (kLongValueMark and three length bytes).
constexpr std::size_t kLongValueMark = 255;
// Positions of the attribute position map (only 1..kMaxRecordValues are ever filled).
constexpr int kMapPositions = 50;
// The positions the store dump lists per account.
constexpr int kDumpPositions = 20;

// States of the account store flag in ProjectRecord; the side stores use Empty and Ready.
enum StoreState : std::uint8_t {
    kStoreEmpty = 0,
    kStoreReady = 1,
    kStoreNoInput = 255,  // the application has no export file name
};

// Copies n bytes with a few overlapping fixed-size moves. A memcpy whose length the
// compiler knows to be below 256 is expanded to `rep movsq`, which costs about four times
// as much for the short values an export is made of (the loaders store ten million).
inline void CopyShort(char* dst, const char* src, std::size_t n) {
    if (n >= 16) {
        for (std::size_t o = 0; o + 16 < n; o += 16) std::memcpy(dst + o, src + o, 16);
        std::memcpy(dst + n - 16, src + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + n - 4, src + n - 4, 4);
    } else if (n > 0) {
        dst[0] = src[0];
        dst[n / 2] = src[n / 2];
        dst[n - 1] = src[n - 1];
    }
}

// A hint to start loading the cache line at p. GCC counts a prefetch as free of effects:
// a function that only prefetches is found "const" and its calls are deleted. The empty
// volatile statement that uses p keeps them.
inline void PrefetchRead(const void* p) {
    __builtin_prefetch(p);
    asm volatile("" : : "r"(p));
}

// One account as a reader builds it: RecNo and 30 value slots of up to kMaxValueBytes each.
// Slots are numbered 1..30; slot 0 and slots beyond 30 read as empty, so a position of 0
// ("no such attribute") gives an empty value without a check at the caller.
class EntSystemMemR {
public:
    std::int32_t RecNo = 0;

    std::string_view slot(int i) const {
        if (i < 1 || i > kMaxRecordValues) return {};
        const auto k = static_cast<std::size_t>(i - 1);
        if (m_len[k] == kLongValueMark) [[unlikely]]
            return m_longValue[k];
        return {m_value[k].data(), m_len[k]};
    }
    // Stores v, cut to kMaxValueBytes (the slot is then marked cut); a slot number outside
    // 1..30 is ignored (the readers stop a record before a 31st value).
    void setSlot(int i, std::string_view v) {
        if (i < 1 || i > kMaxRecordValues) return;
        const auto k = static_cast<std::size_t>(i - 1);
        if (v.size() < kLongValueMark) [[likely]] {
            CopyShort(m_value[k].data(), v.data(), v.size());
            m_len[k] = static_cast<std::uint8_t>(v.size());
            m_cut &= ~SlotBit(i);
        } else {
            setLongSlot(k, v);
        }
        if (i > m_high) m_high = i;
    }
    // Adds separator and v to the value of slot i in place (an attribute's values joined
    // one by one stay linear in their length); past kMaxValueBytes the value is cut and
    // marked cut, and a slot marked cut takes nothing more.
    void appendToSlot(int i, std::string_view separator, std::string_view v);
    void clearSlot(int i) {
        if (i >= 1 && i <= kMaxRecordValues) {
            m_len[static_cast<std::size_t>(i - 1)] = 0;
            m_cut &= ~SlotBit(i);
        }
    }
    // RecNo 0 and every slot empty. Only the lengths are reset: the bytes behind a length
    // are never read, so this is as good as zero-filling the 7.7 kB record.
    void clear() {
        RecNo = 0;
        m_len.fill(0);
        m_high = 0;
        m_cut = 0;
        m_longSlots = 0;
    }
    // The highest slot number that holds a value (0 when all are empty).
    int usedSlots() const {
        int i = m_high;
        while (i > 0 && m_len[static_cast<std::size_t>(i - 1)] == 0) --i;
        return i;
    }

    // Bit i (1..30) set: slot i holds a value that was cut to kMaxValueBytes.
    std::uint32_t cutSlots() const { return m_cut; }
    bool slotCut(int i) const { return (m_cut & SlotBit(i)) != 0; }
    // Marks slot i cut again after it was set from a value derived from a cut one.
    void markCut(int i) { m_cut |= SlotBit(i); }
    // Some slot was given a value of kLongValueMark bytes or more since the last clear
    // (the store then takes its slower path; a short value put in its place later does
    // not clear this).
    bool mayHoldLongValues() const { return m_longSlots != 0; }
    bool holdsLongValues() const { return mayHoldLongValues(); }

    static constexpr std::uint32_t SlotBit(int i) {
        return i >= 1 && i <= kMaxRecordValues ? std::uint32_t{1} << i : 0;
    }

private:
    void setLongSlot(std::size_t k, std::string_view v);

    int m_high = 0;                 // no slot above this one has been set since the last clear
    std::uint32_t m_cut = 0;        // SlotBit of each slot whose value was cut
    std::uint32_t m_longSlots = 0;  // SlotBit of each slot given a long value since the clear
    std::array<std::uint8_t, kMaxRecordValues> m_len{};  // kLongValueMark: in m_longValue
    // One spare byte per slot lets the store copy values in whole 16-byte pieces.
    std::array<std::array<char, kLongValueMark + 1>, kMaxRecordValues> m_value{};
    // The values of kLongValueMark bytes or more; their capacity is kept across records.
    std::array<std::string, kMaxRecordValues> m_longValue;
};

// The readers' scratch record; the store copies it, so it can be reused for the next line.
struct xTempSysR {
    EntSystemMemR Data;
};

// How the store lays out one value: a length byte below kLongValueMark and the bytes, or
// kLongValueMark, three length bytes (low byte first) and the bytes. Returns where the
// next value starts.
inline const unsigned char* NextStoredValue(const unsigned char* p, std::string_view& value) {
    std::size_t n = *p;
    if (n != kLongValueMark) [[likely]] {
        value = {reinterpret_cast<const char*>(p + 1), n};
        return p + 1 + n;
    }
    n = std::size_t{p[1]} | std::size_t{p[2]} << 8 | std::size_t{p[3]} << 16;
    value = {reinterpret_cast<const char*>(p + 4), n};
    return p + 4 + n;
}

// The byte after RecNo in a stored account: the number of slots stored, with
// kStoredLongMark set when a value of kLongValueMark bytes or more is among them and
// kStoredCutMark when a 4-byte mask of cut slots (EntSystemMemR::cutSlots) follows.
constexpr unsigned kStoredCutMark = 0x80;
constexpr unsigned kStoredLongMark = 0x40;
constexpr unsigned kStoredCountMask = 0x3F;
static_assert(kMaxRecordValues <= static_cast<int>(kStoredCountMask));

// A read-only view of one stored account: RecNo and its value slots. It stays valid as
// long as the store is not cleared (appending never moves stored accounts).
class AccountView {
public:
    std::int32_t RecNo = 0;

    AccountView() = default;
    // `record` points at a record laid out by AccountStore::append.
    explicit AccountView(const unsigned char* record)
        : m_slots(record + sizeof(std::int32_t) + 1),
          m_count(static_cast<int>(record[sizeof(std::int32_t)] & kStoredCountMask)) {
        std::memcpy(&RecNo, record, sizeof RecNo);
        m_long = (record[sizeof(std::int32_t)] & kStoredLongMark) != 0;
        if ((record[sizeof(std::int32_t)] & kStoredCutMark) != 0) [[unlikely]] {
            std::memcpy(&m_cut, m_slots, sizeof m_cut);
            m_slots += sizeof m_cut;
        }
    }

    // Slot i (1..30); empty for 0, for slots beyond 30 and for slots never filled.
    std::string_view slot(int i) const {
        if (i < 1 || i > m_count) return {};
        const unsigned char* p = m_slots;
        std::string_view v;
        for (int k = 1; k <= i; ++k) p = NextStoredValue(p, v);
        return v;
    }
    int usedSlots() const { return m_count; }
    // As EntSystemMemR::cutSlots: the slots whose value was cut when it was loaded.
    std::uint32_t cutSlots() const { return m_cut; }
    bool slotCut(int i) const { return (m_cut & EntSystemMemR::SlotBit(i)) != 0; }
    // Some value is kLongValueMark bytes or longer (rows built from the account then take
    // room for values of kMaxValueBytes).
    bool holdsLongValues() const { return m_long; }
    void copyTo(EntSystemMemR& out) const;
    // Calls f(i, value) for slots 1..min(last, usedSlots()) in order, in one walk of the
    // record (slot(i) starts from the first slot every time).
    template <class F>
    void forEachSlot(int last, F&& f) const {
        const unsigned char* p = m_slots;
        const int n = last < m_count ? last : m_count;
        std::string_view v;
        for (int i = 1; i <= n; ++i) {
            p = NextStoredValue(p, v);
            f(i, v);
        }
    }

private:
    const unsigned char* m_slots = nullptr;
    int m_count = 0;
    std::uint32_t m_cut = 0;
    bool m_long = false;
};

// One application's accounts in file order. Values are kept in a byte arena made of
// blocks that never move: per account RecNo (4 bytes), the number of slots stored
// (1 byte, kStoredCutMark added when the mask of cut slots follows in 4 bytes) and each
// slot as NextStoredValue reads it, trailing empty slots left out; a paged index holds
// where each account starts.
class AccountStore {
public:
    AccountStore() = default;
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Copies the record; the caller keeps its scratch record.
    void append(const EntSystemMemR& rec);
    // Frees every account.
    void clear();

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // Differs after every clear (and between stores), so that with size() it tells whether
    // the accounts are still those something was worked out from: appending only adds.
    std::uint64_t contentsId() const { return m_contentsId; }
    // Account i (0-based, file order).
    AccountView operator[](std::size_t i) const { return AccountView(recordStart(i)); }
    // Bytes held for the accounts: arena blocks and index pages.
    std::size_t bytesReserved() const { return m_reserved; }

    // The index is kept in pages of this many accounts. A page and the records it points
    // at never move, so another thread may read accounts handed to it by page while
    // later accounts are appended.
    static constexpr std::size_t kIndexPageSize = std::size_t{1} << 12;
    // Where accounts page * kIndexPageSize ... start (page < pages in use).
    const unsigned char* const* indexPage(std::size_t page) const { return m_index[page]; }

    // Where account i's bytes start and how many there are (an AccountView can be made
    // from a copy of them).
    const unsigned char* recordStart(std::size_t i) const {
        return m_index[i >> kIndexPageBits][i & kIndexPageMask];
    }
    static std::size_t recordBytes(const unsigned char* record) {
        const unsigned flags = record[sizeof(std::int32_t)];
        const unsigned char* p = record + sizeof(std::int32_t) + 1;
        if ((flags & kStoredCutMark) != 0) p += sizeof(std::uint32_t);
        std::string_view v;
        for (unsigned k = flags & kStoredCountMask; k > 0; --k) p = NextStoredValue(p, v);
        return static_cast<std::size_t>(p - record);
    }

    // Hints for a pass that will soon read account i at random: start loading where it
    // starts (the index entry), then, once that is in, the account itself: its first three
    // cache lines, since an account of 100-150 bytes that starts late in one line reaches
    // into the third, and the values a pass compares are rarely at the start.
    void prefetchIndexEntry(std::size_t i) const {
        PrefetchRead(&m_index[i >> kIndexPageBits][i & kIndexPageMask]);
    }
    void prefetchAccount(std::size_t i) const {
        const unsigned char* p = recordStart(i);
        PrefetchRead(p);
        PrefetchRead(p + 64);
        PrefetchRead(p + 128);
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = AccountView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = AccountView;

        const_iterator() = default;
        const_iterator(const AccountStore* s, std::size_t i) : m_store(s), m_i(i) {}
        AccountView operator*() const { return (*m_store)[m_i]; }
        const_iterator& operator++() {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator t = *this;
            ++m_i;
            return t;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.m_i == b.m_i;
        }

    private:
        const AccountStore* m_store = nullptr;
        std::size_t m_i = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_count}; }

private:
    static constexpr std::size_t kIndexPageBits = 12;
    static_assert(kIndexPageSize == std::size_t{1} << kIndexPageBits);
    static constexpr std::size_t kIndexPageMask = kIndexPageSize - 1;
    // Blocks double from this size up to kLargePage; blocks of kLargePage come from
    // TakeLargeBlock, so that the system can map each with one large page (a pass reads
    // accounts at random, and with small pages nearly every read of a large store would
    // also miss the processor's address cache) and a reload reuses the pages of the last.
    static constexpr std::size_t kFirstBlockBytes = std::size_t{64} << 10;
    // Values are copied in 16-byte pieces, which may write up to 15 bytes past a record.
    static constexpr std::size_t kCopyPiece = 16;

    // `bytes` at a multiple of `align` (a power of two, at most 16) with kCopyPiece spare
    // bytes behind.
    unsigned char* reserve(std::size_t bytes, std::size_t align = 1);
    // append for a record that may hold long or cut values.
    void appendLong(const EntSystemMemR& rec);
    void addToIndex(const unsigned char* start);

    // Gives a block of kLargePage back through GiveLargeBlock, frees any other.
    struct BlockFree {
        std::size_t size = 0;
        void operator()(unsigned char* p) const;
    };
    std::vector<std::unique_ptr<unsigned char[], BlockFree>> m_blocks;
    std::size_t m_nextBlockBytes = kFirstBlockBytes;
    unsigned char* m_free = nullptr;  // next free byte of the newest block
    std::size_t m_room = 0;           // bytes left in the newest block
    // Index pages live in the arena blocks too (their pointers here move, they do not).
    std::vector<const unsigned char**> m_index;
    std::size_t m_count = 0;
    std::size_t m_reserved = 0;
    std::future<unsigned char*> m_spare;  // the next large block, being prepared
    std::uint64_t m_contentsId = NewContentsId();
    static std::uint64_t NewContentsId();
};

// Which schema attribute fills which value slot: built from the schema rows that are not
// marked "X", in row order, at the start of every load of the application.
struct AttrPositionMap {
    // [1..50]; entry 0 is never used, only 1..30 are ever filled.
    std::array<BText<80>, kMapPositions + 1> AttrName;
    std::array<BText<80>, kMapPositions + 1> AttrNameUp;
    // The schema row number (1-based, every row counted) of position i; 0 when not filled.
    // Kept as a full integer so a schema of more than 255 rows does not wrap around.
    std::array<std::int32_t, kMapPositions + 1> SchemaRowOfPos{};
    // The number of positions filled.
    int count = 0;
    // The first position of schema row r (r = 1..255; 0 when the row has none), for
    // looking positions up once per report row instead of searching the map.
    std::array<std::uint8_t, 256> PosOfRow{};
};

// One line of the auxiliary file.
struct AuxEntryR {
    std::int32_t RecNo = 0;
    BText<128> EntitlementName;
    BText<128> EntitlementValue;
};

// One line of the special-account file.
struct SpecialMaskR {
    std::int32_t RecNo = 0;
    BText<128> MaskAttr;
    BText<128> MaskValue;
};

// One line of a UNIX group file.
struct qavUnixGrpR {
    std::int32_t RecNo = 0;
    BText<80> group_name;
    BText<40> password;
    BText<40> GID;
    std::string user_list;  // unbounded, as written in the file
};

// The auxiliary entries in file order, with an index of the first entry of each name so
// that the self analysis does not walk the list once per entitlement.
class AuxStore {
public:
    void append(const AuxEntryR& e);
    void clear();
    const std::vector<AuxEntryR>& entries() const { return m_entries; }
    // The first entry named exactly `name`, or nullptr.
    const AuxEntryR* find(std::string_view name) const;

private:
    std::vector<AuxEntryR> m_entries;
    // Looked up with a string_view, without building a string per lookup.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view v) const {
            return std::hash<std::string_view>{}(v);
        }
    };
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> m_first;
};

// All stores of one application.
struct AppStores {
    AccountStore accounts;
    AttrPositionMap positions;
    AuxStore aux;
    std::vector<SpecialMaskR> masks;
    std::vector<qavUnixGrpR> groups;
};

// The stores of App1..App5 (entry 0 unused). Their states are the store flags of the
// project record.
struct Stores {
    std::array<AppStores, kAppCount + 1> app;

    AppStores& operator[](int k) { return app[static_cast<std::size_t>(k)]; }
    const AppStores& operator[](int k) const { return app[static_cast<std::size_t>(k)]; }
};

}  // namespace qav
