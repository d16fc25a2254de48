/*
 * Installs two translators into the application: Qt's own file for Traditional Chinese, when it
 * can be loaded, and a small table of words that file lacks. Both belong to the application
 * object, so that object has to exist before the installation can happen. Captions are also
 * stripped of their mnemonic marks here, independently of the translators.
 */
#include "platform/vcl/PlatformLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vcl {
namespace {

struct Word {
    const char* context;
    const char* source;
    const char16_t* chinese;
};

constexpr char kIconProvider[] = "QAbstractFileIconProvider";

// Words Qt's translation lacks: those of the standard message dialog, and the kinds the file
// dialog shows in its type column (Qt 6 asks for them under a context the translation predates).
constexpr Word kWords[] = {
    {kMsgDlgContext, "Warning", u"警告"},     {kMsgDlgContext, "Error", u"錯誤"},
    {kMsgDlgContext, "Information", u"資訊"}, {kMsgDlgContext, "Confirm", u"確認"},
    {kMsgDlgContext, "All", u"全部"},         {kIconProvider, "Folder", u"資料夾"},
    {kIconProvider, "Drive", u"磁碟機"},
};

class PlatformWords : public QTranslator {
public:
    using QTranslator::QTranslator;
    // No file is loaded, so the base class would call itself empty, and Qt would then report the
    // installation as failed and send no LanguageChange event.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        for (const Word& w : kWords)
            if (qstrcmp(context, w.context) == 0 && qstrcmp(source, w.source) == 0)
                return QString::fromUtf16(w.chinese);
        // A null string tells Qt to go on to the next translator.
        return {};
    }
};

}  // namespace

bool installPlatformLanguage() {
    static bool done = false;
    static bool found = false;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object done stays false, so a later call can still install.
    if (done || !app) return found;
    done = true;
    auto* qt = new QTranslator(app);
    found = qt->load(QStringLiteral("qtbase_zh_TW"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (found)
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    // Qt asks the translator installed last first, so these words take precedence over those of
    // the file.
    QCoreApplication::installTranslator(new PlatformWords(app));
    return found;
}

QString withoutMnemonic(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        // "(&Y)" after a caption in a language without the letter.
        if (c == u'(' && i + 3 < caption.size() && caption.at(i + 1) == u'&' &&
            caption.at(i + 3) == u')') {
            // In "是(&Y)" the group starts at index 1; i moves to the closing bracket at 4 and only
            // "是" is left.
            i += 3;
            continue;
        }
        if (c == u'&') {
            // A doubled mark stands for one real ampersand, so "A && B" gives "A & B"; a single
            // mark is dropped and its letter kept.
            if (i + 1 < caption.size() && caption.at(i + 1) == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace vcl
