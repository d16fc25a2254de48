/*
 * Fills in the fixed or composed texts of the GUI library's errors.
 */
#include "platform/os/VclErrors.h"

// The UTF-8 copy is made from m_message, since the parameter is already moved from, and needs
// m_message declared first.
EVclError::EVclError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

EConvertError EConvertError::assign(const char* sourceClass, const char* targetClass) {
    const QString source = sourceClass ? QString::fromLatin1(sourceClass) : QStringLiteral("nil");
    return EConvertError(
        QStringLiteral("無法將 %1 指定給 %2").arg(source, QString::fromLatin1(targetClass)));
}

EInvalidCast::EInvalidCast() : EVclError(QStringLiteral("無效的類別轉換")) {}

EAbort::EAbort() : EVclError(QStringLiteral("Operation aborted")) {}

void Abort() {
    throw EAbort();
}
