// The clerks' window over 100,000 registered applications, on SQLite and on PostgreSQL, each
// step against the bare engine queries that give the same rows in the same run:
// - open the window: its server objects on a connection (SQLite: the program's own, PostgreSQL:
//   a new one), its first packet and the lists of its first application, against a bare LIMIT
//   query and the three list queries (factories, series models, the classification codes of
//   the page shown) on an open connection; no goal (a connection of its own is made once);
// - move: one step to the next application (its lists read again; a packet now and then),
//   against the three list queries per step and the packet query per packet;
// - find: a query by company prefix (the navigator's two steps), against the bare indexed
//   range query of the first packet and the three lists;
// - wide search read whole: a query by a company prefix of 10^4 and 10^5 hits (and 10^6 with
//   --rows 1000000) and every packet of its hits read, against the bare query of the same rows
//   in the same order;
// - open an application: from the window open, the navigator's two steps with a register
//   number typed, the application shown with its lists, against the query of that number and
//   its three lists;
// - memory: the resident size after paging through every application one step at a time,
//   against before (records far behind the current one are let go).
// Prints a Markdown table; goal: each ratio of move, find and open an application within 2x.
#include "RegisterFill.h"

#include "framework/BFROM.h"
#include "framework/MessageBoxes.h"
#include "framework/data/gui/DataMessageBoxes.h"
#include "platform/data/TClientDataSet.h"
#include "platform/report/FontMap.h"
#include "register/RegisterConnection.h"
#include "register/RegisterSchema.h"
#include "register/RegisterTables.h"
#include "register/RegisterUsers.h"
#include "register/gui/HitList.h"
#include "register/gui/RegisterSession.h"
#include "register/gui/RegisterWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

using namespace rpt::reg;

namespace {

[[noreturn]] void die(const QString& why) {
    std::fprintf(stderr, "rpt_bench_register_window: %s\n", qPrintable(why));
    std::exit(2);
}

long rssKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

using bench::median;

// 100,000 applications, each with two factories and one series model.
void fill(Connection& c, int rows) {
    const bool pg = c.engine() == Engine::Postgres;
    const QString blob = pg ? QStringLiteral("''::bytea") : QStringLiteral("x''");
    const bench::ApplicationRows app = bench::applicationRows(pg, 20000, blob, blob);
    const QString series = bench::numberedRows(pg);
    QStringList statements = bench::beforeFill(pg);
    statements << QStringLiteral("INSERT INTO application (%1) ").arg(app.columns.join(u',')) +
                      series.arg(app.values.join(u','), QString::number(rows));
    const DetailTable& f = detailTable(rpt::ListId::Factories);
    const DetailTable& m = detailTable(rpt::ListId::SeriesModels);
    auto detail = [&](const DetailTable& d, const QString& pos) -> QString {
        QStringList dc = {QStringLiteral("regnum"), QStringLiteral("pos")},
                    dv = {QStringLiteral("i"), pos};
        for (const QString& col : d.columns) {
            dc << col + QStringLiteral("_raw") << col;
            dv << blob << QStringLiteral("'X'");
        }
        return QStringLiteral("INSERT INTO %1 (%2) ").arg(d.table, dc.join(u',')) +
               series.arg(dv.join(u','), QString::number(rows));
    };
    statements << detail(f, QStringLiteral("1")) << detail(f, QStringLiteral("2"))
               << detail(m, QStringLiteral("1"));
    statements << bench::afterFill();
    if (!c.begin()) die(c.transactionError());
    QSqlQuery q(c.db());
    for (const QString& s : statements)
        if (!q.exec(s)) die(q.lastError().text() + QStringLiteral("\n") + s);
    if (!c.commit()) die(c.transactionError());
    q.exec(pg ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

struct Row {
    QString engine, step;
    double ours = 0, bare = 0;
    QString note;
};

QString fmt(double ms) {
    return ms >= 100 ? QString::number(ms, 'f', 0)
                     : QString::number(ms, 'f', ms >= 1 ? 2 : 3);
}

class Run {
public:
    Run(const QString& engine, const Location& where, const QString& clerk, const QString& pw)
        : engine_(engine), session_(where) {
        QString error;
        if (!session_.prepare(&error)) die(error);
        const TLogonResult r = session_.Logon(clerk, pw);
        if (!r.ok) die(r.message);
        bare_ = session_.openConnection(Purpose::Read, &error);
        if (!bare_) die(error);
    }

    // only: one step ("open", "move", "find"), the others left out (for profiling one step).
    void measure(QList<Row>& rows, int total, int reps, const QString& only) {
        const auto runs = [&](const char* step) { return only.isEmpty() || only == QLatin1String(step); };
        const QString numberColumn = QStringLiteral("regnum");
        const QString cols =
            numberColumn + QStringLiteral(
                               ", received_roc, received_roc AS recv_to, kind, regno, "
                               "company, cname, status, clerk, remark");
        QSqlQuery packet(bare_->db()), first(bare_->db()), factories(bare_->db()),
            models(bare_->db()), codes(bare_->db()), range(bare_->db()),
            byNumber(bare_->db());
        for (QSqlQuery* q : {&packet, &first, &factories, &models, &codes, &range, &byNumber})
            q->setForwardOnly(true);
        codes.prepare(QStringLiteral("SELECT ") + numberColumn +
                      QStringLiteral(", pos, code FROM classification_codes WHERE regnum = ?"));
        // The window's packet, as it sets it for the engine.
        const int packetRows = TfmRegister::packetRows(session_.engine().runsOnServer());
        packet.prepare(QStringLiteral("SELECT ") + cols +
                       QStringLiteral(" FROM application WHERE regnum > ? ORDER BY regnum LIMIT ") +
                       QString::number(packetRows));
        factories.prepare(
            QStringLiteral("SELECT ") + numberColumn +
            QStringLiteral(", pos, regno, name, address FROM factories WHERE regnum = ?"));
        models.prepare(QStringLiteral("SELECT ") + numberColumn +
                       QStringLiteral(", pos, model FROM series_models WHERE regnum = ?"));
        byNumber.prepare(QStringLiteral("SELECT ") + cols +
                         QStringLiteral(" FROM application WHERE regnum = ?"));
        range.prepare(
            QStringLiteral("SELECT ") + cols +
            QStringLiteral(" FROM application WHERE company >= ? AND company < ? ORDER BY "
                           "regnum LIMIT ") +
            QString::number(packetRows));
        auto drain = [](QSqlQuery& q) {
            if (!q.exec()) die(q.lastError().text());
            int n = 0;
            while (q.next()) ++n;
            return n;
        };
        auto bareOpen = [&] {
            packet.bindValue(0, 0);
            drain(packet);
            factories.bindValue(0, 1);
            drain(factories);
            models.bindValue(0, 1);
            drain(models);
            codes.bindValue(0, 1);
            drain(codes);
        };

        // Open.
        QList<double> ours, bare;
        for (int rep = 0; rep < (runs("open") ? reps : 0); ++rep) {
            // The window's widgets are made first: what is timed is the data side's open.
            TfmRegister win(session_, {QStringLiteral("/opt/rpt/rpt1106-register")});
            QElapsedTimer t;
            t.start();
            win.open();
            ours << t.nsecsElapsed() / 1e6;
            if (win.currentNumber() != 1) die(QStringLiteral("open: not on the first application"));
            t.restart();
            bareOpen();
            bare << t.nsecsElapsed() / 1e6;
        }
        if (runs("open"))
            rows << Row{engine_, QStringLiteral("open the window (no goal)"), median(ours),
                        median(bare), QStringLiteral("first open: %1 ms").arg(fmt(ours.value(0)))};

        // Move, and the memory after paging through every application.
        TfmRegister win(session_, {QStringLiteral("/opt/rpt/rpt1106-register")});
        win.open();
        QElapsedTimer t;
        if (runs("move")) {
            const int moves = 2000;
            t.start();
            for (int i = 0; i < moves; ++i) win.NAV->ClickButton(tbbNext);
            const double ourMove = t.nsecsElapsed() / 1e6 / moves;
            if (win.currentNumber() != moves + 1)
                die(QStringLiteral("move: on %1").arg(win.currentNumber()));
            t.restart();
            for (int i = 0; i < moves; ++i) {
                if (i % packetRows == 0) {
                    packet.bindValue(0, i);
                    drain(packet);
                }
                factories.bindValue(0, i + 2);
                drain(factories);
                models.bindValue(0, i + 2);
                drain(models);
                codes.bindValue(0, i + 2);
                drain(codes);
            }
            const double bareMove = t.nsecsElapsed() / 1e6 / moves;
            rows << Row{engine_, QStringLiteral("move (per step)"), ourMove, bareMove, QString()};

            // Paging on to the last application, one step at a time.
            const long before = rssKiB();
            int most = 0;
            while (win.currentNumber() < total) {
                const qint64 at = win.currentNumber();
                win.NAV->ClickButton(tbbNext);
                if (win.currentNumber() != at + 1)
                    die(QStringLiteral("paging: from %1 onto %2").arg(at).arg(win.currentNumber()));
                most = std::max(most, win.master.DataSet()->RecordCount());
            }
            const long after = rssKiB();
            rows << Row{engine_, QStringLiteral("memory after paging through all (KiB)"),
                        double(after), double(before),
                        QStringLiteral("at most %1 records held").arg(most)};
            win.NAV->ClickButton(tbbFirst);
        }

        // Find by company prefix.
        ours.clear();
        bare.clear();
        for (int rep = 0; rep < (runs("find") ? reps : 0); ++rep) {
            const QString prefix = QStringLiteral("公司00%1").arg(10 + rep % 7 * 7);
            t.restart();
            win.NAV->ClickButton(tbbEnterQuery);
            win.master.DataSet()->FindField(QStringLiteral("company"))->SetText(prefix);
            win.NAV->ClickButton(tbbExecQuery);
            ours << t.nsecsElapsed() / 1e6;
            if (win.master.DataSet()->RecordCount() < 1 ||
                !win.master.DataSet()->FindField(QStringLiteral("company"))->AsString().startsWith(
                    prefix))
                die(QStringLiteral("find: not found by ") + prefix);
            t.restart();
            range.bindValue(0, prefix);
            range.bindValue(1, QString(prefix + QChar(0xDBFF) + QChar(0xDFFF)));
            drain(range);
            factories.bindValue(0, 1);
            drain(factories);
            models.bindValue(0, 1);
            drain(models);
            codes.bindValue(0, 1);
            drain(codes);
            bare << t.nsecsElapsed() / 1e6;
        }
        if (runs("find"))
            rows << Row{engine_, QStringLiteral("find by company prefix"), median(ours),
                        median(bare), QString()};
        // A wide search read whole: the navigator's query with a company prefix that 10^4 or
        // 10^5 applications have, then every packet of its hits (the window's), against the bare
        // query of the same rows in the same order, every row read.
        QSqlQuery wide(bare_->db());
        wide.setForwardOnly(true);
        wide.prepare(QStringLiteral("SELECT ") + cols +
                     QStringLiteral(" FROM application WHERE company >= ? AND company < ? ORDER BY "
                                    "regnum"));
        const struct {
            const char16_t* prefix;
            int hits;
        } wideSearches[] = {{u"公司000", 9999}, {u"公司00", 99999}, {u"公司0", 999999}};
        for (const auto& w : wideSearches) {
            if (!runs("wide") || w.hits >= total) break;
            const QString prefix = QString::fromUtf16(w.prefix);
            ours.clear();
            bare.clear();
            for (int rep = 0; rep < std::min(reps, 5); ++rep) {
                t.restart();
                win.NAV->ClickButton(tbbEnterQuery);
                win.master.DataSet()->FindField(QStringLiteral("company"))->SetText(prefix);
                win.NAV->ClickButton(tbbExecQuery);
                auto* ds = dynamic_cast<TClientDataSet*>(win.master.DataSet());
                if (!ds) die(QStringLiteral("wide: no client data set"));
                while (ds->GetNextPacket() > 0) {
                }
                ours << t.nsecsElapsed() / 1e6;
                if (ds->RecordCount() != w.hits)
                    die(QStringLiteral("wide: %1 rows, not %2").arg(ds->RecordCount()).arg(w.hits));
                t.restart();
                wide.bindValue(0, prefix);
                wide.bindValue(1, QString(prefix + QChar(0xDBFF) + QChar(0xDFFF)));
                if (drain(wide) != w.hits) die(QStringLiteral("wide: bare rows"));
                bare << t.nsecsElapsed() / 1e6;
            }
            rows << Row{engine_,
                        QStringLiteral("wide search read whole, %1 found").arg(w.hits),
                        median(ours), median(bare),
                        QStringLiteral("per hit %1 µs")
                            .arg(QString::number(median(ours) * 1000 / w.hits, 'f', 2))};
        }

        // Open an application: from the window open, the clerk goes to one by its register
        // number (the navigator's two steps with the number typed) and sees it with its lists.
        ours.clear();
        bare.clear();
        for (int rep = 0; rep < (runs("goto") ? reps : 0); ++rep) {
            const int number = 1 + (rep * 7919 + 4111) % total;
            t.restart();
            win.NAV->ClickButton(tbbEnterQuery);
            win.master.DataSet()->FindField(QStringLiteral("regnum"))->SetText(
                QString::number(number));
            win.NAV->ClickButton(tbbExecQuery);
            ours << t.nsecsElapsed() / 1e6;
            if (win.currentNumber() != number || win.factories.DataSet()->RecordCount() != 2)
                die(QStringLiteral("open an application: on %1, not %2")
                        .arg(win.currentNumber())
                        .arg(number));
            t.restart();
            byNumber.bindValue(0, number);
            drain(byNumber);
            factories.bindValue(0, number);
            drain(factories);
            models.bindValue(0, number);
            drain(models);
            codes.bindValue(0, number);
            drain(codes);
            bare << t.nsecsElapsed() / 1e6;
        }
        if (runs("goto"))
            rows << Row{engine_, QStringLiteral("open an application (by register number)"),
                        median(ours), median(bare), QString()};

        // The list of hits: the first page of each sort (of the whole register), as a click on a
        // column's header reads it, against the engine's own query of that page. A query with
        // nothing typed first: the steps before leave a number or a prefix as the query.
        if (runs("hits")) {
            win.NAV->ClickButton(tbbEnterQuery);
            win.NAV->ClickButton(tbbExecQuery);
        }
        for (int column = 0; column < HitListModel::ColumnCount && runs("hits"); ++column) {
            if (!HitListModel::sortable(column)) continue;
            const char* names[] = {"regnum", "received_roc", "kind", "regno",
                                   "company", "status", "clerk"};
            QSqlQuery page(bare_->db());
            page.setForwardOnly(true);
            page.prepare(QStringLiteral("SELECT regnum, received_roc, kind, regno, company, status, "
                                        "clerk FROM application ORDER BY ") +
                         QLatin1String(names[column]) + QStringLiteral(" LIMIT 50"));
            win.mainPages()->setCurrentWidget(win.hitList());
            HitListModel* m = win.hitList()->model();
            ours.clear();
            bare.clear();
            for (int rep = 0; rep < reps; ++rep) {
                // Alternating the order: each read is one a click would make.
                const Qt::SortOrder order = rep % 2 ? Qt::DescendingOrder : Qt::AscendingOrder;
                t.restart();
                m->setSort(column, order);
                m->reload();
                win.hitList()->follow(win.currentNumber(), 0);
                ours << t.nsecsElapsed() / 1e6;
                if (m->rowCount() != HitListModel::kPage)
                    die(QStringLiteral("hits: %1 rows").arg(m->rowCount()));
                // The page as the engine gives it, every value of it read (a list shows them).
                t.restart();
                if (!page.exec()) die(page.lastError().text());
                int n = 0;
                while (page.next())
                    for (int c = 0; c < HitListModel::ColumnCount; ++c) n += page.value(c).isValid();
                bare << t.nsecsElapsed() / 1e6;
                if (n != HitListModel::kPage * HitListModel::ColumnCount) die(QStringLiteral("hits: bare page"));
            }
            rows << Row{engine_,
                        QStringLiteral("hits, first page by ") +
                            m->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                        median(ours), median(bare), QStringLiteral("goal: 2× the bare query")};
            win.mainPages()->setCurrentIndex(0);
        }

        const QStringList shown = [] {
            QStringList s;
            for (const ShownMessage& m : MessageService::takeShown()) s << m.text;
            return s;
        }();
        if (!shown.isEmpty()) die(QStringLiteral("boxes shown: ") + shown.join(u'|'));
    }

private:
    QString engine_;
    RegisterSession session_;
    std::unique_ptr<Connection> bare_;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window's fonts as the program has them (the installed faces for the Windows names,
    // the screen's hinting): without the faces a 細明體 edit lays out every Chinese character
    // through the font fallback.
    report::installFontSubstitutes();
    report::installScreenHinting();
    TfmBase::setSharedMemoryName(QStringLiteral("Tavilo Register Window Bench %1").arg(getpid()));
    InstallDataMessageBoxes();
    MessageService::setScripted(true);
    // "--rows N": N applications instead of 100,000 (the wide searches of 10^4, 10^5 and, from
    // 10^6 on, 10^6 hits; with --only wide, as the other steps page through every one).
    const int rowsAt = app.arguments().indexOf(QStringLiteral("--rows"));
    const int total =
        rowsAt > 0 ? std::max(1000, app.arguments().value(rowsAt + 1).toInt()) : 100000;
    // "--repeat N": open, find and open an application N times each (51 unless told: their
    // medians are steady then; more for profiling those steps).
    const int at = app.arguments().indexOf(QStringLiteral("--repeat"));
    const int reps = at > 0 ? std::max(1, app.arguments().value(at + 1).toInt()) : 51;
    // "--only STEP": that step alone (open, move, find, wide: a wide search read whole, goto:
    // open an application, hits: the list of hits), for
    // profiling it.
    const int onlyAt = app.arguments().indexOf(QStringLiteral("--only"));
    const QString only = onlyAt > 0 ? app.arguments().value(onlyAt + 1) : QString();
    QTemporaryDir tmp;
    QList<Row> rows;
    QString error;

    // "--postgres": the PostgreSQL rows only (for profiling the server engine's steps).
    if (!app.arguments().contains(QStringLiteral("--postgres"))) {
        const Location file = *parseWhere(tmp.filePath(QStringLiteral("reg.sqlite")));
        Location made = file;
        made.sqliteCreate = true;  // the bench's own register, made as register init makes it
        Connection c;
        if (!c.open(made, Purpose::Write)) die(c.error());
        if (const Result<> r = upgradeSchema(c); !r) die(r.message());
        if (const Result<> r =
                addClerk(c, QStringLiteral("bench"), *findClerkRole(QStringLiteral("承辦")),
                         QStringLiteral("pw"));
            !r)
            die(r.message());
        fill(c, total);
        c.close();
        Run(QStringLiteral("SQLite"), file, QStringLiteral("bench"), QStringLiteral("pw"))
            .measure(rows, total, reps, only);
    }

    // "--sqlite": the SQLite rows only (for profiling the embedded engine's steps).
    const bool sqliteOnly = app.arguments().contains(QStringLiteral("--sqlite"));
    const QString script = QStringLiteral(RPT_BENCH_SOURCE_DIR "/../tests/sql/pg_cluster.sh");
    const QString state = tmp.filePath(QStringLiteral("pg_state"));
    if (sqliteOnly) {
    } else if (QProcess::execute(script, {QStringLiteral("start"), state}) == 0) {
        QFile f(state);
        QString host;
        int port = 0;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n')) {
                if (line.startsWith("HOST=")) host = QString::fromUtf8(line.mid(5));
                if (line.startsWith("PORT=")) port = line.mid(5).toInt();
            }
        {
            const QString base = QStringLiteral("postgresql://postgres@%1:%2/").arg(host).arg(port);
            {
                Connection admin;
                if (!admin.open(*parseWhere(base + QStringLiteral("postgres")), Purpose::Write))
                    die(admin.error());
                QSqlQuery(admin.db()).exec(QStringLiteral("CREATE DATABASE rpt_bench_window"));
            }
            const Location where = *parseWhere(base + QStringLiteral("rpt_bench_window"));
            Connection c;
            if (!c.open(where, Purpose::Write)) die(c.error());
            if (const Result<> r = upgradeSchema(c); !r) die(r.message());
            QSqlQuery(c.db()).exec(QStringLiteral("DROP ROLE IF EXISTS bench_clerk"));
            if (const Result<> r = addClerk(c, QStringLiteral("bench_clerk"),
                                            *findClerkRole(QStringLiteral("承辦")), QString());
                !r)
                die(r.message());
            fill(c, total);
            c.close();
            Run(QStringLiteral("PostgreSQL"), where, QStringLiteral("bench_clerk"),
                QStringLiteral("pw"))
                .measure(rows, total, reps, only);
        }
        QProcess::execute(script, {QStringLiteral("stop"), state});
    } else {
        std::fprintf(stderr, "PostgreSQL cluster did not start: PostgreSQL rows left out\n");
    }

    std::printf(
        "| Engine | Step | Window | Bare queries | Ratio | Note |\n|---|---|---|---|---|---|\n");
    for (const Row& r : rows) {
        const bool memory = r.step.startsWith(QLatin1String("memory"));
        std::printf("| %s | %s | %s | %s | %.2f | %s |\n", qPrintable(r.engine), qPrintable(r.step),
                    qPrintable(memory ? QString::number(r.ours, 'f', 0)
                                      : fmt(r.ours) + QStringLiteral(" ms")),
                    qPrintable(memory ? QString::number(r.bare, 'f', 0)
                                      : fmt(r.bare) + QStringLiteral(" ms")),
                    r.bare > 0 ? r.ours / r.bare : 0.0, qPrintable(r.note));
    }
    return 0;
}
