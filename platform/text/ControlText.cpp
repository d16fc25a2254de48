/*
 * Copies a text in one pass, escaping control characters; surrogate halves lie above U+009F and
 * pass unchanged.
 */
#include "platform/text/ControlText.h"

namespace controltext {

QString escapeControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && !(u >= 0x7F && u <= 0x9F)) {
            out += c;
        } else if (u == u'\r') {
            out += QStringLiteral("\\r");
        } else if (u == u'\n') {
            out += QStringLiteral("\\n");
        } else {
            // At most 0x9F gets here, so two digits suffice; tab (9) is padded to \x09.
            out += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, u'0');
        }
    }
    return out;
}

}  // namespace controltext
