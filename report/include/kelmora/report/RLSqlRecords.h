/// @file
/// Records from a database, read forward only as the report goes (see TRLRecordStream), through
/// Qt SQL: SQLite files as the embedded default, PostgreSQL servers through the QPSQL driver.
///
///   sqlite:PATH                                         an existing SQLite file, opened read-only
///   postgresql://USER[:PASSWORD]\@HOST[:PORT]/DATABASE   a PostgreSQL server ("postgres://" too);
///   postgresql://USER@/DATABASE?host=/run/postgresql    a server on a local socket directory
///   ...?port=5433&sslmode=require                       the port, and other connection settings
///                                                       passed on to the server's client library
///
/// The records only read. A server's query runs in a read-only transaction, and must be a single
/// statement (a COMMIT before a second one would leave that transaction): a query of several
/// statements is refused before connecting, a statement that writes fails with the server's
/// message.
///
/// A query that takes long before its first row, or between rows, can be stopped from another
/// thread (Interrupt), or by a check the stream polls while it lives: the database then ends the
/// query, and the stream fails as it would on any other fault.
///
/// Columns are the query's result columns; values become the texts a report prints: texts as
/// they are, numbers as records print numbers (exact decimals keep their digits), dates and times
/// in ISO 8601, true and false as "True" and "False", NULL as empty text. A BLOB or bytea that
/// holds UTF-8 is its text; any other (a picture) becomes a "data:application/octet-stream;base64,"
/// URI, which keeps every byte and which TRLImage's Expression shows as a picture.
#pragma once

#include <kelmora/report/RLRecordStream.h>

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

class QSqlDatabase;
class QSqlQuery;

namespace Kelmora {

class TRLSqlRecordStream : public TRLRecordStream {
public:
    /// A check, called on a thread of the stream's own every few tens of milliseconds while the
    /// stream lives, that says when to stop the query (a termination signal, say).
    using StopCheck = std::function<bool()>;

    /// Connects and runs the query. Raises TRLException with one line naming what failed: the
    /// URL, the driver, the connection (login), or the query. With stopRequested the query is
    /// interrupted once it answers true, also before its first row.
    TRLSqlRecordStream(const QString& url, const QString& query, StopCheck stopRequested = {},
                       QObject* parent = nullptr);
    ~TRLSqlRecordStream() override;

    /// The named parameters of the query (":id" gives "id"), each once in the order first
    /// written, outside quoted texts, names and comments; "::" is a cast.
    static QStringList QueryParameters(const QString& query);
    const QStringList& Parameters() const { return parameters_; }
    /// A query with parameters is prepared, not run, by the constructor: Run executes it with
    /// values for its Parameters, in their order (a null QVariant, or one missing, is NULL),
    /// on the connection the stream keeps, and its rows start over. The values are bound, never
    /// written into the text. Raises TRLException as the constructor does.
    void Run(const QVariantList& values);

    /// Asks the database to end the query it runs for the stream; the running or next read then
    /// fails, saying that the query was stopped. Safe from any thread, and at any time while the
    /// stream lives. Works where the driver uses the system's client library (SQLite, libpq).
    void Interrupt();

    /// The URL without its password (in the authority or as a query item), for messages.
    static QString DisplayUrl(const QString& url);

protected:
    bool ReadRecord(TRLRecordRow& row) override;

private:
    class TStopper;
    /// The query's failure: that it was stopped when it was.
    [[noreturn]] void Fail(const QString& what, const QString& reason) const;
    /// Takes the result's columns as the fields.
    void TakeColumns();

    QString connection_;
    QString displayUrl_;
    std::unique_ptr<TStopper> stopper_;
    std::unique_ptr<QSqlQuery> query_;
    QStringList parameters_;
    int columns_ = 0;
};

/// A connection, under the given name and not yet opened, to the PostgreSQL server that a
/// postgresql:// URL names, read as above (the user, the host or a ?host= socket directory, the
/// port, the database, other settings passed on; a password, when the URL holds none, is the
/// client library's to find: PGPASSWORD, ~/.pgpass). Raises TRLException when the URL is none
/// or the driver is not installed. For programs that keep their own data on such a server.
QSqlDatabase AddPostgresConnection(const QString& url, const QString& connection);

/// A records stream over the rows of query in the database at url (see TRLSqlRecordStream).
std::unique_ptr<TRLRecordStream> OpenSqlRecords(const QString& url, const QString& query,
                                                TRLSqlRecordStream::StopCheck stopRequested = {});

} // namespace Kelmora
