// The one place that puts a failure into the user's words. A failure reaches the program in one
// of a few forms: an engine's error (QSqlError, or a statement's with its code), the answer of a
// server object (TServerStatus), an exception of the data side (EDatabaseError and its kin, the
// framework's EVclError kin), an operating-system error number, or the text an engine's own
// client library gave. Every place in framework/data and register/ that turns one of them into
// text goes through FailureMessage, so that one kind of failure reads the same everywhere (the
// find's part on Qt Core alone, register_find, words its few causes the same way without it).
//
// The forms, as the user reads them:
// - an engine's error: what the database said, else what the driver said (trimmed); a statement's
//   error adds the engine's code in brackets ("… [2067]");
// - a server object's answer or a data-side exception: its Traditional Chinese message, with the
//   engine's text after ": " when an engine refused;
// - an operating-system error: its cause in Traditional Chinese ("磁碟已滿", "沒有權限", …);
// - any other exception: its own message.
#pragma once

#include <QSqlError>
#include <QString>
#include <QStringView>

#include <exception>

class QSqlQuery;
struct TServerStatus;

class TFailureCause {
public:
    TFailureCause(const QSqlError& error);  // NOLINT: every engine error is a cause
    // A statement's error, told with the engine's code.
    TFailureCause(const QSqlQuery& query);       // NOLINT
    TFailureCause(const TServerStatus& status);  // NOLINT
    TFailureCause(const std::exception& error);  // NOLINT
    // A statement's error read apart from its query (an engine's own API), told the same way.
    static TFailureCause statement(const QSqlError& error);
    // A failed system call's errno.
    static TFailureCause osError(int errorNumber);
    // What an engine's client library said in its own words (libpq, libcurl), with the
    // engine's code told as a statement's when there is one.
    static TFailureCause engineText(const QString& text, const QString& code = {});

    // The cause's own words, before any context.
    const QString& text() const { return text_; }

private:
    TFailureCause() = default;
    QString text_;
};

// The user's message of a failure. Without a context, the cause's own words; with one (a message
// holding %1, such as "資料庫作業失敗: %1"), the context with the cause's words in its place;
// with a context of two places ("主機 %1 無法連線: %2"), `first` in the first and the cause's
// words in the second, in one pass (a "%1" inside `first` stays as it is).
QString FailureMessage(const TFailureCause& cause, QStringView context = {});
QString FailureMessage(const TFailureCause& cause, QStringView context, const QString& first);
