#include "platform/report/FontMap.h"

#include "platform/vcl/VclFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <QStringList>

namespace report {
namespace {

struct StandIn {
    const char16_t* name;       // the Windows face asked for
    const char16_t* faces[2];   // its stand-ins, the first installed one used
    const char16_t* latinFace;  // printable ASCII prints in this face; nullptr: the stand-in's
};

constexpr char16_t kTwKai[] = u"TW-Kai";
constexpr char16_t kUKai[] = u"AR PL UKai TW";
constexpr char16_t kTwSung[] = u"TW-Sung";
constexpr char16_t kUMing[] = u"AR PL UMing TW";
constexpr char16_t kSerif[] = u"Liberation Serif";

constexpr StandIn kStandIns[] = {
    {kKai, {kTwKai, kUKai}, kUKai},
    {u"DFKai-SB", {kTwKai, kUKai}, kUKai},
    {kMing, {kTwSung, kUMing}, kSerif},
    {u"PMingLiU", {kTwSung, kUMing}, kSerif},
    // The fixed-pitch 細明體 of the windows: TW-Sung's half-width letters are its own kind.
    {u"細明體", {kTwSung, kUMing}, nullptr},
    {u"MingLiU", {kTwSung, kUMing}, nullptr},
    {kArial, {u"Liberation Sans", u"DejaVu Sans"}, nullptr},
    {kTimes, {kSerif, u"DejaVu Serif"}, nullptr},
};

const StandIn* standInOf(const QString& family) {
    for (const StandIn& s : kStandIns)
        if (family.compare(QStringView(s.name), Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

// The first installed stand-in of a Windows face, looked up once per name.
QString installedFace(const QString& family) {
    const StandIn* s = standInOf(family);
    if (!s) return {};
    static QHash<const StandIn*, QString> chosen;
    auto it = chosen.find(s);
    if (it == chosen.end()) {
        QString face;
        for (const char16_t* f : s->faces)
            if (QFontDatabase::hasFamily(QString::fromUtf16(f))) {
                face = QString::fromUtf16(f);
                break;
            }
        it = chosen.insert(s, face);
    }
    return *it;
}

}  // namespace

void installFontSubstitutes() {
    static bool done = false;
    if (done || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    done = true;
    vcl::setFaceResolver(&installedFace);
    for (const StandIn& s : kStandIns)
        QFont::insertSubstitutions(QString::fromUtf16(s.name), {QString::fromUtf16(s.faces[0]),
                                                                QString::fromUtf16(s.faces[1])});
}

void installScreenHinting() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QFont f = QGuiApplication::font();
    f.setHintingPreference(QFont::PreferFullHinting);
    QGuiApplication::setFont(f);
}

QString resolvedFamily(const QString& family) {
    installFontSubstitutes();
    return QFontInfo(QFont(family)).family();
}

QString asciiFamily(const QString& family) {
    const StandIn* s = standInOf(family);
    if (!s || !s->latinFace || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    static QHash<QString, bool> installed;
    const QString face = QString::fromUtf16(s->latinFace);
    auto it = installed.find(face);
    if (it == installed.end()) it = installed.insert(face, QFontDatabase::hasFamily(face));
    return *it ? face : QString();
}

}  // namespace report
