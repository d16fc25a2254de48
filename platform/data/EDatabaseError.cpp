/*
 * Copies the message to UTF-8 at construction, so what() can return a pointer without converting
 * anything.
 */
#include "platform/data/EDatabaseError.h"

EDatabaseError::EDatabaseError(QString message, QString nativeCode, QString nativeText)
    : message_(std::move(message)),
      nativeCode_(std::move(nativeCode)),
      nativeText_(std::move(nativeText)),
      utf8_(message_.toUtf8()) {}

void DatabaseError(const QString& message) {
    throw EDatabaseError(message);
}
