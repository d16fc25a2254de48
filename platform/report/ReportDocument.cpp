/*
 * Looks up a page's text runs by linear scan, comparing label names or whole texts exactly.
 * Unnamed fixed texts share the empty label, so an empty name gathers them all.
 */
#include "platform/report/ReportDocument.h"

namespace report {

QList<TextRun> Page::runsOf(const QString& labelName) const {
    QList<TextRun> out;
    for (const TextRun& r : texts)
        if (r.label == labelName) out.append(r);
    return out;
}

QString Page::textOf(const QString& labelName) const {
    QStringList parts;
    for (const TextRun& r : texts)
        if (r.label == labelName) parts.append(r.text);
    return parts.join(QStringLiteral("\r\n"));
}

bool Page::hasText(const QString& text) const {
    for (const TextRun& r : texts)
        if (r.text == text) return true;
    return false;
}

}  // namespace report
