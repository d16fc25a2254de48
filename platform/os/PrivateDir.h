// The user's private folder for the names that the programs of one user's session meet under
// (window-message sockets, the shared-memory block): a folder nobody else can create names in,
// found by one rule that every listener and sender shares. Also the check that the other end
// of a local socket runs as this user.
#pragma once

#include <QString>

namespace privatedir {

// The longest name made in the folder (a window-message socket's "w-" and digest), and the
// room of a local socket's address (sun_path, the final zero included): a folder whose names
// would not fit there is not used.
constexpr qsizetype kMaxNameLength = 24;
constexpr qsizetype kMaxSocketPath = 108;

// The first of these that is a real folder (not a link) owned by this user with mode 0700:
// $XDG_RUNTIME_DIR (made 0700 when named but missing); "rpt1106-<uid>" in the temporary folder
// ($TMPDIR, else /tmp), made 0700 when missing; "run-<uid>" in the user's cache folder
// (~/.cache/rpt1106), made 0700 when missing. A folder that fails the check is never used, nor
// changed, so another user's squatting of a name only moves the programs on to the next; one
// too deep for a socket's path (kMaxNameLength more bytes beyond kMaxSocketPath) is passed over
// too. Empty, with *error, when none will do.
QString path(QString* error = nullptr);

// Whether a folder is fit: a folder itself (not a link), owned by this user, mode 0700.
bool isPrivate(const QString& folder);

// Whether the peer of the connected local socket descriptor runs as uid (the current user by
// default); *peerUid gets the peer's user id when it can be had.
bool peerIsUser(qintptr descriptor, qint64 uid = -1, qint64* peerUid = nullptr);

}  // namespace privatedir
