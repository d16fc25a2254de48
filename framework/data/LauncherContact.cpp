/*
 * Hands computer names to the launcher in two steps, shared memory first and a window message
 * second. The constructor looks for the launcher once and the result holds for the object's life;
 * tell() checks a name fully before it touches the memory.
 */
#include "framework/data/LauncherContact.h"

#include "platform/os/SharedMemory.h"
#include "platform/os/WindowMessageSend.h"
#include "platform/text/Cp950.h"

#include <cstring>

namespace {

QString& memoryName() {
    static QString name = QStringLiteral("Tavilo Execute Program Shared Mem");
    return name;
}

}  // namespace

QString TLauncherContact::sharedMemoryName() {
    return memoryName();
}

void TLauncherContact::setSharedMemoryName(const QString& name) {
    memoryName() = name;
}

TLauncherContact::TLauncherContact(int timeoutMs) : m_timeoutMs(timeoutMs) {
    // Without a launcher the memory is not even opened.
    if (!winmsg::findWindow(launcherClassName())) return;
    try {
        m_memory = std::make_unique<TSharedMemory>(memoryName(), kSharedMemorySize);
    } catch (const ESharedMemoryError&) {
        // Without the memory the launcher cannot read a name: it is not told at all.
        m_memory.reset();
    }
    m_found = m_memory != nullptr;
}

// Defined here because the header only forward-declares TSharedMemory, and deleting it needs the
// full type.
TLauncherContact::~TLauncherContact() {
    m_memory.reset();
}

TLauncherContact::Outcome TLauncherContact::tell(const QString& computerName) {
    if (!m_found) return NoLauncher;
    const std::optional<QByteArray> bytes = cp950::encode(computerName);
    if (!bytes) return NotBig5;
    // The zero byte needs room: 255 bytes fill offsets 0 to 254 and the zero goes to 255, while
    // 256 bytes would put it outside the block.
    if (bytes->size() >= kSharedMemorySize) return NameTooLong;
    char* memory = static_cast<char*>(m_memory->memory());
    std::memcpy(memory, bytes->constData(), size_t(bytes->size()));
    memory[bytes->size()] = '\0';
    if (!winmsg::sendMessage(launcherClassName(), messageName(), 2, 1, nullptr, m_timeoutMs))
        return NoAnswer;
    return Told;
}
