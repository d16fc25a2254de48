// The texts of the data side that the user sees, each defined once.
#pragma once

#include <QString>

namespace datamsg {

QString notBrowsing();                              // a move or edit on a closed data set
QString notEditing();                               // a value set outside edit or insert
QString readOnlyDataSet();                          // a change to a data set that cannot change
QString readOnlyField(const QString& displayName);  // a value set on a read-only field
QString fieldNotFound(const QString& fieldName);
QString invalidValue(const QString& text, const QString& displayName);
QString requiredField(const QString& displayName);  // a required field left empty at post
QString providerMissing(const QString& providerName);
QString providerReadOnly(const QString& providerName);  // a change sent to a provider without keys
QString nulCharacter(const QString& fieldName);         // a text holding U+0000
QString changedByOtherUser();                           // update or delete matched no row
QString duplicateKeyInsert();
QString duplicateKeyUpdate();
QString foreignKey();
QString notNull();
QString checkFailed();
QString databaseBusy();
QString connectionLost();
// The lost connection with the engine's text on a line of its own (when there is one).
QString connectionLostDetail(const QString& nativeText);
QString noRight();
QString failedTransaction();
QString statementFailed();
QString commitRolledBack();  // a commit the engine turned into rollback
QString noTransaction();
QString notConnected();
QString dataSetEmpty();     // delete or edit on a data set without records
QString transactionOpen();  // a transaction started while one is open
QString cannotConnect();    // a connection that could not be opened
QString parameterNotFound(const QString& name);
QString badProviderRequest();            // a data request the provider does not understand
QString badChange(const QString& what);  // a change the provider cannot map to its table
QString notApplied();
QString singleStatement();  // a selection of several statements                    // a change not
                            // kept because the apply stopped

}  // namespace datamsg
