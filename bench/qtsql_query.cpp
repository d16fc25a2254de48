// The floor of a search through Qt Sql: a program on Qt Core and Qt Sql's SQLite driver that
// opens the register file and prints the rows of one bound query, as `find` reads them.
//   rpt_bench_qtsql_query REGISTER REGNO
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) return 64;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(args[1]);
    if (!db.open()) return 2;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT regnum, received_at, received_roc, kind_code, regno, company, cname, status, "
        "clerk, remark, check_message FROM application WHERE regno = ? ORDER BY regnum"));
    q.addBindValue(args[2]);
    if (!q.exec()) return 2;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 11; ++i) row << q.value(i).toString();
        std::printf("%s\n", row.join(QLatin1Char('|')).toUtf8().constData());
    }
    return 0;
}
