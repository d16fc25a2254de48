/*
 * Turns command-line words into options, and found applications into JSON or aligned columns.
 * parse() knows no command itself: the caller names the options, and the first mistake stops the
 * reading with ok false and the reason in why. pad() counts with displayWidth(), as a Chinese
 * character fills two terminal columns.
 */
#include "register/cli/CommandParse.h"

namespace rpt::reg::cli {

Parsed parse(const QStringList& args, const QStringList& valueOptions,
             const QStringList& flagOptions) {
    Parsed p;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // --option=value, as GNU tools take it.
        if (const qsizetype eq = a.indexOf(u'='); a.startsWith(QLatin1String("--")) && eq > 2 &&
                                                   valueOptions.contains(a.left(eq))) {
            // Cut at the first equals sign, so --company=a=b gives a=b; an option given twice
            // keeps its last value.
            p.values.insert(a.left(eq), a.mid(eq + 1));
            continue;
        }
        if (a == QLatin1String("--")) {
            p.positional += args.mid(i + 1);
            break;
        }
        if (valueOptions.contains(a)) {
            if (i + 1 >= args.size()) {
                p.ok = false;
                p.why = QString::fromUtf16(u"選項 %1 缺少值").arg(a);
                break;
            }
            // The next word is the value whatever it looks like: --db --json makes --json the
            // value of --db.
            p.values.insert(a, args[++i]);
        } else if (flagOptions.contains(a)) {
            p.flags.insert(a);
        } else if (a.startsWith(QLatin1String("--"))) {
            p.ok = false;
            p.why = QString::fromUtf16(u"不明的選項 %1").arg(a);
            break;
        } else {
            // A word with a single dash, such as -x, lands here too.
            p.positional << a;
        }
    }
    return p;
}

QJsonObject foundRowJson(const FoundRow& r) {
    QJsonObject o;
    o.insert(QStringLiteral("number"), r.number);
    o.insert(QStringLiteral("received"), r.received);
    o.insert(QStringLiteral("receivedRoc"), r.receivedRoc);
    o.insert(QStringLiteral("Kind"), r.kind);
    o.insert(QStringLiteral("Regno"), r.regno);
    o.insert(QStringLiteral("Company"), r.company);
    o.insert(QStringLiteral("CName"), r.cname);
    o.insert(QStringLiteral("status"), r.status);
    o.insert(QStringLiteral("clerk"), r.clerk);
    o.insert(QStringLiteral("remark"), r.remark);
    o.insert(QStringLiteral("check"),
             r.checkMessage.isEmpty() ? QJsonValue() : QJsonValue(r.checkMessage));
    return o;
}

int displayWidth(const QString& s) {
    int w = 0;
    for (const QChar ch : s) {
        const char16_t u = ch.unicode();
        // A character beyond 16 bits arrives as two surrogates of width 1 each, which together
        // make the two columns of a rarer Chinese character.
        w += (u >= 0x1100 &&
              (u <= 0x115F || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
               (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
               (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6)))
                 ? 2
                 : 1;
    }
    return w;
}

QString pad(const QString& s, int width) {
    // 審查中 is 6 columns wide, so a width of 10 adds 4 blanks; a text wider than its column is left
    // whole and pushes the rest of the line.
    return s + QString(std::max(0, width - displayWidth(s)), u' ');
}

}  // namespace rpt::reg::cli
