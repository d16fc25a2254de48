/*
 * Builds the user-visible texts of the data side, so that callers raise or return them without
 * wording anything themselves. Each function returns a fresh QString and keeps no state; those
 * with a parameter put the name or value into the sentence. The only one that chooses between
 * wordings is connectionLostDetail, which falls back on connectionLost.
 */
#include "platform/data/DataMessages.h"

namespace datamsg {

QString notBrowsing() {
    return QStringLiteral("資料集尚未開啟");
}
QString notEditing() {
    return QStringLiteral("資料集不在編輯或新增狀態");
}
QString readOnlyDataSet() {
    return QStringLiteral("資料集不可修改");
}
QString readOnlyField(const QString& displayName) {
    return QStringLiteral("欄位「%1」不可修改").arg(displayName);
}
QString fieldNotFound(const QString& fieldName) {
    return QStringLiteral("找不到欄位「%1」").arg(fieldName);
}
QString invalidValue(const QString& text, const QString& displayName) {
    // Both placeholders are filled by one arg call, so a value the user typed is not searched for
    // markers. With the text "%2" the message shows "%2" as typed; two chained calls would put the
    // field name there.
    return QStringLiteral("「%1」不是欄位「%2」的有效值").arg(text, displayName);
}
QString requiredField(const QString& displayName) {
    return QStringLiteral("欄位「%1」必須有值").arg(displayName);
}
QString providerMissing(const QString& providerName) {
    return QStringLiteral("找不到資料提供者「%1」").arg(providerName);
}
QString providerReadOnly(const QString& providerName) {
    return QStringLiteral("資料提供者「%1」沒有鍵值欄位，資料只能查詢，無法異動").arg(providerName);
}
QString nulCharacter(const QString& fieldName) {
    return QStringLiteral("欄位「%1」含有空字元 (NUL)，資料庫無法儲存").arg(fieldName);
}
QString changedByOtherUser() {
    return QStringLiteral("資料已被其他使用者異動,資料無法更新,");
}
QString duplicateKeyInsert() {
    return QStringLiteral("鍵值重覆,資料無法新增！");
}
QString duplicateKeyUpdate() {
    return QStringLiteral("鍵值重覆,資料無法更新！");
}
QString foreignKey() {
    return QStringLiteral("資料與其他資料的關聯不符，無法異動");
}
QString notNull() {
    return QStringLiteral("必要的欄位沒有值，無法異動");
}
QString checkFailed() {
    return QStringLiteral("資料不符合資料庫的檢查條件，無法異動");
}
QString databaseBusy() {
    return QStringLiteral("資料庫正被其他使用者使用中，等候逾時，請稍後再試");
}
QString connectionLost() {
    return QStringLiteral("與資料庫的連線已中斷");
}
// Engine texts often end in a line break, so the text is trimmed before it is tested and appended.
// An input of " timeout\n" adds a carriage return, the label and "timeout"; an empty or blank
// input gives the plain message without a dangling label.
QString connectionLostDetail(const QString& nativeText) {
    const QString text = nativeText.trimmed();
    if (text.isEmpty()) return connectionLost();
    return connectionLost() + QStringLiteral("\r錯誤訊息：") + text;
}
QString noRight() {
    return QStringLiteral("沒有權限執行此項資料庫作業，請洽系統管理員");
}
QString failedTransaction() {
    return QStringLiteral("交易中先前的指令已失敗，整筆交易必須取消");
}
QString statementFailed() {
    return QStringLiteral("資料庫指令執行失敗");
}
QString commitRolledBack() {
    return QStringLiteral("交易無法確認，資料庫已取消整筆交易");
}
QString noTransaction() {
    return QStringLiteral("目前沒有進行中的交易");
}
QString notConnected() {
    return QStringLiteral("尚未連線到資料庫");
}

QString dataSetEmpty() {
    return QStringLiteral("資料集沒有資料");
}
QString transactionOpen() {
    return QStringLiteral("已有進行中的交易");
}
QString cannotConnect() {
    return QStringLiteral("無法連線到資料庫");
}
QString parameterNotFound(const QString& name) {
    return QStringLiteral("找不到參數「%1」").arg(name);
}
QString badProviderRequest() {
    return QStringLiteral("資料提供者無法處理這項要求");
}
QString badChange(const QString& what) {
    return QStringLiteral("異動資料不完整：%1").arg(what);
}
QString singleStatement() {
    return QStringLiteral("查詢指令只能有一道敘述");
}
QString notApplied() {
    return QStringLiteral("錯誤過多，異動已全部取消，這筆資料沒有寫入");
}

}  // namespace datamsg
