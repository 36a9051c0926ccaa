// The update query against a real HTTPS server on the loopback interface, its certificate signed by a
// certificate authority the test makes with openssl and adds to the process's trusted ones. The
// digests are checked against the md5sum program.
#include "app/startup/productsettings.h"
#include "app/update/productupdatechecker.h"
#include "app/update/updatecheck.h"
#include "document/settingsprovider.h"
#include "tests/support/md5sum.h"
#include "tests/support/testenvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The fixture hands both values to the checker, and the query test computes its expected digests
// from the same constants, so a change here moves both sides together.
const QString updateMachineId = QStringLiteral("kv-test-machine-7f3a");
const QString updateSalt = QStringLiteral("qwertyui");

// File names in the arguments are relative to folder, the process's working directory. A program
// that cannot start, runs past 30 seconds, crashes or exits with a nonzero code gives false.
bool runOpenssl(const QString &folder, const QStringList &arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(QStringLiteral("openssl"), arguments);
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

// A certificate authority and a server certificate for 127.0.0.1 that it signed.
struct TestCertificates
{
    QTemporaryDir folder;
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;

    // Works in four steps: write the extension file, make the self-signed authority, make the
    // server's key and signing request, and sign that request with the authority. The results are
    // then loaded from disk into the fields. The first step that fails ends it with false.
    bool make()
    {
        const QString dir = folder.path();
        QFile extensions(folder.filePath(QStringLiteral("server.ext")));
        if (!extensions.open(QIODevice::WriteOnly))
            return false;
        // The checker connects to a bare IP address, so the certificate names it as an IP entry
        // for the host check to match. The signing command takes this entry from the file through
        // -extfile.
        extensions.write("basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1\n");
        // Closing flushes the buffered text to disk, where the separate openssl process reads it.
        extensions.close();
        // Shared by both key-making commands. With -nodes the keys are written unencrypted, so
        // openssl asks for no passphrase and QSslKey can load the server key without one.
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        // The order matters: signing reads ca.pem and ca.key from the first command and server.csr
        // from the second. The || chain stops at the first failure.
        if (!runOpenssl(dir,
                        QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                            QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                        QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                        QStringLiteral("-subj"), QStringLiteral("/CN=Kv Test Authority")}) ||
            !runOpenssl(dir, QStringList{QStringLiteral("req")} + ec +
                                 QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                             QStringLiteral("-out"), QStringLiteral("server.csr"),
                                             QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}) ||
            !runOpenssl(dir, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                              QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                              QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                              QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"),
                              QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")}))
            return false;
        // An unreadable file gives an empty list, and value(0) then yields a null certificate,
        // which the last line of this method turns into false.
        authority = QSslCertificate::fromPath(folder.filePath(QStringLiteral("ca.pem"))).value(0);
        server = QSslCertificate::fromPath(folder.filePath(QStringLiteral("server.pem"))).value(0);
        QFile key(folder.filePath(QStringLiteral("server.key")));
        if (!key.open(QIODevice::ReadOnly))
            return false;
        serverKey = QSslKey(&key, QSsl::Ec);
        return !authority.isNull() && !server.isNull() && !serverKey.isNull();
    }
};

// Answers every GET with the status and body set, and remembers each connection and request target.
class LoopbackHttpsServer : public QTcpServer
{
public:
    LoopbackHttpsServer(const QSslCertificate &certificate, const QSslKey &key)
        : m_certificate(certificate)
        , m_key(key)
    {
    }

    // The body and status are read when a request is complete, not when the connection opens, so a
    // test can change them between checks.
    QByteArray body = "1.1.3";
    int status = 200;
    // Counted at the TCP level before any TLS handshake, so a connection whose handshake fails
    // counts too. Zero therefore means that no connection reached the server.
    int connections = 0;
    QList<QByteArray> targets;

protected:
    // Takes over the raw descriptor to wrap it in a TLS socket, so nothing goes through the base
    // class's queue of pending connections. The server is the socket's parent and deletes any that
    // are left when it is destroyed itself.
    void incomingConnection(qintptr descriptor) override
    {
        ++connections;
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // The certificate and key have to be in place before startServerEncryption begins the
        // handshake below.
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        // A request may arrive in several pieces. The handler's shared pointer keeps this
        // connection's buffer alive between readyRead signals, and the answer waits for the blank
        // line that ends the headers.
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n"))
                return;
            // The request line "GET /check.php?kvs=1 HTTP/1.1" splits at the spaces into method,
            // target and protocol, and value(1) takes the target. A line without spaces gives an
            // empty entry instead of an out-of-range access.
            targets << request->left(request->indexOf("\r\n")).split(' ').value(1);
            // Closing after each answer makes a later query open a new connection, which lets the
            // tests use the connection count as a count of queries.
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " Answer\r\nContent-Type: text/plain\r\n" +
                          "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
                          body);
            // Pending bytes are still written before the socket closes, so the answer is not cut
            // off.
            socket->disconnectFromHost();
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};

// The certificates and the changed default TLS configuration last for the whole suite, while the
// server, settings and application version are set up for each test. GoogleTest builds a new
// fixture object per test, so the server's counters start at zero each time.
class ProductUpdateCheckerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        certificates = new TestCertificates;
        // The result is only stored here. SetUp looks for the programs first and asserts it
        // afterwards, so a machine without openssl takes the skip path instead of failing.
        madeCertificates = certificates->make();
        if (madeCertificates) {
            previousConfiguration = new QSslConfiguration(QSslConfiguration::defaultConfiguration());
            // The checker creates its own network objects, so the test authority has to be added
            // to the process-wide default they start from. The untouched copy is kept for
            // TearDownTestSuite to put back.
            QSslConfiguration trusting = *previousConfiguration;
            trusting.addCaCertificate(certificates->authority);
            QSslConfiguration::setDefaultConfiguration(trusting);
        }
    }

    static void TearDownTestSuite()
    {
        // Null when the certificates could not be made, in which case the default configuration
        // was not changed either.
        if (previousConfiguration)
            QSslConfiguration::setDefaultConfiguration(*previousConfiguration);
        delete previousConfiguration;
        previousConfiguration = nullptr;
        delete certificates;
        certificates = nullptr;
    }

    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("md5sum")).isEmpty())
            KV_SKIP_WITHOUT_DEPENDENCY("openssl and md5sum");
        ASSERT_TRUE(madeCertificates) << "openssl did not make the test certificates";
        ASSERT_TRUE(QSslSocket::supportsSsl());
        server = std::make_unique<LoopbackHttpsServer>(certificates->server, certificates->serverKey);
        // No port is given, so the system picks a free one; makeChecker reads it back with
        // serverPort.
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.1.3"));
        settings = std::make_unique<SettingsProvider>(settingsFolder.filePath(QStringLiteral("settings.ini")),
                                                      QSettings::IniFormat);
    }

    // GoogleTest calls this even when SetUp skipped or failed, so it relies on no member that
    // SetUp creates.
    void TearDown() override { QCoreApplication::setApplicationVersion(QStringLiteral(KV_APP_VERSION)); }

    // With a parent, the QObject tree owns the checker as well, so callers that pass one release
    // the unique_ptr at once to avoid a double deletion.
    std::unique_ptr<ProductUpdateChecker> makeChecker(const QString &productId = QStringLiteral("94"),
                                                      QObject *parent = nullptr)
    {
        auto checker = std::make_unique<ProductUpdateChecker>(updateMachineId, productId, QStringLiteral("features"),
                                                              QStringLiteral("download"), parent);
        checker->setUpdateHost(QStringLiteral("127.0.0.1:") + QString::number(server->serverPort()));
        checker->setSalt(updateSalt);
        return checker;
    }

    // The versions a check announced; the check has finished.
    QStringList checkOnce(ProductUpdateChecker &checker)
    {
        // Both spies are connected before the check starts, so no signal is missed. The wait runs
        // the event loop, in which the server on this same thread accepts and answers.
        QSignalSpy finished(&checker, &ProductUpdateChecker::finished);
        QSignalSpy announced(&checker, &ProductUpdateChecker::newVersionAvalible);
        checker.check(30000);
        EXPECT_TRUE(finished.wait(30000));
        EXPECT_EQ(finished.count(), 1);
        QStringList versions;
        for (const QList<QVariant> &arguments : announced) {
            versions << arguments.value(0).toString();
            EXPECT_EQ(arguments.value(1).toString(), QStringLiteral("features"));
            EXPECT_EQ(arguments.value(2).toString(), QStringLiteral("download"));
        }
        return versions;
    }

    static TestCertificates *certificates;
    static bool madeCertificates;
    static QSslConfiguration *previousConfiguration;
    std::unique_ptr<LoopbackHttpsServer> server;
    QTemporaryDir settingsFolder;
    std::unique_ptr<SettingsProvider> settings;
};

TestCertificates *ProductUpdateCheckerTest::certificates = nullptr;
bool ProductUpdateCheckerTest::madeCertificates = false;
QSslConfiguration *ProductUpdateCheckerTest::previousConfiguration = nullptr;

// The notice shows at once and is recorded; the real one waits for a quiet moment.
UpdateCheck::Notice recordingNotice(QStringList *shown)
{
    // The list is held by pointer and has to outlive the UpdateCheck that uses the notice.
    UpdateCheck::Notice notice;
    notice.schedule = [](std::function<void()> function) { function(); };
    notice.show = [shown](const QString &version) { *shown << version; };
    return notice;
}

} // namespace

TEST_F(ProductUpdateCheckerTest, QueryNamesVersionProductAndTheSaltedDigests)
{
    for (const QString &productId : {QStringLiteral("94"), QStringLiteral("95")}) {
        auto checker = makeChecker(productId);
        checkOnce(*checker);
        ASSERT_EQ(server->targets.size(), 1);
        // The machine digest feeds the second one: h is taken over the product id, the 32 hex
        // digits of mid and the salt. Between the two products mid therefore stays the same while
        // h changes.
        const QString mid = kvtest::md5sumOf(updateMachineId + updateSalt);
        const QString h = kvtest::md5sumOf(productId + mid + updateSalt);
        ASSERT_EQ(mid.size(), 32);
        // Taking the target out empties the list, so the size check also holds in the second
        // round.
        EXPECT_EQ(QString::fromLatin1(server->targets.takeFirst()),
                  QStringLiteral("/check.php?kvs=1&pid=%1&mid=%2&h=%3&ver=1.1.3").arg(productId, mid, h));
    }
}

TEST_F(ProductUpdateCheckerTest, OnlyAWholeNewerVersionIsAnnouncedAndInNormalForm)
{
    // The installed version is 1.1.3, so 1.1.3 and 1.1.2 announce nothing. Normal form drops
    // surrounding white space and leading zeros, 01.02 becoming 1.2, but keeps the last zero of
    // 1.2.0. Other text around a number rejects the whole body. The 4003-byte body is rejected
    // although trimming would leave 2.0, and a status of 404 or 500 voids a well-formed version.
    const struct
    {
        int status;
        QByteArray body;
        QString announced; // empty: nothing
    } cases[] = {
        {200, "1.1.3", QString()},
        {200, "1.1.2", QString()},
        {200, "1.2", QStringLiteral("1.2")},
        {200, " 1.2.0\r\n", QStringLiteral("1.2.0")},
        {200, "01.02", QStringLiteral("1.2")},
        {200, "", QString()},
        {200, "1.2.0<img src=x>", QString()},
        {200, "1.2 beta", QString()},
        {200, "version 2", QString()},
        {200, "2.0" + QByteArray(4000, ' '), QString()},
        {404, "2.0", QString()},
        {500, "2.0", QString()},
    };
    for (const auto &c : cases) {
        server->status = c.status;
        server->body = c.body;
        auto checker = makeChecker();
        const QStringList announced = checkOnce(*checker);
        // Comparing whole lists also catches a version that is announced twice.
        EXPECT_EQ(announced, c.announced.isEmpty() ? QStringList() : QStringList{c.announced})
            << c.status << " " << c.body.left(40).toStdString();
    }
}

TEST_F(ProductUpdateCheckerTest, WithoutHostOrSaltNothingLeavesTheMachine)
{
    const struct
    {
        QString host;
        QString salt;
    } cases[] = {
        {QString(), updateSalt},
        {QStringLiteral("127.0.0.1:") + QString::number(server->serverPort()), QString()},
    };
    for (const auto &c : cases) {
        ProductUpdateChecker checker(updateMachineId, QStringLiteral("94"), QString(), QString());
        checker.setUpdateHost(c.host);
        checker.setSalt(c.salt);
        checker.check(5000);
        // Gives queued work a chance to run, so a request put off to the event loop would show up
        // in the checks below.
        QCoreApplication::processEvents();
        EXPECT_EQ(checker.findChild<QNetworkAccessManager *>(), nullptr);
        EXPECT_FALSE(checker.queryUrl().isValid());
    }
    // A build that names no host or salt (the default) makes a checker that asks nobody.
    if (ProductSettings::updateHost().isEmpty() || ProductSettings::digestSalt().isEmpty()) {
        // No setter is called, so this checker keeps its defaults. The condition around it keeps
        // the test from querying a real host in a build that names both values.
        ProductUpdateChecker editors(updateMachineId, QStringLiteral("94"), QString(), QString());
        editors.check(5000);
        EXPECT_EQ(editors.findChild<QNetworkAccessManager *>(), nullptr);
    }
    EXPECT_EQ(server->connections, 0);
}

TEST_F(ProductUpdateCheckerTest, ANewVersionIsAnnouncedOnceUntilChecksAreSwitchedOnAgain)
{
    server->body = "1.2";
    QStringList shown;
    // The first start: the query after the delay, the notice, the version remembered.
    {
        // Declared before check so that it is destroyed after it: the checker, its child, then
        // outlives the UpdateCheck that uses it.
        QObject application;
        auto *checker = makeChecker(QStringLiteral("94"), &application).release();
        // The delay of 0 still needs the event loop, so the notice and the spy are in place before
        // the query starts inside wait.
        UpdateCheck check(checker, settings.get(), &application, 0);
        check.setNotice(recordingNotice(&shown));
        QSignalSpy finished(checker, &ProductUpdateChecker::finished);
        ASSERT_TRUE(finished.wait(30000));
        EXPECT_EQ(shown, QStringList{QStringLiteral("1.2")});
        EXPECT_EQ(settings->updateCheckerShowedVersion(), QStringLiteral("1.2"));
        // Once per run, whoever asks again.
        check.checkOnce();
        QCoreApplication::processEvents();
        EXPECT_EQ(server->connections, 1);
    }
    // The next start hears of the same version and says nothing.
    QObject application;
    // A new checker and UpdateCheck on the same settings stand for a second start. The connection
    // count of 2 shows that the query was made, so the silence comes from the remembered version.
    auto *checker = makeChecker(QStringLiteral("94"), &application).release();
    UpdateCheck check(checker, settings.get(), &application, 0);
    check.setNotice(recordingNotice(&shown));
    QSignalSpy finished(checker, &ProductUpdateChecker::finished);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(server->connections, 2);
    EXPECT_EQ(shown, QStringList{QStringLiteral("1.2")});
    // Switched off and on: the remembered version is forgotten, a new query goes out and the same
    // version is announced again.
    settings->setUpdateCheckerEnabled(false);
    EXPECT_EQ(server->connections, 2);
    // Created after both starts, so it records only what switching on causes: first the version
    // being cleared, then 1.2 being stored again.
    QSignalSpy forgotten(settings.get(), &CSettingsStorage::updateCheckerShowedVersionChanged);
    settings->setUpdateCheckerEnabled(true);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(server->connections, 3);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1.2"), QStringLiteral("1.2")}));
    ASSERT_EQ(forgotten.count(), 2);
    EXPECT_EQ(forgotten.at(0).at(0).toString(), QString());
    EXPECT_EQ(forgotten.at(1).at(0).toString(), QStringLiteral("1.2"));
}

TEST_F(ProductUpdateCheckerTest, ChecksSwitchedOffOpenNoSocket)
{
    server->body = "1.2";
    // Switched off before the UpdateCheck exists, so it meets the setting already off when it is
    // constructed.
    settings->setUpdateCheckerEnabled(false);
    QStringList shown;
    QObject application;
    auto *checker = makeChecker(QStringLiteral("94"), &application).release();
    UpdateCheck check(checker, settings.get(), &application, 0);
    check.setNotice(recordingNotice(&shown));
    // What the start-up's timer runs, and whatever else was due.
    check.checkOnce();
    QCoreApplication::processEvents();
    EXPECT_EQ(checker->findChild<QNetworkAccessManager *>(), nullptr);
    EXPECT_EQ(server->connections, 0);
    EXPECT_TRUE(shown.isEmpty());
    // Switched on, the one query goes out.
    QSignalSpy finished(checker, &ProductUpdateChecker::finished);
    // The refused checkOnce above did not use up the run's single query, so switching on still
    // sends one, and the count of 1 shows that no second one follows it.
    settings->setUpdateCheckerEnabled(true);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(server->connections, 1);
    EXPECT_EQ(shown, QStringList{QStringLiteral("1.2")});
}
