// The program's small settings store standing in for the system registry: keys such as
// "\Software\Corvane" under a root, each with named string values. The store is one UTF-8 text
// file in the user's configuration folder (QStandardPaths::GenericConfigLocation/rpt1106/
// registry.ini); key and value names match case-insensitively, as in the registry.
// Every operation reports failure (a store that cannot be read or written) instead of raising.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class TRegistry {
public:
    enum RootKey { LocalMachine, CurrentUser };

    explicit TRegistry(RootKey root = LocalMachine);

    // Opens a key; with canCreate a missing key is created (written at the first value).
    // False when the store cannot be read or the key is missing and may not be created.
    bool OpenKey(const QString& key, bool canCreate);
    void CloseKey();
    bool ValueExists(const QString& name) const;
    // The value, or nothing when it is missing (or no key is open).
    std::optional<QString> ReadString(const QString& name) const;
    // Writes the value into the open key and saves the store; false when it cannot be saved.
    bool WriteString(const QString& name, const QString& value);

    // Where the store lives; tests and special set-ups may point it elsewhere (empty: default).
    static QString StorePath();
    static void SetStorePath(const QString& path);

private:
    QString sectionName() const;
    bool load();

    RootKey m_root;
    QString m_key;
    bool m_open = false;
    // The whole store as read at OpenKey: sections of name/value pairs in file order.
    QList<QPair<QString, QList<QPair<QString, QString>>>> m_sections;
};
