// The register's messages about several hosts: finding the leader, a failover, backups.
#pragma once

namespace rpt::reg::msg {

// UTF-16 templates for the messages about finding a leader, a lost commit and backups. A caller
// wraps one in QString::fromUtf16 and fills %1, %2 and so on with arg, so a change to the
// numbering must be matched at each place that fills it. For this first one, %1 is the count of
// endpoints and %2 the count of hosts, in that order.
inline constexpr const char16_t* kRestCount =
    u"patroni= 列出 %1 個 REST 位址，但主機有 %2 台；請每台主機各列一個 (沒有的留空)";
inline constexpr const char16_t* kNoLeader =
    u"沒有主機的 Patroni 表示自己是主要伺服器 (等了 %1 秒)；叢集可能正在切換，或 Patroni 停止了。"
    u"請管理者以 patronictl list 查看";
inline constexpr const char16_t* kTwoLeaders =
    u"有兩台主機的 Patroni 都表示自己是主要伺服器: %1 與 %2；為免資料分歧，暫不寫入";
inline constexpr const char16_t* kRestAnswer = u"主機 %1 的 Patroni (%2): %3";
inline constexpr const char16_t* kRestNoAnswer = u"沒有回應 (%1)";
inline constexpr const char16_t* kRestNotLeader = u"不是主要伺服器 (HTTP %1)";
inline constexpr const char16_t* kLeaderInRecovery =
    u"Patroni 指出的主要伺服器 %1 仍在復原中 (唯讀)，不能寫入";
inline constexpr const char16_t* kSplitBrain =
    u"主機 %1 與 %2 都可以寫入：資料已可能分歧，為免登記寫到兩處，拒絕寫入 (仍可查詢)。"
    u"請管理者決定哪一台是主要伺服器，將另一台停止，"
    u"以 pg_rewind 或 pg_basebackup -R 重建為備援主機後再啟動";
inline constexpr const char16_t* kWaitingLeader = u"等待主要伺服器 (叢集切換中)…";
inline constexpr const char16_t* kReconnected = u"已重新連線到 %1";
// Here %1 is itself a message: the importer's confirmAfterLoss puts in kFoundCommitted when its
// lookup finds the row, else kFoundNotCommitted.
inline constexpr const char16_t* kCommitUnknown =
    u"提交時連線中斷，重新連線後確認: %1";
inline constexpr const char16_t* kFoundCommitted = u"已寫入 (未重複)";
// Used by the importer only once the second import has registered the file, with that import's own
// message added after it.
inline constexpr const char16_t* kFoundNotCommitted = u"未寫入，已重新登記";
inline constexpr const char16_t* kStatusRedone = u"未寫入，已重新變更";

}  // namespace rpt::reg::msg

namespace rpt::reg::msg {

inline constexpr const char16_t* kBackupFailed = u"備份失敗，未寫出 %1: %2";
inline constexpr const char16_t* kRestoreFailed = u"還原失敗: %1";
inline constexpr const char16_t* kRestoreTargetUsed =
    u"目的地 %1 已有登記資料；還原只寫入尚無登記的地方 (新的檔案或空的資料庫)，以免覆蓋現有資料";
inline constexpr const char16_t* kNotSqliteBackup = u"%1 不是 SQLite 登記資料庫的備份";
inline constexpr const char16_t* kNotPgBackup =
    u"%1 不是 PostgreSQL 登記資料庫的備份 (pg_dump 自訂格式)";
inline constexpr const char16_t* kNoClientProgram =
    u"找不到 PostgreSQL 的用戶端程式 %1 (請安裝 postgresql-client)";
inline constexpr const char16_t* kProgramFailed = u"%1 失敗 (結束碼 %2): %3";

}  // namespace rpt::reg::msg
