/*
 * Judges a change of status by the role and the two statuses in refusedStep(), which answers with
 * the message to show, or with nothing when the step may go ahead. offeredStatuses() puts the same
 * questions to each known status. pgStepFunction() spells them out again in PL/pgSQL, so a change
 * to the rule has to be made in both places.
 */
#include "register/StatusRule.h"

#include "register/RegisterTables.h"

namespace rpt::reg {
namespace {

const QString kReceived = QString::fromUtf8(kStatusReceived);
const QString kApproved = QStringLiteral("核准");
const QString kReturned = QStringLiteral("退件");

bool decided(const QString& s) {
    return s == kApproved || s == kReturned;
}

QString text(const char16_t* t) {
    return QString::fromUtf16(t);
}

}  // namespace

StatusRole statusRoleOf(const QString& roleName) {
    if (roleName == QStringLiteral("主管")) return StatusRole::Chief;
    if (roleName == QStringLiteral("承辦")) return StatusRole::Clerk;
    return StatusRole::Viewer;
}

// The order of the questions matters: a viewer is turned away first, even for a remark alone, and
// an unchanged status passes before the decided ones are looked at, so a clerk can still write a
// remark on a 核准 application. A supervisor may go from 核准 straight to 退件, but not to 收件.
std::optional<QString> refusedStep(StatusRole role, const QString& from, const QString& to) {
    if (role == StatusRole::Viewer) return text(statusmsg::kViewer);
    if (from == to) return std::nullopt;
    if (decided(from)) {
        if (role != StatusRole::Chief) return text(statusmsg::kReopenChief);
        if (to == kReceived) return text(statusmsg::kReopenReview);
        return std::nullopt;
    }
    if (decided(to) && role != StatusRole::Chief) return text(statusmsg::kDecideChief);
    return std::nullopt;
}

// The present status stays in the list even when no step is open: a clerk on a 核准 application gets
// just that one entry.
QStringList offeredStatuses(StatusRole role, const QString& from) {
    QStringList offered{from};
    for (const QString& s : statuses())
        if (s != from && !refusedStep(role, from, s)) offered << s;
    return offered;
}

QString pgStepFunction() {
    // The same order of questions as refusedStep(); the superuser counts as a supervisor.
    const auto raise = [](const char16_t* m) {
        // The text goes between single quotes as it stands, so a message must hold none.
        return QStringLiteral("RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = '%1';")
            .arg(text(m));
    };
    return QStringLiteral(
               "CREATE OR REPLACE FUNCTION register_check_step() RETURNS trigger "
               "LANGUAGE plpgsql AS $$\n"
               "DECLARE\n"
               "  chief boolean := pg_has_role(session_user, 'rpt1106_chief', 'MEMBER') OR\n"
               "    coalesce((SELECT rolsuper FROM pg_roles WHERE rolname = session_user), false);\n"
               "  clerk boolean := chief OR pg_has_role(session_user, 'rpt1106_clerk', 'MEMBER');\n"
               "BEGIN\n"
               "  IF NOT clerk THEN %1 END IF;\n"
               "  IF NEW.status IS NOT DISTINCT FROM OLD.status THEN RETURN NEW; END IF;\n"
               "  IF OLD.status IN ('%5', '%6') THEN\n"
               "    IF NOT chief THEN %2 END IF;\n"
               "    IF NEW.status = '%7' THEN %3 END IF;\n"
               "  ELSIF NEW.status IN ('%5', '%6') AND NOT chief THEN %4\n"
               "  END IF;\n"
               "  RETURN NEW;\n"
               "END $$")
        .arg(raise(statusmsg::kViewer), raise(statusmsg::kReopenChief),
             raise(statusmsg::kReopenReview), raise(statusmsg::kDecideChief), kApproved,
             kReturned, kReceived);
}

}  // namespace rpt::reg
