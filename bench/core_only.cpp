// The Qt-Core-only anchor: a program linked to Qt Core alone that starts a QCoreApplication,
// reads the file and counts its lines, as a small command of the tool does at the least.
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 64;
    QFile f(QString::fromLocal8Bit(argv[1]));
    if (!f.open(QIODevice::ReadOnly)) return 2;
    const QByteArray bytes = f.readAll();
    std::printf("%lld\n", static_cast<long long>(bytes.count('\n')));
    return 0;
}
