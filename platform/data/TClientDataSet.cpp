#include "platform/data/TClientDataSet.h"

#include "platform/data/AppServer.h"
#include "platform/data/DataMessages.h"
#include "platform/data/TProvider.h"
#include "platform/data/TProviderCursor.h"

#include <QDataStream>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QSqlQuery>
#include <QStringEncoder>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#include <sqlite3.h>

namespace {

// A row's values packed into one byte string: a tag per value, then its bytes (text as UTF-8).
// 100,000 fetched rows then cost little more than their values.
enum Tag : char {
    tNull,
    tFalse,
    tTrue,
    tInt,
    tLong,
    tDouble,
    tText,
    tDate,
    tTime,
    tDateTime,
    tBytes,
    tOther,
    // A value followed by the engine's own text of it, where the value is less exact than the
    // text (a NUMERIC beyond a double, a time to the microsecond): the text finds the row again.
    tExact,
    // A long text or byte string held by reference beside the packed bytes (its index there):
    // a file's bytes posted, applied and kept again are shared, never copied.
    tShared
};

// Values from this size up are held by reference.
constexpr qsizetype kSharedBytes = 1024;

// A row's packed values, and the long ones it holds by reference (implicitly shared with the
// values given). A new row posted here is kept as its values instead (`values`, shared with
// the record that posted it), when each of them is what unpacking it would give: the record
// shown after the post, the apply's change and the row kept after the apply then share one
// vector, and nothing is packed and unpacked on the way (a long list posted row by row).
struct Packed {
    QByteArray bytes;
    QList<QVariant> shared;
    QVector<QVariant> values;
    bool unpacked = false;
    Packed() = default;
    Packed(QByteArray b) : bytes(std::move(b)) {}  // NOLINT: a row packed without shared values
    bool isNull() const { return !unpacked && bytes.isNull(); }
};

// Whether the value goes by reference: a long text or byte string, when the row can hold one.
bool byReference(const QVariant& v, const QList<QVariant>* shared) {
    if (!shared) return false;
    if (v.typeId() == QMetaType::QByteArray)
        return static_cast<const QByteArray*>(v.constData())->size() >= kSharedBytes;
    if (v.typeId() == QMetaType::QString)
        return static_cast<const QString*>(v.constData())->size() * 2 >= kSharedBytes;
    return false;
}

// Writes the value's own bytes in the machine's byte order, which is enough because the packed
// rows are read back by the same process.
template <typename T>
void put(QByteArray& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Counterpart of put. Values follow one another without padding, so memcpy is used in place of a
// cast pointer, which could be misaligned. The pointer moves on to the next value.
template <typename T>
T take(const char*& p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

// Stores a length seven bits at a time, lowest first, with the high bit set while more bytes
// follow. Lengths below 128 take one byte; 300 becomes 0xAC 0x02.
void putSize(QByteArray& out, quint32 n) {
    while (n >= 0x80) {
        // The cast keeps the low eight bits, so the higher bits of n drop out here and are written
        // by later rounds.
        out.append(static_cast<char>(n | 0x80));
        n >>= 7;
    }
    out.append(static_cast<char>(n));
}

// Reverses putSize: 0xAC 0x02 gives 0x2C plus 2 << 7, which is 44 + 256 = 300. The pointer ends on
// the first byte after the length.
quint32 takeSize(const char*& p) {
    quint32 n = 0;
    int shift = 0;
    for (;;) {
        const auto b = static_cast<quint8>(*p++);
        n |= quint32(b & 0x7f) << shift;
        if (!(b & 0x80)) return n;
        shift += 7;
    }
}

// Appends the text as UTF-8 after its length, converted in place (no temporary per value).
void putText(QByteArray& out, QStringView text) {
    // One encoder per thread saves setting it up for each value. Being stateless, it carries
    // nothing over from one text to the next.
    static thread_local QStringEncoder utf8(QStringConverter::Utf8,
                                            QStringConverter::Flag::Stateless);
    const qsizetype start = out.size();
    constexpr int kPrefix = 5;  // the longest length prefix
    // The UTF-8 length is known only after converting, so room is made for the worst case and the
    // text is written behind the widest possible prefix.
    out.resize(start + kPrefix + utf8.requiredSpace(text.size()));
    char* const begin = out.data() + start + kPrefix;
    const auto bytes = static_cast<quint32>(utf8.appendToBuffer(begin, text) - begin);
    char prefix[kPrefix];
    int prefixSize = 0;
    // Same format as putSize, built aside because its size decides how far the text has to move.
    for (quint32 m = bytes;; m >>= 7) {
        prefix[prefixSize++] = static_cast<char>(m >= 0x80 ? (m & 0x7F) | 0x80 : m);
        if (m < 0x80) break;
    }
    char* at = out.data() + start;
    std::memcpy(at, prefix, prefixSize);
    // Closes the gap between the real prefix and the text. For "abc" the prefix is one byte, so
    // the text moves down four. The ranges can overlap, hence memmove.
    if (prefixSize < kPrefix) std::memmove(at + prefixSize, begin, bytes);
    // Cuts off the unused worst-case room, so that the next value starts right after the text.
    out.resize(start + prefixSize + bytes);
}

// The value held by a variant of exactly that type, without a conversion.
template <typename T>
const T& held(const QVariant& v) {
    // The caller must have checked typeId() first: the cast reads the variant's storage as T
    // whatever it really holds.
    return *static_cast<const T*>(v.constData());
}

void encodeValue(QByteArray& out, const QVariant& v, QList<QVariant>* shared = nullptr) {
    if (v.isNull()) {
        out.append(tNull);
        return;
    }
    if (byReference(v, shared)) {
        out.append(tShared);
        putSize(out, static_cast<quint32>(shared->size()));
        shared->append(v);
        return;
    }
    switch (v.typeId()) {
        case QMetaType::Bool:
            out.append(v.toBool() ? tTrue : tFalse);
            return;
        case QMetaType::Int:
            out.append(tInt);
            put<qint32>(out, held<int>(v));
            return;
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            out.append(tInt);
            put<qint32>(out, v.toInt());
            return;
        case QMetaType::LongLong:
            out.append(tLong);
            put<qint64>(out, held<qlonglong>(v));
            return;
        case QMetaType::UInt:
        case QMetaType::Long:
            out.append(tLong);
            put<qint64>(out, v.toLongLong());
            return;
        case QMetaType::Double:
            out.append(tDouble);
            put<double>(out, held<double>(v));
            return;
        case QMetaType::Float:
            out.append(tDouble);
            put<double>(out, v.toDouble());
            return;
        case QMetaType::QString:
            out.append(tText);
            putText(out, held<QString>(v));
            return;
        case QMetaType::QDate:
            out.append(tDate);
            put<qint64>(out, held<QDate>(v).toJulianDay());
            return;
        case QMetaType::QTime:
            out.append(tTime);
            put<qint32>(out, v.toTime().msecsSinceStartOfDay());
            return;
        case QMetaType::QDateTime:
            out.append(tDateTime);
            put<qint64>(out, v.toDateTime().toMSecsSinceEpoch());
            return;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            out.append(tBytes);
            putSize(out, static_cast<quint32>(b.size()));
            out.append(b);
            return;
        }
        default: {
            QByteArray b;
            QDataStream s(&b, QIODevice::WriteOnly);
            s << v;
            out.append(tOther);
            putSize(out, static_cast<quint32>(b.size()));
            out.append(b);
            return;
        }
    }
}

QVariant decodeValue(const char*& p, const QList<QVariant>* shared = nullptr) {
    switch (static_cast<Tag>(*p++)) {
        case tNull:
            return {};
        case tFalse:
            return false;
        case tTrue:
            return true;
        case tInt:
            return take<qint32>(p);
        case tLong:
            return static_cast<qlonglong>(take<qint64>(p));
        case tDouble:
            return take<double>(p);
        case tText: {
            const quint32 n = takeSize(p);
            const QString s = QString::fromUtf8(p, n);
            p += n;
            return s;
        }
        case tDate:
            return QDate::fromJulianDay(take<qint64>(p));
        case tTime:
            return QTime::fromMSecsSinceStartOfDay(take<qint32>(p));
        case tDateTime:
            return QDateTime::fromMSecsSinceEpoch(take<qint64>(p));
        case tBytes: {
            const quint32 n = takeSize(p);
            const QByteArray b(p, n);
            p += n;
            return b;
        }
        case tOther: {
            const quint32 n = takeSize(p);
            QByteArray b(p, n);
            p += n;
            QDataStream s(&b, QIODevice::ReadOnly);
            QVariant v;
            s >> v;
            return v;
        }
        case tExact: {
            QVariant v = decodeValue(p, shared);
            p += takeSize(p);
            return v;
        }
        case tShared: {
            const quint32 i = takeSize(p);
            return shared && i < quint32(shared->size()) ? shared->at(i) : QVariant();
        }
    }
    return {};
}

// The value packed with the engine's text of it.
void encodeExact(QByteArray& out, const QVariant& value, QByteArrayView text) {
    out.append(tExact);
    encodeValue(out, value);
    putSize(out, static_cast<quint32>(text.size()));
    out.append(text.data(), text.size());
}

void putBytes(QByteArray& out, Tag tag, QByteArrayView bytes) {
    out.append(tag);
    putSize(out, static_cast<quint32>(bytes.size()));
    out.append(bytes.data(), bytes.size());
}

// A value given as the engine's text (PostgreSQL's output format), packed by the field's type.
// Text that is no value of the type (infinity dates, NaN in an integer column) is kept as text.
void encodeText(QByteArray& out, TFieldType type, QByteArrayView v) {
    if (!v.data()) {
        out.append(tNull);
        return;
    }
    const char* b = v.data();
    const char* e = b + v.size();
    switch (type) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc: {
            qint32 n = 0;
            if (std::from_chars(b, e, n).ptr == e) {
                out.append(tInt);
                put<qint32>(out, n);
                return;
            }
            break;
        }
        case ftLargeint: {
            qint64 n = 0;
            if (std::from_chars(b, e, n).ptr == e) {
                out.append(tLong);
                put<qint64>(out, n);
                return;
            }
            break;
        }
        case ftFloat:
        case ftCurrency:
        case ftBCD: {
            double d = 0;
            if (std::from_chars(b, e, d).ptr == e) {
                // A double that gives the engine's text back needs no text of its own.
                char shortest[32];
                const auto end = std::to_chars(shortest, shortest + sizeof shortest, d);
                if (QByteArrayView(shortest, end.ptr - shortest) != v) {
                    encodeExact(out, d, v);
                    return;
                }
                out.append(tDouble);
                put<double>(out, d);
                return;
            }
            bool ok = false;
            d = QByteArray(b, v.size()).toDouble(&ok);  // NaN, Infinity
            if (ok) {
                out.append(tDouble);
                put<double>(out, d);
                return;
            }
            break;
        }
        case ftBoolean:
            out.append(v.size() == 1 && *b == 't' ? tTrue : tFalse);
            return;
        case ftDate: {
            int y = 0, m = 0, d = 0;
            if (v.size() == 10 && b[4] == '-' && b[7] == '-' &&
                std::from_chars(b, b + 4, y).ptr == b + 4 &&
                std::from_chars(b + 5, b + 7, m).ptr == b + 7 &&
                std::from_chars(b + 8, e, d).ptr == e) {
                const QDate date(y, m, d);
                if (date.isValid()) {
                    out.append(tDate);
                    put<qint64>(out, date.toJulianDay());
                    return;
                }
            }
            break;
        }
        case ftTime: {
            const QTime t = QTime::fromString(
                QString::fromLatin1(v.first(std::min<qsizetype>(12, v.size()))), Qt::ISODateWithMs);
            if (t.isValid()) {
                encodeExact(out, t, v);
                return;
            }
            break;
        }
        case ftDateTime: {
            QString text = QString::fromLatin1(v);
            if (text.size() > 10) text[10] = u'T';
            // "+08" as PostgreSQL writes an offset; ISO wants "+08:00".
            const qsizetype sign = std::max(text.lastIndexOf(u'+'), text.lastIndexOf(u'-'));
            if (sign > 10 && text.size() - sign == 3) text += QStringLiteral(":00");
            const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
            if (dt.isValid()) {
                encodeExact(out, dt, v);
                return;
            }
            break;
        }
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
            putBytes(out, tBytes, v);
            return;
        default:
            break;
    }
    putBytes(out, tText, v);
}

Packed encodeRow(const QVector<QVariant>& values, const QVector<QVariant>& exact = {});
Packed encodeRow(const QVector<QVariant>& values, const QVector<QVariant>& exact) {
    Packed out;
    out.bytes.reserve(values.size() * 9);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        if (i < exact.size() && exact[i].isValid() && !v.isNull())
            encodeExact(out.bytes, v, exact[i].toString().toUtf8());
        else
            encodeValue(out.bytes, v, &out.shared);
    }
    return out;
}

// The values as a packed row gives them back, when each of them comes back as it is (its kind
// and value): false for a kind packed in another form (a short integer, a time, a text with a
// lone surrogate, ...). A null text or byte string comes back empty, a typed null as none.
bool asUnpacked(const QVector<QVariant>& values, QVector<QVariant>& out) {
    out = values;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QVariant& v = values[i];
        if (!v.isValid()) continue;
        if (v.isNull()) {
            out[i] = QVariant();
            continue;
        }
        switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Double:
                break;
            case QMetaType::QString: {
                const QString& t = held<QString>(v);
                if (t.isNull())
                    out[i] = QString::fromUtf8("", 0);
                else if (!QStringView(t).isValidUtf16())
                    return false;
                break;
            }
            case QMetaType::QByteArray:
                if (held<QByteArray>(v).isNull()) out[i] = QByteArray("", 0);
                break;
            default:
                return false;
        }
    }
    return true;
}

// A new row as kept: its values where they come back as they are, else packed.
Packed keepNew(const QVector<QVariant>& values);

Packed encodeRow(const QVector<QVariant>& values, const QVector<QVariant>& exact);

// Whether two rows hold the same values, as packed.
bool sameRow(const Packed& a, const Packed& b) {
    if (a.unpacked || b.unpacked) {
        const Packed pa = a.unpacked ? encodeRow(a.values, {}) : a;
        const Packed pb = b.unpacked ? encodeRow(b.values, {}) : b;
        return sameRow(pa, pb);
    }
    return a.bytes == b.bytes && a.shared == b.shared;
}

void decodeRow(const Packed& row, int columns, QVector<QVariant>& values) {
    if (row.unpacked) {
        values = row.values;  // shared, not copied
        if (values.size() != columns) values.resize(columns);
        return;
    }
    values.resize(columns);
    const char* p = row.bytes.constData();
    const char* end = p + row.bytes.size();
    for (int i = 0; i < columns; ++i)
        values[i] = p < end ? decodeValue(p, &row.shared) : QVariant();
}

// The engine's texts kept beside the values (an invalid entry where a value has none).
Packed keepNew(const QVector<QVariant>& values) {
    Packed out;
    if (asUnpacked(values, out.values)) {
        out.unpacked = true;
        return out;
    }
    return encodeRow(values);
}

void decodeExact(const Packed& row, int columns, QVector<QVariant>& texts) {
    texts.fill(QVariant(), columns);
    if (row.unpacked) return;
    const char* p = row.bytes.constData();
    const char* end = p + row.bytes.size();
    for (int i = 0; i < columns && p < end; ++i) {
        if (*p != tExact) {
            decodeValue(p, &row.shared);
            continue;
        }
        ++p;
        decodeValue(p, &row.shared);
        const quint32 n = takeSize(p);
        texts[i] = QString::fromUtf8(p, n);
        p += n;
    }
}

}  // namespace

// The rows of a client data set with their change log. A row's original values are its current
// ones until it is edited (the packed bytes are shared, not copied); deleted rows leave the
// visible rows and wait in the log.
class TRowStore {
public:
    struct Row {
        Packed current;
        Packed original;  // only for usModified and usDeleted rows that were edited
        quint32 seq = 0;      // fetch order, to put a deleted row back where it was
        TUpdateStatus status = usUnmodified;
        const Packed& originalValues() const {
            return status == usModified || (status == usDeleted && !original.isNull()) ? original
                                                                                       : current;
        }
    };
    // Visible rows in display order; a row's index is its record number minus one. New rows are
    // inserted where the user stands, so `seq` need not rise along the vector.
    std::vector<Row> rows;
    // Fetched rows deleted by the user but not yet on the server. Rows inserted locally and then
    // deleted do not get here.
    std::vector<Row> deleted;
    quint32 nextSeq = 0;
    // The number of changes in the log, -1 when to be counted again (a change of the log
    // sets it so): asked before every action, it is not counted over every held row each time.
    mutable int changes = 0;
    // The rows the last apply took out of the log, as they were before it.
    struct Applied {
        Row before;
        bool deleted;
    };
    // Snapshots for UndoLastApply, each with its status and original values. They last until the
    // next apply, a cancel or a merge, or until ForgetLastApply.
    std::vector<Applied> applied;

    // Fetched rows' bytes live in large blocks owned by the store (a row's QByteArray only
    // points there), which spares one allocation per row; edited rows get bytes of their own.
    QByteArray keep(const char* data, qsizetype size) {
        // The first block is small (a detail list of a few rows reopened at every step must
        // not pay for a large one), the next ones double up to the full size; left uncleared.
        constexpr qsizetype kFirst = 4 * 1024, kBlock = 256 * 1024;
        // Block sizes run 4 KB, 8 KB and so on up to 256 KB. A larger row gets a block of exactly
        // its size, and the one after it is 256 KB again. The unused end of the previous block is
        // given up.
        if (blocks.empty() || blockUsed + size > blockSize) {
            blockSize = std::max(blocks.empty() ? kFirst : std::min(kBlock, blockSize * 2), size);
            blocks.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
            blockUsed = 0;
        }
        char* at = blocks.back().get() + blockUsed;
        std::memcpy(at, data, size);
        blockUsed += size;
        // The array does not own these bytes. They stay put when the vector of blocks grows, since
        // only the pointers move, but a copy of the row must not outlive the store.
        return QByteArray::fromRawData(at, size);
    }
    std::vector<std::unique_ptr<char[]>> blocks;
    qsizetype blockSize = 0;
    qsizetype blockUsed = 0;

    // Returns a row to its fetched values. It also marks an inserted row as unmodified, so callers
    // must remove inserted rows instead of passing them here.
    void revert(Row& r) {
        if (r.status == usModified || r.status == usDeleted) {
            if (!r.original.isNull()) r.current = r.original;
            r.original = QByteArray();
        }
        r.status = usUnmodified;
    }
    // Puts deleted rows back among the visible ones in fetch order.
    void restore(std::vector<Row>&& back) {
        for (Row& r : back) {
            revert(r);
            // Inserts before the first row with a later number: with 0, 1 and 3 visible, row 2
            // goes in front of 3. If there is none, it goes to the end.
            const auto at =
                std::find_if(rows.begin(), rows.end(), [&](const Row& x) { return x.seq > r.seq; });
            rows.insert(at, std::move(r));
        }
    }
};

// Marks the count of changes to be made again, when a change of the log begins and ends.
class TLogChange {
public:
    // Resetting at both ends matters because ChangeCount may be called halfway, for instance from
    // a reconcile handler, and would cache a count that is soon wrong. The destructor covers early
    // returns and exceptions too. The store must not be replaced while this object lives.
    explicit TLogChange(const TRowStore& store) : store_(store) { store_.changes = -1; }
    ~TLogChange() { store_.changes = -1; }
    TLogChange(const TLogChange&) = delete;
    TLogChange& operator=(const TLogChange&) = delete;

private:
    const TRowStore& store_;
};

// Receives a provider's packets straight into the store.
class TRowSink : public TPacketSink {
public:
    // Borrows the store, so a sink is made for one open or fetch and must not outlive the store it
    // fills.
    explicit TRowSink(TRowStore& store) : store_(store) {}
    void addRow(const QSqlQuery& query, int columns) override {
        buffer_.resize(0);  // keeps its room for the next row
        for (int i = 0; i < columns; ++i) encodeValue(buffer_, query.value(i));
        keepRow();
    }

    // The same values as addRow of the driver's row: integers as 64 bits, reals as doubles,
    // text as its UTF-8, blobs as bytes, NULL as null.
    bool acceptsLiteRows() const override { return true; }
    // Reads the statement's current row directly, without building variants. SQLite's text and
    // blob pointers hold only until the statement moves on, so the bytes are copied at once.
    void addLiteRow(sqlite3_stmt* stmt, int columns) override {
        buffer_.resize(0);
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    buffer_.append(tLong);
                    put<qint64>(buffer_, sqlite3_column_int64(stmt, i));
                    break;
                case SQLITE_FLOAT:
                    buffer_.append(tDouble);
                    put<double>(buffer_, sqlite3_column_double(stmt, i));
                    break;
                case SQLITE_NULL:
                    buffer_.append(tNull);
                    break;
                case SQLITE_BLOB: {
                    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, i));
                    const int n = sqlite3_column_bytes(stmt, i);
                    buffer_.append(tBytes);
                    putSize(buffer_, static_cast<quint32>(n));
                    buffer_.append(bytes, n);
                    break;
                }
                default: {
                    // The text is asked for before its size, because this call may convert the
                    // value to UTF-8 and the size has to be that of the converted text.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                    const int n = sqlite3_column_bytes(stmt, i);
                    buffer_.append(tText);
                    putSize(buffer_, static_cast<quint32>(n));
                    buffer_.append(text, n);
                    break;
                }
            }
        }
        keepRow();
    }

    bool acceptsText() const override { return true; }
    // `values` must hold at least as many entries as there are field definitions, and in the same
    // order, as each is packed by the type at its index.
    void addTextRow(const TFieldDefs& defs, const QByteArrayView* values) override {
        buffer_.resize(0);
        const int columns = defs.Count();
        for (int i = 0; i < columns; ++i) encodeText(buffer_, defs[i].DataType, values[i]);
        keepRow();
    }

private:
    // The row packed into the buffer, kept as the next one of the packet.
    void keepRow() {
        // The store copies the bytes, which frees the buffer for the next row. Fetched and locally
        // inserted rows draw on the same counter, so a number is not used twice within a store.
        TRowStore::Row r;
        r.current = store_.keep(buffer_.constData(), buffer_.size());
        r.seq = store_.nextSeq++;
        store_.rows.push_back(std::move(r));
    }

    TRowStore& store_;
    QByteArray buffer_;
};

TClientDataSet::TClientDataSet(QObject* owner)
    : TDataSet(owner), rows_(std::make_unique<TRowStore>()) {}

TClientDataSet::~TClientDataSet() {
    // InternalClose cannot run from the base class once this part is gone.
    cursor_.reset();
}

// Asked again at each provider lookup and before further packets, so a changed answer takes effect
// without reopening the data set.
IAppServer* TClientDataSet::ResolveAppServer() {
    return appServer_;
}

// Either returns a provider or throws, so callers need no null check.
TProvider* TClientDataSet::findProvider() {
    appServer_ = ResolveAppServer();
    if (!appServer_) throw EDatabaseError(datamsg::notConnected());
    TProvider* p = appServer_->provider(providerName_);
    if (!p) throw EDatabaseError(datamsg::providerMissing(providerName_));
    return p;
}

void TClientDataSet::CreateDataSet() {
    Close();
    // Must be set before Open, because InternalOpen reads it to stop before looking for a
    // provider.
    createdInMemory_ = true;
    Open();
}

// Starts from an empty store and lets the provider fill it with the first packet while opening. A
// data set created in memory ends up with no cursor, which the other methods read as "everything
// fetched".
void TClientDataSet::InternalOpen() {
    rows_ = std::make_unique<TRowStore>();
    cursor_.reset();
    if (createdInMemory_) return;
    TProvider* provider = findProvider();
    TRowSink sink(*rows_);
    TServerStatus status;
    cursor_ = provider->Open(params_, packetRecords_, sink, status);
    if (!cursor_) {
        // Rows may have arrived before the failure, so the store is replaced rather than left half
        // filled.
        rows_ = std::make_unique<TRowStore>();
        throw EDatabaseError(status.message, status.nativeCode, status.nativeText);
    }
    // The definitions must match the packed rows, since their count tells decodeRow how many
    // values to read.
    FieldDefs() = cursor_->fieldDefs();
}

void TClientDataSet::InternalClose() {
    lastConflicts_.clear();
    cursor_.reset();
    rows_ = std::make_unique<TRowStore>();
}

int TClientDataSet::InternalRecordCount() const {
    return static_cast<int>(rows_->rows.size());
}

// No cursor means there is nothing more to fetch, as with a data set in memory or a closed one.
bool TClientDataSet::AllFetched() const {
    return !cursor_ || cursor_->atEnd();
}

// Needs a cursor; callers make sure of it by testing AllFetched first. If no server is resolved,
// the cursor stays on its present connection.
void TClientDataSet::followServer() {
    // After a reconnect the next packets come through the new connection.
    if (IAppServer* server = ResolveAppServer()) {
        appServer_ = server;
        const QSqlDatabase db = server->database();
        if (db.connectionName() != cursor_->database().connectionName()) cursor_->moveTo(db);
    }
}

// Returns how many rows arrived, 0 at the end. A packet size of zero or less is passed as -1, as
// InternalFetchAll does.
int TClientDataSet::GetNextPacket() {
    if (AllFetched()) return 0;
    followServer();
    const int before = InternalRecordCount();
    TRowSink sink(*rows_);
    const TServerStatus st = cursor_->fetch(packetRecords_ > 0 ? packetRecords_ : -1, sink);
    if (!st) throw EDatabaseError(st.message, st.nativeCode, st.nativeText);
    return InternalRecordCount() - before;
}

bool TClientDataSet::InternalFetchMore() {
    if (!fetchOnDemand_ || AllFetched()) return false;
    return GetNextPacket() > 0;
}

void TClientDataSet::InternalFetchAll() {
    // Without fetching on demand, only GetNextPacket brings rows.
    if (fetchOnDemand_ && !AllFetched()) followServer();
    // Repeated until the cursor reports its end, as one fetch is not assumed to bring everything.
    while (fetchOnDemand_ && !AllFetched()) {
        TRowSink sink(*rows_);
        const TServerStatus st = cursor_->fetch(-1, sink);
        if (!st) throw EDatabaseError(st.message, st.nativeCode, st.nativeText);
    }
}

void TClientDataSet::InternalLoadRow(int row, QVector<QVariant>& values) const {
    decodeRow(rows_->rows[row].current, FieldDefs().Count(), values);
}

// Decodes the whole row for one field, as packed values cannot be addressed singly. A field number
// out of range gives an invalid variant.
QVariant TClientDataSet::InternalOldValue(int row, int fieldNo) const {
    QVector<QVariant> values;
    decodeRow(rows_->rows[row].originalValues(), FieldDefs().Count(), values);
    return values.value(fieldNo);
}

void TClientDataSet::InternalPost(int row, bool inserting, const QVector<QVariant>& values) {
    const TLogChange touched(*rows_);
    if (inserting) {
        TRowStore::Row r;
        r.current = keepNew(values);
        r.seq = rows_->nextSeq++;
        r.status = usInserted;
        rows_->rows.insert(rows_->rows.begin() + row, std::move(r));
        return;
    }
    Packed packed = encodeRow(values);
    TRowStore::Row& r = rows_->rows[row];
    if (r.status == usUnmodified) {
        r.original = r.current;
        r.status = usModified;
    }
    // The values left as they were keep the engine's text beside them, so that the row stays
    // found exactly after this change is applied.
    if (r.current.bytes.contains(tExact)) {
        QVector<QVariant> texts, before;
        decodeExact(r.current, static_cast<int>(values.size()), texts);
        decodeRow(r.current, static_cast<int>(values.size()), before);
        for (int i = 0; i < values.size(); ++i)
            if (texts[i].isValid() &&
                (values[i].isNull() != before[i].isNull() || values[i] != before[i]))
                texts[i] = QVariant();
        packed = encodeRow(values, texts);
    }
    r.current = std::move(packed);
    if (r.status == usModified && sameRow(r.current, r.original)) {
        // Edited back to what was fetched: nothing to send.
        r.original = QByteArray();
        r.status = usUnmodified;
    }
}

void TClientDataSet::InternalDelete(int row) {
    const TLogChange touched(*rows_);
    TRowStore::Row r = std::move(rows_->rows[row]);
    rows_->rows.erase(rows_->rows.begin() + row);
    if (r.status == usInserted) return;  // never sent: nothing to delete on the server
    // `original` is left as it is, so a row edited before its deletion still yields its fetched
    // values to the provider or to a cancel.
    r.status = usDeleted;
    rows_->deleted.push_back(std::move(r));
}

bool TClientDataSet::InternalCanModify() const {
    return true;
}

// Counts rows, not edits: a row changed three times counts once. The result is cached until a
// TLogChange resets it.
int TClientDataSet::ChangeCount() const {
    if (!Active()) return 0;
    if (rows_->changes >= 0) return rows_->changes;
    int n = static_cast<int>(rows_->deleted.size());
    for (const TRowStore::Row& r : rows_->rows)
        if (r.status != usUnmodified) ++n;
    rows_->changes = n;
    return n;
}

TUpdateStatus TClientDataSet::UpdateStatus() const {
    // A row being inserted is not in the store before it is posted, so the state has to answer for
    // it.
    if (State() == dsInsert) return usInserted;
    const int row = currentRow();
    if (!Active() || row < 0 || row >= InternalRecordCount()) return usUnmodified;
    return rows_->rows[row].status;
}

void TClientDataSet::CancelUpdates() {
    lastConflicts_.clear();
    if (!Active()) return;
    const TLogChange touched(*rows_);
    Cancel();
    rows_->applied.clear();
    auto& rows = rows_->rows;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const TRowStore::Row& r) { return r.status == usInserted; }),
               rows.end());
    for (TRowStore::Row& r : rows) rows_->revert(r);
    std::vector<TRowStore::Row> back = std::move(rows_->deleted);
    rows_->deleted.clear();
    std::sort(back.begin(), back.end(),
              [](const TRowStore::Row& a, const TRowStore::Row& b) { return a.seq < b.seq; });
    rows_->restore(std::move(back));
    Resync();
}

void TClientDataSet::UndoLastApply() {
    if (!Active() || rows_->applied.empty()) return;
    const TLogChange touched(*rows_);
    std::vector<TRowStore::Applied> applied = std::move(rows_->applied);
    rows_->applied.clear();
    // The latest first, so that a row applied twice ends as it was before the first.
    std::reverse(applied.begin(), applied.end());
    for (TRowStore::Applied& a : applied) {
        if (a.deleted) {
            rows_->deleted.push_back(std::move(a.before));
            continue;
        }
        // Found by fetch order: a row deleted since stays deleted.
        auto& rows = rows_->rows;
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const TRowStore::Row& r) {
            return r.seq == a.before.seq;
        });
        if (it != rows.end()) *it = std::move(a.before);
    }
    if (State() == dsBrowse) Resync();
}

// To be called once the transaction is committed; UndoLastApply then has nothing to put back.
void TClientDataSet::ForgetLastApply() {
    if (Active()) rows_->applied.clear();
}

// Accepts the current values as the fetched ones without sending anything. Deleted rows are gone
// for good, and neither they nor earlier applies can be undone afterwards. Visible rows keep their
// positions, so no Resync is needed.
void TClientDataSet::MergeChangeLog() {
    if (!Active()) return;
    const TLogChange touched(*rows_);
    rows_->applied.clear();
    for (TRowStore::Row& r : rows_->rows) {
        r.original = QByteArray();
        r.status = usUnmodified;
    }
    rows_->deleted.clear();
}

void TClientDataSet::DiscardRows() {
    if (!Active()) return;
    const TLogChange touched(*rows_);
    Cancel();
    rows_->rows.clear();
    rows_->deleted.clear();
    rows_->applied.clear();
    Resync();
}

void TClientDataSet::RevertRecord() {
    if (!Active()) return;
    const TLogChange touched(*rows_);
    // With an edit in progress only that edit is dropped. A change posted earlier stays in the log
    // until a second call.
    if (State() == dsEdit || State() == dsInsert) {
        Cancel();
        return;
    }
    const int row = currentRow();
    if (row < 0 || row >= InternalRecordCount()) return;
    TRowStore::Row& r = rows_->rows[row];
    if (r.status == usInserted)
        rows_->rows.erase(rows_->rows.begin() + row);
    else
        rows_->revert(r);
    Resync();
}

bool TClientDataSet::HasInserts() const {
    if (!Active()) return false;
    return std::any_of(rows_->rows.begin(), rows_->rows.end(),
                       [](const TRowStore::Row& r) { return r.status == usInserted; });
}

int TClientDataSet::ApplyUpdates(int maxErrors) {
    return applyChanges(maxErrors, false);
}

int TClientDataSet::ApplyInserts(int maxErrors) {
    return applyChanges(maxErrors, true);
}

// One apply of the change log: the changes sent, the kept ones out of the log, one reconcile
// event per refused row, and what the events chose done after the last of them.
class TClientDataSet::Apply {
public:
    Apply(TClientDataSet& set, TProvider& provider, bool insertsOnly)
        : set_(set), provider_(provider), insertsOnly_(insertsOnly),
          columns_(set.FieldDefs().Count()) {
        for (const TFieldDef& d : set.FieldDefs().items()) names_ << d.Name;
    }

    int run(int maxErrors) {
        collect();
        const int refused =
            provider_.ApplyUpdates(names_, changes_, maxErrors, errors_, &generated_);
        keepApplied();
        if (set_.OnReconcileError) reconcile();
        for (Reread& m : reread_) reread(m);
        dropCancelled();
        return refused;
    }

private:
    // Each change's tag: its place in `refs_` (a visible row, or a deleted one).
    struct Ref {
        bool deleted;
        int index;
    };
    // A row as stored now, read once for a refused change.
    struct Stored {
        bool read = false;
        bool found = false;
        TServerStatus status;
        QVector<QVariant> values, exact;
    };
    struct Reread {
        Ref ref;
        TReconcileAction action;
        Stored stored;
    };

    // The set's store, asked each time (an open or a close replaces it).
    TRowStore& store() { return *set_.rows_; }
    TRowStore::Row& row(const Ref& ref) {
        return ref.deleted ? store().deleted[ref.index] : store().rows[ref.index];
    }
    static bool differs(const QVariant& a, const QVariant& b) {
        return a.isNull() != b.isNull() || (!a.isNull() && a != b);
    }

    void add(const TRowStore::Row& r, bool deleted, int index) {
        TProviderChange c;
        c.kind = r.status == usInserted ? ukInsert : r.status == usDeleted ? ukDelete : ukModify;
        c.tag = static_cast<int>(refs_.size());
        decodeRow(r.current, columns_, values_);
        c.current = values_;
        if (c.kind != ukInsert) {
            decodeRow(r.originalValues(), columns_, values_);
            c.original = values_;
            decodeExact(r.originalValues(), columns_, values_);
            c.exact = values_;
        }
        refs_.push_back({deleted, index});
        changes_ << c;
    }

    // The changes to send: the deleted rows first, then the visible ones in their order.
    void collect() {
        if (!insertsOnly_)
            for (int i = 0; i < static_cast<int>(store().deleted.size()); ++i)
                add(store().deleted[i], true, i);
        for (int i = 0; i < set_.InternalRecordCount(); ++i)
            if (store().rows[i].status == usInserted ||
                (!insertsOnly_ && store().rows[i].status != usUnmodified))
                add(store().rows[i], false, i);
        dropDeleted_.assign(store().deleted.size(), false);
    }

    // Every change the server kept leaves the log (kept aside until the next apply, for a
    // transaction that does not commit).
    void keepApplied() {
        QSet<int> refusedTags;
        for (const TProviderError& e : std::as_const(errors_)) refusedTags.insert(e.tag);
        for (int tag = 0; tag < static_cast<int>(refs_.size()); ++tag) {
            if (refusedTags.contains(tag)) continue;
            const Ref& ref = refs_[tag];
            if (ref.deleted) {
                dropDeleted_[ref.index] = true;
                store().applied.push_back({store().deleted[ref.index], true});
                continue;
            }
            TRowStore::Row& r = store().rows[ref.index];
            store().applied.push_back({r, false});
            const auto stored = generated_.constFind(tag);
            if (stored != generated_.constEnd()) r.current = keepNew(*stored);
            r.original = QByteArray();
            r.status = usUnmodified;
        }
    }

    void readStored(const Ref& ref, Stored& out) {
        if (out.read) return;
        decodeRow(row(ref).originalValues(), columns_, out.values);
        out.found = provider_.RefreshRow(names_, out.values, out.status, &out.exact);
        out.read = true;
    }

    // One reconcile event per refused row; cancelled ones are undone after the last event,
    // merged and refreshed ones read again from the server.
    void reconcile() {
        for (const TProviderError& e : std::as_const(errors_)) {
            if (e.errorCode == updcode::NotApplied) continue;
            const Ref& ref = refs_[e.tag];
            if (!ref.deleted) set_.SetRecNo(ref.index + 1);
            // A row another user changed first: its values as stored now become its originals,
            // the user's own changes stay, so that a second apply overwrites knowingly. The
            // handler hears which fields both changed, with both values.
            const bool changedByOther = e.errorCode == updcode::ChangedByOther && e.kind != ukInsert;
            TReconcileAction action = changedByOther ? raMerge : raSkip;
            EReconcileError error(e.errorCode, e.message, e.nativeCode, e.nativeText);
            Stored stored;
            if (changedByOther) {
                readStored(ref, stored);
                const QList<TFieldConflict> conflicts = conflictsOf(ref, stored);
                error.SetConflicts(conflicts, stored.status.ok && !stored.found);
                set_.lastConflicts_ << conflicts;
            }
            set_.OnReconcileError(&set_, error, e.kind, action);
            if (action == raCancel)
                (ref.deleted ? cancelDeleted_ : cancelRows_).push_back(ref.index);
            else if (action == raAbort)
                return;
            else if ((action == raMerge || action == raRefresh) && e.kind != ukInsert)
                reread_.push_back({ref, action, std::move(stored)});
        }
    }

    // The fields this user and the other both changed, each to another value.
    QList<TFieldConflict> conflictsOf(const Ref& ref, const Stored& stored) {
        QVector<QVariant> current, before;
        decodeRow(row(ref).current, columns_, current);
        decodeRow(row(ref).originalValues(), columns_, before);
        QList<TFieldConflict> conflicts;
        for (int i = 0; stored.found && !ref.deleted && i < columns_; ++i) {
            if (!differs(current[i], before[i]) || !differs(stored.values[i], before[i]) ||
                !differs(stored.values[i], current[i]))
                continue;
            const TField* f = set_.FindField(names_[i]);
            conflicts << TFieldConflict{names_[i], f ? f->DisplayName() : names_[i],
                                        stored.values[i], current[i],
                                        TField::TextOf(stored.values[i]),
                                        TField::TextOf(current[i])};
        }
        return conflicts;
    }

    // A merged or refreshed row as stored now: refreshed, it takes the stored values; merged,
    // the stored values become its originals and its own changes stay on them.
    void reread(Reread& m) {
        TRowStore::Row& r = row(m.ref);
        QVector<QVariant> current, before;
        decodeRow(r.current, columns_, current);
        decodeRow(r.originalValues(), columns_, before);
        readStored(m.ref, m.stored);
        const QVector<QVariant>& stored = m.stored.values;
        const QVector<QVariant>& exact = m.stored.exact;
        if (!m.stored.found) {
            // Gone on the server: a refreshed row goes too; a merged one stays as it was.
            if (m.stored.status.ok && m.action == raRefresh) {
                if (m.ref.deleted)
                    dropDeleted_[m.ref.index] = true;
                else
                    r.status = usDeleted;  // marks it for removal below
            }
            return;
        }
        if (m.action == raRefresh) {
            if (m.ref.deleted) {
                r.original = encodeRow(stored, exact);
                cancelDeleted_.push_back(m.ref.index);
            } else {
                r.current = encodeRow(stored, exact);
                r.original = QByteArray();
                r.status = usUnmodified;
            }
            return;
        }
        QVector<QVariant> merged = stored, mergedExact = exact;
        for (int i = 0; i < columns_; ++i)
            if (differs(current[i], before[i]) && r.status != usDeleted) {
                merged[i] = current[i];
                if (i < mergedExact.size()) mergedExact[i] = QVariant();
            }
        r.original = encodeRow(stored, exact);
        r.current = encodeRow(merged, mergedExact);
        if (r.status == usModified && sameRow(r.current, r.original)) {
            r.original = QByteArray();
            r.status = usUnmodified;
        }
    }

    // Cancelled rows undone (a new one removed, a deleted one back in its place), and the rows
    // the log no longer holds dropped.
    void dropCancelled() {
        for (int i : cancelRows_) {
            TRowStore::Row& r = store().rows[i];
            if (r.status == usInserted)
                r.status = usDeleted;  // marks it for removal below
            else
                store().revert(r);
        }
        auto& rows = store().rows;
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [](const TRowStore::Row& r) { return r.status == usDeleted; }),
                   rows.end());
        std::vector<TRowStore::Row> keep, back;
        for (int i : cancelDeleted_) dropDeleted_[i] = true, back.push_back(store().deleted[i]);
        for (size_t i = 0; i < store().deleted.size(); ++i)
            if (!dropDeleted_[i]) keep.push_back(std::move(store().deleted[i]));
        store().deleted = std::move(keep);
        std::sort(back.begin(), back.end(),
                  [](const TRowStore::Row& a, const TRowStore::Row& b) { return a.seq < b.seq; });
        store().restore(std::move(back));
    }

    TClientDataSet& set_;
    TProvider& provider_;
    const bool insertsOnly_;
    const int columns_;
    QStringList names_;
    std::vector<Ref> refs_;
    QList<TProviderChange> changes_;
    QVector<QVariant> values_;  // a row's values while it is read into a change
    QList<TProviderError> errors_;
    QHash<int, QVector<QVariant>> generated_;
    std::vector<bool> dropDeleted_;
    std::vector<int> cancelRows_;
    std::vector<int> cancelDeleted_;
    std::vector<Reread> reread_;
};

int TClientDataSet::applyChanges(int maxErrors, bool insertsOnly) {
    if (!Active()) throw EDatabaseError(datamsg::notBrowsing());
    CheckBrowseMode();
    lastConflicts_.clear();
    if (ChangeCount() == 0 || (insertsOnly && !HasInserts())) return 0;
    const TLogChange touched(*rows_);
    TProvider* provider = findProvider();
    // Outside a transaction what an earlier apply sent is kept for good; inside one, every
    // apply of it goes back if it does not commit.
    IDataBase* transaction = appServer_ ? appServer_->dataBase() : nullptr;
    if (!transaction || !transaction->InTransaction()) rows_->applied.clear();
    Apply apply(*this, *provider, insertsOnly);
    const int refused = apply.run(maxErrors);
    Resync();
    return refused;
}
