// The record in JSON, the form of rpt1106-cli's dump and build: the kind code, the fields and
// the lists under the names the agency's side knows, in a fixed order.
#pragma once

#include "app/core/ApplicationRecord.h"

#include <QByteArray>
#include <QIODevice>
#include <QJsonParseError>
#include <QString>

#include <functional>

namespace rpt::cli {

// The record as JSON (UTF-8), Kind as record.kind(). Values that are not valid Big5 show
// their bad bytes as U+FFFD; onLossy is called with the name of each such value
// ("Company", "Factories[2].Name").
QByteArray recordToJson(const ApplicationRecord& record,
                        const std::function<void(const QString& name)>& onLossy);
// The same text written to out in pieces, so that a large record is never held as text whole.
// False when out took less than it was given.
bool writeRecordJson(const ApplicationRecord& record,
                     const std::function<void(const QString& name)>& onLossy, QIODevice* out);

// Fills a record from JSON in that form: fields as given, list values trimmed as they enter
// their list. *kindText gets the Kind value (a number is taken as its decimal text). Returns
// false with *error on JSON that is not in the form, on a text code page 950 cannot hold or
// one holding a line break; the record may then be partly filled.
bool recordFromJson(const QByteArray& json, ApplicationRecord& record, QByteArray* kindText,
                    QString* error);

// "JSON 格式錯誤: 第 L 行第 C 欄：…" for where the parser stopped in json.
QString jsonErrorText(const QByteArray& json, const QJsonParseError& error);

}  // namespace rpt::cli
