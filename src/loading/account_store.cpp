#include "loading/account_store.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "base/delimited.h"
#include "base/file_io.h"
#include "base/text.h"

namespace qav {

// ---- records -------------------------------------------------------------------------

void EntSystemMemR::setLongSlot(std::size_t k, std::string_view v) {
    const int i = static_cast<int>(k) + 1;
    std::string& held = m_longValue[k];
    // v may be this slot's own value (a reader joining the values of an attribute).
    if (v.size() > kMaxValueBytes) {
        held.assign(v.substr(0, Utf8CutLength(v, kMaxValueBytes)));
        m_cut |= SlotBit(i);
    } else {
        held.assign(v);
        m_cut &= ~SlotBit(i);
    }
    m_len[k] = static_cast<std::uint8_t>(kLongValueMark);
    m_longSlots |= SlotBit(i);
}

void EntSystemMemR::appendToSlot(int i, std::string_view separator, std::string_view v) {
    if (i < 1 || i > kMaxRecordValues || slotCut(i)) return;
    const auto k = static_cast<std::size_t>(i - 1);
    const std::size_t held = slot(i).size();
    const std::size_t total = held + separator.size() + v.size();
    if (total < kLongValueMark) {
        char* p = m_value[k].data() + held;
        CopyShort(p, separator.data(), separator.size());
        CopyShort(p + separator.size(), v.data(), v.size());
        m_len[k] = static_cast<std::uint8_t>(total);
    } else {
        std::string& out = m_longValue[k];
        if (m_len[k] != kLongValueMark) out.assign(m_value[k].data(), held);
        out.append(separator).append(v);
        if (out.size() > kMaxValueBytes) {
            out.resize(Utf8CutLength(out, kMaxValueBytes));
            m_cut |= SlotBit(i);
        }
        m_len[k] = static_cast<std::uint8_t>(kLongValueMark);
        m_longSlots |= SlotBit(i);
    }
    if (i > m_high) m_high = i;
}

void AccountView::copyTo(EntSystemMemR& out) const {
    out.clear();
    out.RecNo = RecNo;
    forEachSlot(m_count, [&](int i, std::string_view v) {
        out.setSlot(i, v);
        if (slotCut(i)) out.markCut(i);
    });
}

void AccountStore::BlockFree::operator()(unsigned char* p) const {
    if (size == kLargePage) {
        GiveLargeBlock(p, size);
    } else {
        std::free(p);
    }
}

namespace {

// A large block whose memory the system has already supplied: touching it makes the
// system clear its pages on the calling thread, not on the one that fills it later.
unsigned char* NewLargeBlock(std::size_t size) {
    void* block = TakeLargeBlock(size);
    if (block == nullptr) return nullptr;
    auto* bytes = static_cast<volatile unsigned char*>(block);
    for (std::size_t o = 0; o < size; o += 4096) bytes[o] = 0;
    return static_cast<unsigned char*>(block);
}

}  // namespace

AccountStore::~AccountStore() {
    clear();
}

std::uint64_t AccountStore::NewContentsId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

unsigned char* AccountStore::reserve(std::size_t bytes, std::size_t align) {
    // align is a power of two; a mask, not a division (this runs for every record).
    std::size_t pad = (0 - reinterpret_cast<std::uintptr_t>(m_free)) & (align - 1);
    if (m_free == nullptr || pad + bytes + kCopyPiece > m_room) {
        // A record never spans two blocks; the tail left in the old block is at most one
        // record or index page (32 kB) against blocks of up to 2 MiB. A record larger than
        // that (long values in many slots) gets a block of its own size.
        const std::size_t size = std::max(bytes + kCopyPiece, m_nextBlockBytes);
        void* block = nullptr;
        if (size == kLargePage) {
            // A large store takes one large block after another: the next one is prepared
            // on another thread while this one fills.
            if (m_spare.valid()) {
                block = m_spare.get();
                m_reserved -= size;  // counted when it was asked for
            }
            if (block == nullptr) block = NewLargeBlock(size);
            try {
                m_spare = std::async(std::launch::async, NewLargeBlock, size);
                m_reserved += size;
            } catch (const std::system_error&) {
                // No thread to spare: the next block is made when it is needed.
            }
        } else {
            block = std::malloc(size);  // aligned for any pointer
        }
        if (block == nullptr) throw std::bad_alloc();
        m_blocks.emplace_back(static_cast<unsigned char*>(block), BlockFree{size});
        m_free = m_blocks.back().get();
        m_room = size;
        m_reserved += size;
        m_nextBlockBytes = std::min(m_nextBlockBytes * 2, kLargePage);
        pad = 0;
    }
    unsigned char* p = m_free + pad;
    m_free += pad + bytes;
    m_room -= pad + bytes;
    return p;
}

void AccountStore::append(const EntSystemMemR& rec) {
    // A record of short values only (nearly every one) takes the path below; one that has
    // held a value of kLongValueMark bytes or more (a cut one is such a value) the other.
    if (rec.mayHoldLongValues()) [[unlikely]] {
        appendLong(rec);
        return;
    }
    const int used = rec.usedSlots();
    std::size_t bytes = sizeof rec.RecNo + 1 + static_cast<std::size_t>(used);
    for (int i = 1; i <= used; ++i) bytes += rec.slot(i).size();

    unsigned char* p = reserve(bytes);
    unsigned char* const start = p;
    std::memcpy(p, &rec.RecNo, sizeof rec.RecNo);
    p += sizeof rec.RecNo;
    *p++ = static_cast<unsigned char>(used);
    for (int i = 1; i <= used; ++i) {
        const std::string_view v = rec.slot(i);
        *p++ = static_cast<unsigned char>(v.size());
        // Fixed-size pieces instead of one variable-length copy, which costs more than the
        // copy itself for values of a few bytes. The slot buffer has room for the last
        // piece and the block keeps kCopyPiece spare bytes behind every record.
        for (std::size_t o = 0; o < v.size(); o += kCopyPiece) {
            std::memcpy(p + o, v.data() + o, kCopyPiece);
        }
        p += v.size();
    }
    addToIndex(start);
}

void AccountStore::appendLong(const EntSystemMemR& rec) {
    const int used = rec.usedSlots();
    const std::uint32_t cut = rec.cutSlots();
    std::size_t bytes = sizeof rec.RecNo + 1 + (cut != 0 ? sizeof cut : 0);
    unsigned flags = static_cast<unsigned>(used) | (cut != 0 ? kStoredCutMark : 0);
    for (int i = 1; i <= used; ++i) {
        const std::size_t n = rec.slot(i).size();
        bytes += n + (n < kLongValueMark ? 1 : 4);
        if (n >= kLongValueMark) flags |= kStoredLongMark;
    }

    unsigned char* p = reserve(bytes);
    unsigned char* const start = p;
    std::memcpy(p, &rec.RecNo, sizeof rec.RecNo);
    p += sizeof rec.RecNo;
    *p++ = static_cast<unsigned char>(flags);
    if (cut != 0) {
        std::memcpy(p, &cut, sizeof cut);
        p += sizeof cut;
    }
    for (int i = 1; i <= used; ++i) {
        const std::string_view v = rec.slot(i);
        const std::size_t n = v.size();
        if (n < kLongValueMark) {
            *p++ = static_cast<unsigned char>(n);
        } else {
            *p++ = static_cast<unsigned char>(kLongValueMark);
            *p++ = static_cast<unsigned char>(n & 0xFF);
            *p++ = static_cast<unsigned char>((n >> 8) & 0xFF);
            *p++ = static_cast<unsigned char>((n >> 16) & 0xFF);
        }
        // A long value lives in a string with no spare bytes behind it: one exact copy.
        if (n > 0) std::memcpy(p, v.data(), n);
        p += n;
    }
    addToIndex(start);
}

void AccountStore::addToIndex(const unsigned char* start) {
    const std::size_t page = m_count >> kIndexPageBits;
    if (page == m_index.size()) {
        // Taken after the record is complete, so the record's copy pieces cannot reach it.
        unsigned char* room =
            reserve(kIndexPageSize * sizeof(const unsigned char*), alignof(const unsigned char*));
        m_index.push_back(reinterpret_cast<const unsigned char**>(room));
    }
    m_index[page][m_count & kIndexPageMask] = start;
    ++m_count;
}

void AccountStore::clear() {
    if (m_spare.valid()) GiveLargeBlock(m_spare.get(), kLargePage);
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_index.clear();
    m_index.shrink_to_fit();
    m_nextBlockBytes = kFirstBlockBytes;
    m_free = nullptr;
    m_room = 0;
    m_count = 0;
    m_reserved = 0;
    m_contentsId = NewContentsId();
}

void AuxStore::append(const AuxEntryR& e) {
    m_first.try_emplace(e.EntitlementName.str(), m_entries.size());
    m_entries.push_back(e);
}

void AuxStore::clear() {
    m_entries.clear();
    m_first.clear();
}

const AuxEntryR* AuxStore::find(std::string_view name) const {
    auto it = m_first.find(name);
    return it == m_first.end() ? nullptr : &m_entries[it->second];
}

// ---- store operations ----------------------------------------------------------------

namespace {

// The index field of a special code (X has none here: excluded rows are never recorded).
std::uint8_t* IndexField(EntityR& ent, SpecialCode c, int app) {
    const std::size_t k = Ix(app);
    switch (c) {
        case SpecialCode::ACCNT:
            return &ent.EntNamingIdx[k];
        case SpecialCode::DN:
            return &ent.EntdnIdx[k];
        case SpecialCode::GN:
            return &ent.EntFirstNameIdx[k];
        case SpecialCode::SN:
            return &ent.EntLastNameIdx[k];
        case SpecialCode::UID:
            return &ent.EntUIDIdx[k];
        case SpecialCode::DEPT:
            return &ent.EntDEPTIdx[k];
        case SpecialCode::ENTMT:
            return &ent.EntENTMTIdx[k];
        case SpecialCode::LLOG1:
            return &ent.EntLLOG1Idx[k];
        case SpecialCode::LLOG2:
            return &ent.EntLLOG2Idx[k];
        case SpecialCode::LOCN:
            return &ent.EntLOCNIdx[k];
        case SpecialCode::MAIL:
            return &ent.EntMAILIdx[k];
        case SpecialCode::MGR:
            return &ent.EntMGRIdx[k];
        case SpecialCode::TEL:
            return &ent.EntTELIdx[k];
        default:
            return nullptr;
    }
}

bool IsXCode(std::string_view code) {
    return code.size() == 1 && (code[0] == 'X' || code[0] == 'x');
}

}  // namespace

void InitAccountStore(Project& project, Stores& stores, int app) {
    if (!ValidApp(app) || project.rec.AppEnabled[Ix(app)] != 1) return;
    stores[app].accounts.clear();
    project.rec.AccountStoreLoaded[Ix(app)] =
        IsNullValue(project.ent.EntityFileName[Ix(app)].view()) ? kStoreNoInput : kStoreReady;
}

void AppendAccount(Stores& stores, int app, const EntSystemMemR& rec) {
    if (!ValidApp(app)) return;
    stores[app].accounts.append(rec);
}

void ReleaseAccountStore(Project& project, Stores& stores, int app) {
    if (!ValidApp(app)) return;
    auto& state = project.rec.AccountStoreLoaded[Ix(app)];
    stores[app].accounts.clear();
    if (state == kStoreReady) state = kStoreEmpty;
}

void InitAuxStore(Project& project, Stores& stores, int app) {
    if (!ValidApp(app)) return;
    stores[app].aux.clear();
    project.rec.AuxStoreLoaded[Ix(app)] = kStoreReady;
}

void AppendAux(Stores& stores, int app, const AuxEntryR& e) {
    if (ValidApp(app)) stores[app].aux.append(e);
}

void ReleaseAuxStore(Project& project, Stores& stores, int app) {
    if (!ValidApp(app)) return;
    stores[app].aux.clear();
    project.rec.AuxStoreLoaded[Ix(app)] = kStoreEmpty;
}

void InitMaskStore(Project& project, Stores& stores, int app) {
    if (!ValidApp(app)) return;
    stores[app].masks.clear();
    project.rec.SamStoreLoaded[Ix(app)] = kStoreReady;
}

void AppendMask(Stores& stores, int app, const SpecialMaskR& e) {
    if (ValidApp(app)) stores[app].masks.push_back(e);
}

void ReleaseMaskStore(Project& project, Stores& stores, int app) {
    if (!ValidApp(app)) return;
    stores[app].masks.clear();
    project.rec.SamStoreLoaded[Ix(app)] = kStoreEmpty;
}

void InitGroupStore(Project& project, Stores& stores, int app) {
    if (!ValidApp(app)) return;
    stores[app].groups.clear();
    project.rec.GroupStoreLoaded[Ix(app)] = kStoreReady;
}

void AppendGroup(Stores& stores, int app, const qavUnixGrpR& g) {
    if (ValidApp(app)) stores[app].groups.push_back(g);
}

void ReleaseGroupStore(Project& project, Stores& stores, int app) {
    if (!ValidApp(app)) return;
    stores[app].groups.clear();
    project.rec.GroupStoreLoaded[Ix(app)] = kStoreEmpty;
}

void ReleaseAllStores(Project& project, Stores& stores) {
    for (int app = 1; app <= kAppCount; ++app) {
        ReleaseAccountStore(project, stores, app);
        ReleaseAuxStore(project, stores, app);
        ReleaseMaskStore(project, stores, app);
        ReleaseGroupStore(project, stores, app);
    }
}

int BuildAttrPositionMap(Project& project, Stores& stores, int app) {
    if (!ValidApp(app)) return 0;
    AttrPositionMap map;
    if (project.rec.SchemaLoaded[Ix(app)] == 1) {
        const SchemaList& rows = project.schema[Ix(app)];
        const int rowCount = project.SchemaRowCount[Ix(app)];
        int p = 1;
        for (std::size_t i = 0; i < rows.size() && p <= kMaxRecordValues; ++i) {
            const int r = static_cast<int>(i) + 1;
            if (r > rowCount) break;
            const EntSchemaR& row = rows[i];
            const std::string code = UpperAscii(row.attrSp1.view());
            if (code == "X") continue;
            const auto pos = static_cast<std::size_t>(p);
            map.SchemaRowOfPos[pos] = r;
            if (r < 256 && map.PosOfRow[static_cast<std::size_t>(r)] == 0) {
                map.PosOfRow[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(p);
            }
            map.AttrName[pos] = row.attrName.view();
            map.AttrNameUp[pos] = UpperAscii(row.attrName.view());
            SpecialCode c{};
            if (SpecialCodeOf(code, c)) {
                if (std::uint8_t* idx = IndexField(project.ent, c, app)) {
                    // The index fields are bytes: a row beyond 255 cannot be named there, and
                    // a wrapped number would point at another attribute.
                    *idx = r <= 255 ? static_cast<std::uint8_t>(r) : 0;
                }
            }
            ++p;
        }
        map.count = p - 1;
    }
    stores[app].positions = map;
    return map.count;
}

int PositionOfRow(const Stores& stores, int app, int row) {
    if (!ValidApp(app) || row <= 0) return 0;
    const AttrPositionMap& map = stores[app].positions;
    if (row < 256) return map.PosOfRow[static_cast<std::size_t>(row)];
    for (int i = 1; i <= kMaxRecordValues; ++i) {
        if (map.SchemaRowOfPos[static_cast<std::size_t>(i)] == row) return i;
    }
    return 0;
}

int PositionOfName(const Stores& stores, int app, std::string_view nameUp) {
    if (!ValidApp(app) || IsNullValue(nameUp)) return 0;
    const AttrPositionMap& map = stores[app].positions;
    for (int i = 1; i <= kMaxRecordValues; ++i) {
        if (map.AttrNameUp[static_cast<std::size_t>(i)] == nameUp) return i;
    }
    return 0;
}

int SchemaRowOfName(const Project& project, int app, std::string_view nameUp) {
    if (!ValidApp(app)) return 0;
    const SchemaList& rows = project.schema[Ix(app)];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].attrNameUp == nameUp) return static_cast<int>(i) + 1;
    }
    return 0;
}

bool IsExcludedRow(const Project& project, int app, int row) {
    if (!ValidApp(app) || row < 1) return false;
    const SchemaList& rows = project.schema[Ix(app)];
    if (static_cast<std::size_t>(row) > rows.size()) return false;
    return IsXCode(rows[static_cast<std::size_t>(row - 1)].attrSp1.view());
}

void ClearSlots(const Project& project, int app, EntSystemMemR& rec) {
    if (!ValidApp(app)) return;
    const int n = std::min(project.SchemaRowCount[Ix(app)], kMaxRecordValues);
    for (int i = 1; i <= n; ++i) rec.clearSlot(i);
}

std::string AccountDumpPath(const std::string& projectFolder, int app) {
    return projectFolder + "output/zentsysdmp" + std::to_string(app) + ".txt";
}

DumpResult WriteAccountDump(const Stores& stores, int app, const std::string& path) {
    if (!ValidApp(app)) return kDumpNotWritten;
    AccountDumpWriter writer;
    writer.start(stores[app].positions, path);
    return writer.finish(stores[app].accounts, true);
}

// ---- the dump writer -------------------------------------------------------------------

struct AccountDumpWriter::Shared {
    // Accounts [0, count) of an index page, from a given account on.
    struct Batch {
        const unsigned char* const* starts = nullptr;
        std::size_t count = 0;
    };

    std::string path;
    std::string temp;
    std::FILE* file = nullptr;
    bool failed = false;  // creating or writing failed; after start only the thread sets it

    std::array<std::string, kDumpPositions + 1> prefix;  // ,name," of each position
    // What follows the last filled slot is the same for every account with that many
    // slots: the empty pairs up to position 20 and CR LF.
    std::array<std::string, kDumpPositions + 2> tail;
    std::size_t lineMax = 0;  // the longest line an account can give

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Batch> queue;
    bool closing = false;   // no more batches will come
    bool dropping = false;  // the dump will not be kept: skip what is left
    bool ended = false;     // the thread has written all it will write
    std::thread thread;

    void run();
};

void AccountDumpWriter::Shared::run() {
    // The dump of a large export is several times its size: lines are built in a large
    // buffer with fixed pieces per position instead of string appends.
    std::vector<char> buf(std::max<std::size_t>(std::size_t{1} << 20, 2 * lineMax));
    std::size_t used = 0;
    bool ok = true;
    auto flush = [&] {
        if (ok && used > 0 && std::fwrite(buf.data(), 1, used, file) != used) ok = false;
        used = 0;
    };
    for (;;) {
        Batch batch;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return !queue.empty() || closing; });
            if (queue.empty() || dropping) break;
            batch = queue.front();
            queue.pop_front();
        }
        if (!ok) continue;  // keep taking batches so the loader never waits on a full queue
        for (std::size_t i = 0; i < batch.count; ++i) {
            if (used + lineMax > buf.size()) flush();
            const AccountView acc(batch.starts[i]);
            char* w = buf.data() + used;
            w = std::to_chars(w, w + 12, acc.RecNo).ptr;
            int next = 1;
            acc.forEachSlot(kDumpPositions, [&](int p, std::string_view value) {
                const std::string& text = prefix[static_cast<std::size_t>(p)];
                CopyShort(w, text.data(), text.size());
                w += text.size();
                // A quote in a value is doubled: the line keeps its 20 pairs for any reader.
                if (HoldsQuote(value)) {
                    w = PutQuotesDoubled(w, value);
                } else {
                    CopyShort(w, value.data(), value.size());
                    w += value.size();
                }
                *w++ = '"';
                next = p + 1;
            });
            const std::string& rest = tail[static_cast<std::size_t>(next)];
            std::memcpy(w, rest.data(), rest.size());
            used = static_cast<std::size_t>(w + rest.size() - buf.data());
        }
    }
    flush();
    if (!ok) failed = true;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
    }
    wake.notify_all();
}

AccountDumpWriter::AccountDumpWriter() : m_shared(std::make_unique<Shared>()) {}

AccountDumpWriter::~AccountDumpWriter() {
    if (m_shared->file != nullptr) finish(AccountStore{}, false);
}

void AccountDumpWriter::start(const AttrPositionMap& positions, const std::string& path) {
    Shared& sh = *m_shared;
    if (sh.file != nullptr) {
        sh.failed = true;
        return;
    }
    m_handed = 0;
    sh.failed = sh.closing = sh.dropping = sh.ended = false;
    sh.queue.clear();
    sh.path = path;
    sh.temp = sh.path + ".tmp";
    std::size_t prefixBytes = 0;
    for (int p = 1; p <= kDumpPositions; ++p) {
        std::string& text = sh.prefix[static_cast<std::size_t>(p)];
        text = ",";
        text += positions.AttrName[static_cast<std::size_t>(p)].view();
        text += ",\"";
        prefixBytes += text.size();
    }
    for (int p = kDumpPositions + 1; p >= 1; --p) {
        const auto k = static_cast<std::size_t>(p);
        sh.tail[k] =
            p > kDumpPositions ? std::string("\r\n") : sh.prefix[k] + "\"" + sh.tail[k + 1];
    }
    // Every value whole, each quote in it doubled.
    sh.lineMax = 12 + prefixBytes + kDumpPositions * (2 * kMaxValueBytes + 1) + 2;

    // The dump holds every loaded account: readable by the owner only.
    const int fd = OpenForWriting(sh.temp, kPrivateFileMode);
    sh.file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (fd >= 0 && sh.file == nullptr) ::close(fd);
    if (sh.file == nullptr) {
        sh.failed = true;
        return;
    }
    sh.thread = std::thread([&sh] { sh.run(); });
}

void AccountDumpWriter::handOver(const AccountStore& store, bool all) {
    Shared& sh = *m_shared;
    if (!sh.thread.joinable()) {
        m_handed = store.size();
        return;
    }
    constexpr std::size_t kPage = AccountStore::kIndexPageSize;
    const std::size_t end = all ? store.size() : store.size() / kPage * kPage;
    if (end <= m_handed) return;
    {
        std::lock_guard<std::mutex> lock(sh.mutex);
        while (m_handed < end) {
            const std::size_t page = m_handed / kPage;
            const std::size_t from = m_handed % kPage;
            const std::size_t to = std::min(end, (page + 1) * kPage);
            sh.queue.push_back({store.indexPage(page) + from, to - m_handed});
            m_handed = to;
        }
    }
    sh.wake.notify_one();
}

DumpResult AccountDumpWriter::finish(const AccountStore& store, bool keep,
                                     const WhileWaiting& whileWaiting) {
    Shared& sh = *m_shared;
    if (keep && sh.path.empty()) return kDumpNotWritten;  // never started
    if (keep) handOver(store, true);
    if (sh.thread.joinable()) {
        {
            std::unique_lock<std::mutex> lock(sh.mutex);
            sh.closing = true;
            sh.dropping = !keep;
            sh.wake.notify_all();
            // Only the join once the thread has ended, which takes no time.
            WaitPumping(
                sh.wake, lock, [&sh] { return sh.ended; }, whileWaiting);
        }
        sh.thread.join();
    }
    if (sh.file != nullptr) {
        // Renaming a large file just written over the previous dump may wait for the disk
        // (the file system writes the new one out first).
        RunPumping(
            [&sh, keep] {
                if (std::fclose(sh.file) != 0) sh.failed = true;
                sh.file = nullptr;
                std::error_code ec;
                if (keep && !sh.failed) {
                    std::filesystem::rename(sh.temp, sh.path, ec);
                    if (ec) sh.failed = true;
                }
                if (!keep || sh.failed) std::filesystem::remove(sh.temp, ec);
            },
            whileWaiting);
    }
    return keep && sh.failed ? kDumpNotWritten : kDumpWritten;
}

}  // namespace qav
