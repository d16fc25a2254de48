/*
 * Supplies the register tests with input files, a way to run the command-line tool, and names and
 * addresses for the database. writeGenerated() derives a file's content from its number and seed
 * alone, so tests can predict what a search must find. cli() runs the tool to its end and hands
 * back exit code and both outputs, which the tests then judge.
 */
#include "RegisterKit.h"

#include "app/core/ApplicationFile.h"
#include "app/core/ApplicationRecord.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

namespace kit {

// Remainders of i choose the variant: i = 3 has odd bytes, one factory, three models, no
// classification code and the change class, while i = 5 has three factories and one model. The
// seed goes into officer, certificate and file name, so sets with different seeds differ.
QString writeGenerated(const QString& dir, int i, int seed) {
    rpt::ApplicationRecord r;
    r.ChooseNewClass();
    const QByteArray n = QByteArray::number(i);
    const QByteArray s = QByteArray::number(seed);
    // 許 B3 5C, 功 A5 5C, 蓋 BB 5C: the trail byte is a backslash.
    const QByteArray xu("\xB3\x5C\xA5\x5C\xBB\x5C");
    const QByteArray odd = i % 3 == 0 ? QByteArray("\xFF\x80", 2) : QByteArray();
    r.setValue(rpt::Field::Company,
               xu + "\xA6\xB3\xAD\xAD\xA4\xBD\xA5\x71 " + n + odd);  // 有限公司
    r.setValue(rpt::Field::Address, "\xA5\x78\xA5\x5F\xA5\xAB " + n + "\\");
    // Distinct for the first 5000 files; number 5 gets 10000005, which the search test looks up.
    r.setValue(rpt::Field::Regno, QByteArray::number(10000000 + i % 5000));
    r.setValue(rpt::Field::Officer, "\xA4\xFD\xA4\x70\xA9\xFA" + s);
    r.setValue(rpt::Field::Tel, "02-2345" + n);
    r.setValue(rpt::Field::Fax, odd);
    r.setValue(rpt::Field::CName, xu + "\xB9\x71\xB7\xBD " + n);
    r.setValue(rpt::Field::Type, "T-" + n);
    for (int f = 0; f < 1 + i % 3; ++f) {
        rpt::ApplicationRecord::EntryRef e = r.AppendEntry(rpt::ListId::Factories);
        e[0] = QByteArray::number(20000000 + f);
        e[1] = xu + "\xA4\x75\xBC\x74 " + QByteArray::number(f);
        e[2] = "\xA5\x78\xA4\xA4 " + n;
        e[3] = f == 0 ? QByteArray("O") + n : QByteArray();
        e[4] = odd;
    }
    // Leaves 3, 5 and 7 without a code, hence incomplete, but gives one to 1, 8 and 15.
    if (i % 2 == 0 || i % 7 == 1)
        r.AppendEntry(rpt::ListId::ClassificationCodes)[0] = "85044010" + n.right(3);
    for (int m = 0; m < i % 4; ++m)
        r.AppendEntry(rpt::ListId::SeriesModels)[0] = "M" + n + "-" + QByteArray::number(m);
    for (int t = 0; t < i % 3; ++t) {
        rpt::ApplicationRecord::EntryRef e = r.AppendEntry(rpt::ListId::TestReports);
        e[0] = "SL2" + QByteArray::number(t);
        e[1] = "R" + n;
    }
    rpt::ApplicationRecord::EntryRef c = r.AppendEntry(rpt::ListId::Certificates);
    c[0] = "2";
    c[1] = "C" + n + s;
    c[2] = "1130101";
    if (i % 7 == 3) {
        r.ChooseChangeClass();
        r.setKindChecked(7, true);
    }
    const QString path = QStringLiteral("%1/gen%2-%3.MCN").arg(dir).arg(i).arg(seed);
    rpt::WriteApplicationFile(r, path);
    return path;
}

QString cliPath() {
    return QStringLiteral(RPT_BIN_DIR "/rpt1106-cli");
}

CliResult cli(const QStringList& arguments, const QByteArray& input) {
    QProcess p;
    p.start(cliPath(), arguments);
    p.waitForStarted();
    if (!input.isEmpty()) p.write(input);
    // Ends standard input, so a command that reads a password sees the end instead of waiting.
    p.closeWriteChannel();
    CliResult r;
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
    }
    // A crash or a kill after the ten-minute limit gives -1, which no test takes for an exit code
    // of the tool.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString Engine::whereAs(const QString& user) const {
    if (!fresh_.isPostgres()) return fresh_.databaseName();
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(user, fresh_.hostName())
        .arg(fresh_.port())
        .arg(fresh_.databaseName());
}

QString runClerk(const QString& base) {
    // Static, so the suffix is made once per process and repeated calls with the same base give
    // the same name.
    static const QString run = QStringLiteral("%1_%2")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
    return base + u'_' + run;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from an empty one when bytes are
    // compared.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace kit
