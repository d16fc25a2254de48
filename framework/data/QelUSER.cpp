#include "framework/data/QelUSER.h"

#include "platform/os/Registry.h"

TUSERRoleNotify::~TUSERRoleNotify() {
    if (m_role) m_role->Detach(this);
}

// Listeners that outlive the role lose their pointer here, so their destructors do not call into a
// deleted role. No handler runs.
TUSERRole::~TUSERRole() {
    for (TUSERRoleNotify* n : std::as_const(m_listeners)) n->m_role = nullptr;
}

void TUSERRole::Attach(TUSERRoleNotify* notify) {
    if (!notify) return;
    if (notify->m_role && notify->m_role != this) notify->m_role->Detach(notify);
    if (!m_listeners.contains(notify)) m_listeners.append(notify);
    notify->m_role = this;
    // Runs on each call, also for a notify already attached, so the handler can take up the
    // current rights.
    if (notify->OnRoleChange) notify->OnRoleChange(this);
}

void TUSERRole::Detach(TUSERRoleNotify* notify) {
    if (!notify) return;
    m_listeners.removeAll(notify);
    if (notify->m_role == this) notify->m_role = nullptr;
}

void TUSERRole::Notify() {
    // A handler may detach listeners: walk a copy, skipping the ones gone meanwhile.
    const QList<TUSERRoleNotify*> listeners = m_listeners;
    for (TUSERRoleNotify* n : listeners) {
        if (m_listeners.contains(n) && n->OnRoleChange) n->OnRoleChange(this);
    }
}

TCustomUSER::TCustomUSER(QObject* owner) : QObject(owner), m_role(std::make_unique<TUSERRole>()) {}

TCustomUSER::~TCustomUSER() = default;

void TCustomUSER::setRights(quint8 rights) {
    m_role->setRights(rights);
    RoleChanged();
}

// Coding twice with the same key gives the text back. Key positions count from 1: for 12
// characters pos starts at 36, so the first takes position 37 and the second wraps to 1.
QString TCustomUSER::CodePassword(const QString& text) const {
    const QString key = PasswordKey();
    const int n = key.size();
    QString out(text.size(), QChar());
    // The key position starts at three times the length and moves on before each character;
    // past the key's end it goes back to 1 (so every text of 13 or more characters starts at 1).
    qint64 pos = 3LL * text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        ++pos;
        if (pos > n) pos = 1;
        out[i] = QChar(text.at(i).unicode() ^ key.at(pos - 1).unicode());
    }
    return out;
}

void TCustomUSER::DoLogon() {
    if (OnLogon) OnLogon(this);
}

void TCustomUSER::DoLogonSuccess() {
    if (OnLogonSuccess) OnLogonSuccess(this);
}

void TCustomUSER::DoUserData(TDataSet* dataSet) {
    if (OnUserData) OnUserData(this, dataSet);
}

void TCustomUSER::RoleChanged() {
    m_role->Notify();
}

QString BuiltInPasswordKey() {
    return QStringLiteral("Qel7#mZ2pX9@wL4vR1^kT8!cN5&fH3*bJ6$dY");
}

QString PasswordKey() {
    TRegistry reg(TRegistry::LocalMachine);
    if (reg.OpenKey(QStringLiteral("\\Software\\Corvane"), false)) {
        const auto v = reg.ReadString(QStringLiteral("PASSWORD_KEY"));
        if (v && v->size() == 37) {
            bool ascii = true;
            // Accepts '!' to '~'; a single space or other character outside that range makes the
            // whole stored key ignored.
            for (QChar c : *v) ascii = ascii && c.unicode() > 0x20 && c.unicode() < 0x7f;
            if (ascii) return *v;
        }
    }
    return BuiltInPasswordKey();
}
