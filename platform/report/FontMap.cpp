#include "platform/report/FontMap.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QStringList>

namespace report {

void installFontSubstitutes() {
    static bool done = false;
    if (done || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    done = true;
    const QStringList kai{QStringLiteral("TW-Kai"), QStringLiteral("AR PL UKai TW")};
    const QStringList ming{QStringLiteral("TW-Sung"), QStringLiteral("AR PL UMing TW")};
    QFont::insertSubstitutions(QString::fromUtf16(kKai), kai);
    QFont::insertSubstitutions(QStringLiteral("DFKai-SB"), kai);
    QFont::insertSubstitutions(QString::fromUtf16(kMing), ming);
    QFont::insertSubstitutions(QString::fromUtf16(u"細明體"), ming);
    QFont::insertSubstitutions(QStringLiteral("PMingLiU"), ming);
    QFont::insertSubstitutions(QStringLiteral("MingLiU"), ming);
    QFont::insertSubstitutions(QString::fromUtf16(kArial),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QString::fromUtf16(kTimes), {QStringLiteral("Liberation Serif"),
                                                            QStringLiteral("DejaVu Serif")});
}

QString resolvedFamily(const QString& family) {
    installFontSubstitutes();
    return QFontInfo(QFont(family)).family();
}

}  // namespace report
