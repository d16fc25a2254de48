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

// Whether a face is installed here, asked of the font database once per face.
bool installed(const char16_t* face) {
    static QHash<const char16_t*, bool> known;
    auto it = known.constFind(face);
    if (it == known.constEnd())
        it = known.insert(face, QFontDatabase::hasFamily(QString::fromUtf16(face)));
    return *it;
}

// The first installed stand-in of a Windows face; empty for another name.
QString installedFace(const QString& family) {
    if (const StandIn* s = standInOf(family))
        for (const char16_t* f : s->faces)
            if (installed(f)) return QString::fromUtf16(f);
    return {};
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
    return installed(s->latinFace) ? QString::fromUtf16(s->latinFace) : QString();
}

}  // namespace report
