// Records applicants into one history, as a running copy of the program does on Save:
//   checks_history_writer <history file> <number prefix> <count>
// Each applicant's number is the prefix followed by its index; exits 1 on the first failure.
// A file of "-" is the machine-wide history, found as the window finds it.
#include "app/core/ApplicantHistory.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: checks_history_writer <file|-> <prefix> <count>\n");
        return 2;
    }
    const bool shared = args[1] == QLatin1String("-");
    rpt::ApplicantHistory history =
        shared ? rpt::ApplicantHistory() : rpt::ApplicantHistory(args[1]);
    if (shared && !history.notice().isEmpty())
        std::fprintf(stderr, "%s\n", history.notice().toUtf8().constData());
    const QByteArray prefix = args[2].toLatin1();
    const int count = args[3].toInt();
    for (int i = 0; i < count; ++i) {
        rpt::ApplicationRecord r;
        const QByteArray regno = prefix + QByteArray::number(i).rightJustified(5, '0');
        r.setValue(rpt::Field::Regno, regno);
        r.setValue(rpt::Field::Company, "Company " + regno);
        r.setValue(rpt::Field::Tel, prefix);
        const rpt::HistoryResult res = history.RecordApplicant(r);
        if (!res.ok) {
            std::fprintf(stderr, "%s\n", res.message.toUtf8().constData());
            if (!res.cause.isEmpty()) std::fprintf(stderr, "%s\n", res.cause.toUtf8().constData());
            return 1;
        }
    }
    return 0;
}
