/*
 * Keeps named string values in the sections of a text file. OpenKey() loads the whole store into
 * m_sections and has to succeed before values can be read or written; ReadString() and
 * ValueExists() answer from that copy, and WriteString() changes it and rewrites the whole file
 * from it. Comments, blank lines and lines without a name are dropped on loading, so a rewrite
 * does not bring them back.
 */
#include "platform/os/Registry.h"

#include "platform/os/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Built at first use, so it is ready whatever the order of static initialisation; every TRegistry
// shares it.
QString& storePathOverride() {
    static QString path;
    return path;
}

// Values are kept on one line: backslash and line breaks are escaped.
QString escape(const QString& s) {
    QString r;
    for (QChar c : s) {
        if (c == u'\\')
            r += QStringLiteral("\\\\");
        else if (c == u'\n')
            r += QStringLiteral("\\n");
        else if (c == u'\r')
            r += QStringLiteral("\\r");
        else
            r += c;
    }
    return r;
}

// Undoes escape() in one pass from the left, so an escaped backslash never starts another escape:
// C:\\new gives C:\new, not a line break. A single backslash at the very end is kept.
QString unescape(QStringView s) {
    QString r;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size()) {
            const QChar n = s[++i];
            r += n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
        } else {
            r += s[i];
        }
    }
    return r;
}

}  // namespace

TRegistry::TRegistry(RootKey root) : m_root(root) {}

QString TRegistry::StorePath() {
    if (!storePathOverride().isEmpty()) return storePathOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/rpt1106/registry.ini");
}

void TRegistry::SetStorePath(const QString& path) {
    storePathOverride() = path;
}

QString TRegistry::sectionName() const {
    // With or without leading backslashes, a key names the same section.
    QString key = m_key;
    while (key.startsWith(u'\\')) key.remove(0, 1);
    return (m_root == LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE\\")
                                   : QStringLiteral("HKEY_CURRENT_USER\\")) +
           key;
}

bool TRegistry::load() {
    m_sections.clear();
    const QString path = StorePath();
    // Like every file the program reads: a regular file only, without blocking, bounded.
    QByteArray bytes;
    const safefile::ReadStatus read = safefile::readRegular(path, &bytes);
    // A missing store counts as empty, so a first key can be created. Other failures stop
    // OpenKey(), or the next WriteString() would replace an unread store with a nearly empty one.
    if (read == safefile::ReadStatus::Missing) return true;
    if (read != safefile::ReadStatus::Ok) return false;
    const QString all = QString::fromUtf8(bytes);
    for (QStringView raw : QStringView(all).split(u'\n')) {
        if (raw.endsWith(u'\r')) raw.chop(1);
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            m_sections.append({line.mid(1, line.size() - 2).toString(), {}});
        } else if (!m_sections.isEmpty()) {
            // Values keep their blanks: only the name is trimmed.
            const qsizetype eq = raw.indexOf(u'=');
            // Skips lines with no '=' (-1) or no name before it (0). Only the first '=' splits:
            // a=b=c gives a the value b=c.
            if (eq <= 0) continue;
            m_sections.last().second.append(
                {raw.left(eq).trimmed().toString(), unescape(raw.mid(eq + 1))});
        }
    }
    return true;
}

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
    m_key = key;
    m_open = false;
    if (!load()) return false;
    const QString name = sectionName();
    bool found = false;
    for (const auto& s : m_sections) found |= s.first.compare(name, Qt::CaseInsensitive) == 0;
    if (!found && !canCreate) return false;
    // Exists in memory only until WriteString() saves.
    if (!found) m_sections.append({name, {}});
    m_open = true;
    return true;
}

void TRegistry::CloseKey() {
    m_open = false;
    m_sections.clear();
}

std::optional<QString> TRegistry::ReadString(const QString& name) const {
    if (!m_open) return std::nullopt;
    const QString section = sectionName();
    for (const auto& s : m_sections) {
        if (s.first.compare(section, Qt::CaseInsensitive) != 0) continue;
        for (const auto& v : s.second)
            if (v.first.compare(name, Qt::CaseInsensitive) == 0) return v.second;
    }
    return std::nullopt;
}

bool TRegistry::ValueExists(const QString& name) const {
    return ReadString(name).has_value();
}

bool TRegistry::WriteString(const QString& name, const QString& value) {
    if (!m_open) return false;
    const QString section = sectionName();
    for (auto& s : m_sections) {
        if (s.first.compare(section, Qt::CaseInsensitive) != 0) continue;
        bool replaced = false;
        for (auto& v : s.second) {
            if (v.first.compare(name, Qt::CaseInsensitive) == 0) {
                v.second = value;
                replaced = true;
                break;
            }
        }
        // If the file repeats a section, the value goes into the first one, which ReadString()
        // also searches first, so the new value is the one found.
        if (!replaced) s.second.append({name, value});
        break;
    }
    QString out;
    for (const auto& s : m_sections) {
        out += u'[' + s.first + QStringLiteral("]\n");
        for (const auto& v : s.second) out += v.first + u'=' + escape(v.second) + u'\n';
    }
    const QString path = StorePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    safefile::DurableFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = out.toUtf8();
    // Without commit() the old file stays. m_sections already holds the new value, even when
    // saving fails.
    return f.write(bytes) == bytes.size() && f.commit();
}
