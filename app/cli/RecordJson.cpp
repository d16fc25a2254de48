/*
 * Converts an application record to a JSON object and back, between the record's Big5 bytes and
 * UTF-8 text. The name tables at the top drive both directions. Writing runs through JsonWriter,
 * whose one buffer is either returned whole or sent to a device piece by piece. Reading parses the
 * whole text first, refuses unknown top-level keys, and then lets JsonReader store fields and
 * lists in turn. The first failure stops the reading with a message in the caller's error string,
 * and what was stored before it stays in the record.
 */
#include "app/cli/RecordJson.h"

#include "platform/text/Cp950.h"
#include "platform/text/StrToInt.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace rpt::cli {
namespace {

// Pairs a JSON key with the record's field. Keys are written without escaping, so they must be
// plain ASCII with no quote or backslash.
struct FieldName {
    const char* name;
    Field field;
};

// The fields are split into three groups so that the factories can be written between the
// applicant's and the product's; the order of the rows is the order in the output.
constexpr FieldName kKindFields[] = {{"ApplyNo", Field::ApplyNo}, {"CertNo", Field::CertNo}};
constexpr FieldName kApplicantFields[] = {
    {"Company", Field::Company}, {"Address", Field::Address}, {"Name", Field::Name},
    {"Regno", Field::Regno},     {"Officer", Field::Officer}, {"Tel", Field::Tel},
    {"Fax", Field::Fax},         {"Email", Field::Email},
};
constexpr FieldName kProductFields[] = {{"CName", Field::CName},
                                        {"EName", Field::EName},
                                        {"Type", Field::Type},
                                        {"List_Reason", Field::ListReason}};

// The position of a name is the index of the field in the entry: "ValueO" is field 3 of a factory.
// Reordering the names would put values under the wrong keys.
constexpr const char* kFactoryEntry[] = {"Regno", "Name", "Address", "ValueO", "ValueR"};
constexpr const char* kReportEntry[] = {"LabNo", "ReportNo"};
constexpr const char* kCertEntry[] = {"CertKind", "CertNumber", "RegDate"};

struct ListName {
    const char* name;
    ListId list;
    std::span<const char* const> entryFields;  // empty: each entry is one text
};

constexpr ListName kFactoryList{"Factories", ListId::Factories, kFactoryEntry};
// The writer loops over this table, but recordFromJson reads it by index, so a new row needs a
// call there too.
constexpr ListName kProductLists[] = {
    {"SeriesModels", ListId::SeriesModels, {}},
    {"TestReports", ListId::TestReports, kReportEntry},
    {"Certificates", ListId::Certificates, kCertEntry},
    {"ClassificationCodes", ListId::ClassificationCodes, {}},
};

// The keys accepted at the top level: "Kind" and the names in the tables above. A name added to a
// table but not here would make the reader refuse what the writer wrote.
constexpr const char* kTopKeys[] = {
    "Kind",        "ApplyNo",      "CertNo",      "Company",      "Address",
    "Name",        "Regno",        "Officer",     "Tel",          "Fax",
    "Email",       "Factories",    "CName",       "EName",        "Type",
    "List_Reason", "SeriesModels", "TestReports", "Certificates", "ClassificationCodes"};

// --- writing ---

class JsonWriter {
public:
    // With a device, the text goes to it in pieces of about kPiece bytes (see flushIfFull);
    // without one, it is kept whole for take().
    JsonWriter(const std::function<void(const QString&)>& onLossy, qsizetype expected,
               QIODevice* device = nullptr)
        : onLossy_(onLossy), device_(device) {
        // Pieces are flushed only after a list entry, so the buffer can run past kPiece; the extra
        // 64 KB usually takes the overrun without growing. The expected size counts only when
        // there is no device.
        buf_.resize(device ? kPiece + 64 * 1024 : expected);
    }
    static constexpr qsizetype kPiece = 1024 * 1024;

    // Between values: hands what is written to the device once a piece is full.
    void flushIfFull() {
        // Must not be called inside a value: flushing sets used_ back to 0, and text() still holds
        // a start position in the buffer.
        if (device_ && used_ >= kPiece) flush();
    }
    // False when the device took less than it was given.
    bool flush() {
        if (device_ && used_ > 0) {
            // A failure sticks. After one short write the device is not called again and later
            // pieces are dropped, while the buffer is still emptied so that it does not keep
            // growing.
            ok_ = ok_ && device_->write(buf_.constData(), used_) == used_;
            used_ = 0;
        }
        return ok_;
    }

    void key(int indent, const char* name) {
        // The 4 is for the two quotes, the colon and the space. Reserving everything at once also
        // covers the put calls below.
        char* d = room(indent + qsizetype(std::strlen(name)) + 4);
        std::memset(d, ' ', size_t(indent));
        used_ += indent;
        put("\"", 1);
        raw(name);
        put("\": ", 3);
    }
    // A Big5 value as a JSON string; nameOf() names it in a warning, built only for one.
    template <class NameOf>
    void text(QByteArrayView big5, NameOf nameOf) {
        put("\"", 1);
        const qsizetype start = used_;
        bool lossy = false;
        // writeUtf8 is given no buffer size, so the worst case for the input's length is reserved
        // beforehand.
        char* d = room(cp950::kMaxUtf8PerByte * big5.size() + 1);
        // The text is converted straight into the buffer; the returned end pointer gives the new
        // length. Escaping comes afterwards, because it works on UTF-8 and not on Big5, where a
        // second byte can equal a backslash.
        used_ = cp950::writeUtf8(big5, d, &lossy) - buf_.constData();
        escapeFrom(start);
        put("\"", 1);
        // One warning for a value, however many of its bytes could not be converted.
        if (lossy) onLossy_(nameOf());
    }
    void raw(const char* s) { put(s, qsizetype(std::strlen(s))); }
    QByteArray take() {
        // Cuts off the unused room and moves the buffer out; the writer is not to be used after
        // this.
        buf_.truncate(used_);
        return std::move(buf_);
    }

private:
    // Room for n more bytes at the end of what is written.
    char* room(qsizetype n) {
        // Doubling keeps the number of reallocations low: with 4096 bytes of which 4000 are used,
        // a request for 200 grows the buffer to 8192. Growing invalidates pointers returned
        // earlier.
        if (used_ + n > buf_.size()) buf_.resize(std::max(buf_.size() * 2, used_ + n));
        return buf_.data() + used_;
    }
    // The source must not lie in buf_, since room() may move the buffer before the copy.
    void put(const char* p, qsizetype n) {
        std::memcpy(room(n), p, size_t(n));
        used_ += n;
    }
    // The cast matters where char is signed: the bytes of a Chinese character would be negative
    // there, compare below 0x20 and be escaped.
    static bool needsEscape(char c) { return c == '"' || c == '\\' || uchar(c) < 0x20; }

    // Escapes the UTF-8 text from start on; in UTF-8 the bytes below 0x80 are ASCII characters.
    void escapeFrom(qsizetype start) {
        qsizetype i = start;
        const char* p = buf_.constData();
        while (i < used_ && !needsEscape(p[i])) ++i;
        // Nothing to escape, the usual case: the text stays where it was converted, with no copy.
        if (i == used_) return;
        // A copy is needed because the escaped text is longer and is written over the same place.
        // For a"b the scan stops at the quote, the tail is "b and three bytes are written back,
        // the first a backslash.
        const QByteArray tail(p + i, used_ - i);
        used_ = i;
        for (const char c : tail) {
            switch (c) {
                case '"':
                    put("\\\"", 2);
                    break;
                case '\\':
                    put("\\\\", 2);
                    break;
                case '\n':
                    put("\\n", 2);
                    break;
                case '\r':
                    put("\\r", 2);
                    break;
                case '\t':
                    put("\\t", 2);
                    break;
                default:
                    if (uchar(c) < 0x20) {
                        static constexpr char hex[] = "0123456789abcdef";
                        const char u[] = {'\\', 'u', '0', '0', hex[uchar(c) >> 4], hex[c & 15]};
                        put(u, 6);
                    } else {
                        put(&c, 1);
                    }
            }
        }
    }

    QByteArray buf_;  // written up to used_; the rest is room
    qsizetype used_ = 0;
    // A reference, not a copy: the caller's function must live as long as the writer.
    const std::function<void(const QString&)>& onLossy_;
    QIODevice* device_;
    bool ok_ = true;
};

// A comma follows each field, the last one included, so another member has to come after the
// group; in writeRecord a list does.
void writeFields(JsonWriter& w, const ApplicationRecord& record,
                 std::span<const FieldName> fields) {
    for (const FieldName& f : fields) {
        w.key(2, f.name);
        w.text(record.value(f.field), [&] { return QString::fromLatin1(f.name); });
        w.raw(",\n");
    }
}

// Writes one member of the object. The caller says whether it is the last, since JSON allows no
// comma before the closing brace.
void writeList(JsonWriter& w, const ApplicationRecord& record, const ListName& list, bool last) {
    w.key(2, list.name);
    const EntryList& entries = record.entries(list.list);
    if (entries.isEmpty()) {
        w.raw("[]");
    } else {
        w.raw("[\n");
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // Entries are counted from 1 in messages, so the first factory is "Factories[1]". The
            // name is built only when a warning needs it.
            auto at = [&] { return QStringLiteral("%1[%2]").arg(QLatin1String(list.name)).arg(i + 1); };
            if (list.entryFields.size() == 0) {
                w.raw("    ");
                w.text(entries.view(i, 0), at);
            } else {
                w.raw("    {");
                int j = 0;
                for (const char* name : list.entryFields) {
                    if (j) w.raw(", ");
                    w.raw("\"");
                    w.raw(name);
                    w.raw("\": ");
                    // A warning here names the field as well, as in "Factories[1].Address".
                    w.text(entries.view(i, j),
                           [&] { return at() + QLatin1Char('.') + QLatin1String(name); });
                    ++j;
                }
                w.raw("}");
            }
            w.raw(i + 1 < entries.size() ? ",\n" : "\n");
            // The entry is complete and its separator written, so the buffer may be emptied here.
            // A long list therefore never has to be held whole when a device is given.
            w.flushIfFull();
        }
        w.raw("  ]");
    }
    w.raw(last ? "\n" : ",\n");
}

// --- reading ---

class JsonReader {
public:
    JsonReader(ApplicationRecord& record, QString* error) : record_(record), error_(error) {}

    // Checks one JSON value and encodes it to Big5. A missing key and null both give empty text; a
    // number, a boolean, an array or an object is refused. The name serves only the message.
    bool text(const QJsonValue& v, const QString& name, QByteArray* out) {
        if (v.isUndefined() || v.isNull()) {
            out->clear();
            return true;
        }
        if (!v.isString()) return fail(QString::fromUtf16(u"%1: 必須是文字").arg(name));
        const QString s = v.toString();
        // A line break or NUL is refused before encoding, so none reaches the record from JSON.
        for (QChar c : s)
            if (c == u'\r' || c == u'\n' || c == u'\0')
                return fail(QString::fromUtf16(u"%1: 不可含有換行或控制字元").arg(name));
        cp950::Unencodable bad{};
        const std::optional<QByteArray> bytes = cp950::encode(s, &bad);
        // A character without a Big5 code fails the reading and is named in the message, rather
        // than being replaced.
        if (!bytes) return fail(name + QStringLiteral(": ") + cp950::unencodableMessage(bad.ch));
        *out = *bytes;
        return true;
    }

    // A missing key sets its field to empty, overwriting what the record held. This differs from
    // list(), which leaves the record alone when the key is missing.
    bool fields(const QJsonObject& o, std::span<const FieldName> fields) {
        for (const FieldName& f : fields) {
            QByteArray v;
            if (!text(o.value(QLatin1String(f.name)), QLatin1String(f.name), &v)) return false;
            record_.setValue(f.field, v);
        }
        return true;
    }

    bool list(const QJsonObject& o, const ListName& list) {
        const QJsonValue v = o.value(QLatin1String(list.name));
        if (v.isUndefined() || v.isNull()) return true;
        if (!v.isArray())
            return fail(QString::fromUtf16(u"%1: 必須是陣列").arg(QLatin1String(list.name)));
        const QJsonArray items = v.toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString at = QStringLiteral("%1[%2]").arg(QLatin1String(list.name)).arg(i + 1);
            // A list of plain texts has no field names but still needs one field per entry, hence
            // at least 1; a factory gets 5.
            Entry e(qsizetype(std::max<size_t>(1, list.entryFields.size())));
            if (list.entryFields.size() == 0) {
                if (!text(items[i], at, &e[0])) return false;
            } else {
                if (!items[i].isObject())
                    return fail(QString::fromUtf16(u"%1: 必須是物件").arg(at));
                const QJsonObject item = items[i].toObject();
                // Checked before the entry's values are read, so a misspelt key is reported as
                // unknown and its value is not silently taken as empty.
                if (!knownKeys(item, list.entryFields, at)) return false;
                int j = 0;
                for (const char* name : list.entryFields) {
                    if (!text(item.value(QLatin1String(name)),
                              at + QLatin1Char('.') + QLatin1String(name), &e[j]))
                        return false;
                    ++j;
                }
            }
            // List values lose surrounding white space, while the single fields keep theirs.
            // Trimming the bytes cannot split a character, because the second byte of a Big5
            // character is never white space.
            for (QByteArray& value : e) value = value.trimmed();
            record_.AppendEntry(list.list) = e;
        }
        // Announced once after the last entry, not for each one, and also for an empty array.
        record_.notifyListChanged(list.list);
        return true;
    }

    // An unknown key is most likely a misspelt one: refusing it loses nothing silently.
    bool knownKeys(const QJsonObject& o, std::span<const char* const> names, const QString& where) {
        // The first unknown key ends the check. The message gives its path, such as
        // "Factories[2].Foo", or the bare key at the top level.
        for (const QString& k : o.keys()) {
            bool known = false;
            for (const char* n : names) known = known || k == QLatin1String(n);
            if (!known) {
                const QString at = where.isEmpty() ? k : where + QLatin1Char('.') + k;
                return fail(QString::fromUtf16(u"不明的欄位: %1").arg(at));
            }
        }
        return true;
    }

    // Returns false so that a check can store its message and leave in one statement.
    bool fail(const QString& message) {
        *error_ = message;
        return false;
    }

private:
    ApplicationRecord& record_;
    QString* error_;
};

}  // namespace

namespace {

// About the size of the JSON text, so that it is built in one buffer: a Big5 character of two
// bytes takes three in UTF-8, and each entry its names and punctuation.
qsizetype expectedSize(const ApplicationRecord& record) {
    // A base for the single fields and the fixed punctuation. The result is only an estimate: if
    // it is too small, the writer's buffer grows.
    qsizetype n = 4096;
    auto add = [&](const ListName& l) {
        const EntryList& entries = record.entries(l.list);
        qsizetype perEntry = 16;
        // For a test report this gives 16 + (5 + 8) + (8 + 8) = 45 bytes beside the values, from
        // the lengths of "LabNo" and "ReportNo".
        for (const char* name : l.entryFields) perEntry += qsizetype(std::strlen(name)) + 8;
        n += entries.size() * perEntry;
        // Two Big5 bytes become three in UTF-8, hence 3/2; ASCII text needs less. Characters that
        // get escaped are not counted.
        for (qsizetype i = 0; i < entries.size(); ++i)
            for (int j = 0; j < entries.fieldCount(); ++j) n += entries.view(i, j).size() * 3 / 2;
    };
    add(kFactoryList);
    for (const ListName& l : kProductLists) add(l);
    return n;
}

}  // namespace

namespace {

// Fixes the order of the keys, so equal records give equal text. Nothing here looks at write
// errors; with a device they show up in the final flush.
void writeRecord(JsonWriter& w, const ApplicationRecord& record) {
    w.raw("{\n");
    w.key(2, "Kind");
    w.text(record.kind(), [] { return QStringLiteral("Kind"); });
    w.raw(",\n");
    writeFields(w, record, kKindFields);
    writeFields(w, record, kApplicantFields);
    writeList(w, record, kFactoryList, false);
    writeFields(w, record, kProductFields);
    // The address comparison finds the last row, whose list is written without a comma. It has to
    // be the last member of the object.
    for (const ListName& l : kProductLists)
        writeList(w, record, l, &l == &std::end(kProductLists)[-1]);
    w.raw("}\n");
}

}  // namespace

QByteArray recordToJson(const ApplicationRecord& record,
                        const std::function<void(const QString& name)>& onLossy) {
    JsonWriter w(onLossy, expectedSize(record));
    writeRecord(w, record);
    return w.take();
}

bool writeRecordJson(const ApplicationRecord& record,
                     const std::function<void(const QString& name)>& onLossy, QIODevice* out) {
    // The size is 0 because a writer with a device uses its own piece size, so the record is not
    // measured first.
    JsonWriter w(onLossy, 0, out);
    writeRecord(w, record);
    // Sends the rest, which is the whole text for a small record, and reports a short write of
    // this or an earlier piece.
    return w.flush();
}

namespace {

// What the parser found, in the user's language.
const char16_t* parseErrorText(QJsonParseError::ParseError e) {
    switch (e) {
        case QJsonParseError::UnterminatedObject:
            return u"物件沒有結束 (缺少 })";
        case QJsonParseError::MissingNameSeparator:
            return u"欄位名稱後缺少冒號";
        case QJsonParseError::UnterminatedArray:
            return u"陣列沒有結束 (缺少 ])";
        case QJsonParseError::MissingValueSeparator:
            return u"值之間缺少逗號";
        case QJsonParseError::IllegalValue:
            return u"不正確的值";
        case QJsonParseError::TerminationByNumber:
            return u"數字後文字意外結束";
        case QJsonParseError::IllegalNumber:
            return u"不正確的數字";
        case QJsonParseError::IllegalEscapeSequence:
            return u"不正確的跳脫字元";
        case QJsonParseError::IllegalUTF8String:
            return u"不是正確的 UTF-8 文字";
        case QJsonParseError::UnterminatedString:
            return u"文字沒有結束 (缺少 \")";
        case QJsonParseError::MissingObject:
            return u"缺少物件";
        case QJsonParseError::DeepNesting:
            return u"層次太深";
        case QJsonParseError::DocumentTooLarge:
            return u"文件太大";
        case QJsonParseError::GarbageAtEnd:
            return u"結尾有多餘的文字";
        // No text of its own: it leaves the switch for the general message, as would a code not
        // listed above.
        case QJsonParseError::NoError:
            break;
    }
    return u"格式不正確";
}

}  // namespace

QString jsonErrorText(const QByteArray& json, const QJsonParseError& e) {
    // Line and column (in characters, from 1) of the byte offset the parser stopped at.
    const qsizetype at = std::clamp<qsizetype>(e.offset, 0, json.size());
    const QByteArrayView before(json.constData(), at);
    // Without an earlier line break lastIndexOf gives -1, so the line starts at 0.
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = QString::fromUtf8(before.sliced(lineStart)).size() + 1;
    return QString::fromUtf16(u"JSON 格式錯誤: 第 %1 行第 %2 欄：%3")
        .arg(line)
        .arg(column)
        .arg(QString::fromUtf16(parseErrorText(e.error)));
}

// Fills the record and returns the kind as text in kindText without applying it; the caller
// converts it and applies it afterwards. On failure the record may be partly filled and should not
// be used.
bool recordFromJson(const QByteArray& json, ApplicationRecord& record, QByteArray* kindText,
                    QString* error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (doc.isNull()) {
        *error = jsonErrorText(json, parseError);
        return false;
    }
    // A valid document can also be an array, which has no keys to read.
    if (!doc.isObject()) {
        *error = QString::fromUtf16(u"JSON 格式錯誤: 最外層必須是物件");
        return false;
    }
    const QJsonObject o = doc.object();
    JsonReader r(record, error);
    // Comes before anything is stored, so an unknown top-level key leaves the record as it was.
    if (!r.knownKeys(o, kTopKeys, QString())) return false;

    const QJsonValue kind = o.value(QLatin1String("Kind"));
    // The kind may be a number or a text: 3 and "3" both give the text 3. A missing or null kind
    // goes through text() and gives empty text.
    if (kind.isDouble()) {
        const double k = kind.toDouble();
        // Only a whole number within qint64 converts; the cast of any other is undefined.
        constexpr double kLimit = 9223372036854775808.0;  // 2^63
        // The lower limit is included and the upper is not, since the largest qint64 is 2^63 - 1.
        // Writing the range test as a negation also refuses NaN. 3.5 is in range but differs from
        // its truncated value 3, so it is refused.
        if (!(k >= -kLimit && k < kLimit) || k != std::trunc(k)) {
            *error = invalidIntegerMessage(QByteArray::number(k, 'g', 17));
            return false;
        }
        *kindText = QByteArray::number(qint64(k));
    } else if (!r.text(kind, QStringLiteral("Kind"), kindText)) {
        return false;
    }

    // The && chain stops at the first failure, so the message in error is that of the first
    // problem. The order is the one in which writeRecord writes the members.
    return r.fields(o, kKindFields) && r.fields(o, kApplicantFields) && r.list(o, kFactoryList) &&
           r.fields(o, kProductFields) && r.list(o, kProductLists[0]) &&
           r.list(o, kProductLists[1]) && r.list(o, kProductLists[2]) &&
           r.list(o, kProductLists[3]);
}

}  // namespace rpt::cli
