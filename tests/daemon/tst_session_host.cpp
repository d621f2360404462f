// SPDX-FileCopyrightText: 2026 Ostrel app store developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The real host loading the real plug-in, with the app-store daemon and the
// lock service as peers on a private system bus.

#include "bus_helpers.h"
#include "own_user.h"
#include "proxy_settings.h"
#include "session_processes.h"
#include "system_files.h"
#include "test_main.h"

#include <QDBusInterface>
#include <QJsonArray>

#include <csignal>
#include <memory>

using namespace ProxySettings;

// Stops the test function when the expected calls did not arrive.
#define EXPECT_PROXY_CALLS(count)                                                                  \
    do {                                                                                           \
        expectProxyCalls(count);                                                                   \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

namespace {

const QString kName = QStringLiteral("com.ostrel.appstore.daemon");

QStringList proxyArgs(const QJsonObject &call)
{
    QStringList args;
    for (const auto &arg : call.value(QLatin1String("args")).toArray())
        args.append(arg.toString());
    return args;
}

QString payload(const QString &http, const QString &socks)
{
    return QStringLiteral("{\"SOCKS_SERVER\":\"%2\",\"all_proxy\":\"%2\",\"auto_proxy\":\"\","
                          "\"ftp_proxy\":\"\",\"http_proxy\":\"%1\",\"https_proxy\":\"\","
                          "\"no_proxy\":\"\"}")
        .arg(http, socks);
}

void emitUserChanged(const QString &user)
{
    QDBusInterface control(QStringLiteral("org.ostrel.kse.LockService1"),
                           QStringLiteral("/org/ostrel/kse/LockService1"),
                           QStringLiteral("org.ostrel.test.LockService"),
                           QDBusConnection::systemBus());
    QVERIFY(control.call(QStringLiteral("EmitUserChanged"), user).type() ==
            QDBusMessage::ReplyMessage);
}

} // namespace

class TestSessionHost : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Peer> m_daemon;
    std::unique_ptr<Peer> m_lock;
    std::unique_ptr<Host> m_host;
    bool m_loginNameSet = false;
    SystemFiles m_withoutOwnEntry;

    bool startDaemon()
    {
        m_daemon = std::make_unique<Peer>();
        return m_daemon->start(QStringLiteral(DAEMON_PEER_PATH));
    }

    bool startLock(const QStringList &arguments = {})
    {
        m_lock = std::make_unique<Peer>();
        return m_lock->start(QStringLiteral(LOCK_PEER_PATH), arguments);
    }

    Host &startHost(const QStringList &arguments = {}, const QStringList &wrapper = {})
    {
        m_host = std::make_unique<Host>();
        if (!m_host->start(arguments, wrapper))
            qWarning() << "host did not start:" << m_host->errorLines();
        return *m_host;
    }

    // Waits for the count of SetSystemProxy calls, then checks no more come.
    void expectProxyCalls(int count)
    {
        QTRY_COMPARE_WITH_TIMEOUT(proxyCalls().size(), count, 10000);
        QTest::qWait(300);
        QCOMPARE(proxyCalls().size(), count);
    }

    QList<QJsonObject> proxyCalls() { return m_daemon->calls(QStringLiteral("SetSystemProxy")); }

private Q_SLOTS:
    void initTestCase() { m_loginNameSet = !ownLoginName().isEmpty(); }

    void init()
    {
        reset();
        QVERIFY(startDaemon());
        QVERIFY(startLock());
    }

    void cleanup()
    {
        if (m_host)
            QCOMPARE(m_host->stop(), 0);
        m_host.reset();
        m_daemon.reset();
        m_lock.reset();
    }

    void answersHelp()
    {
        QProcess host;
        host.start(QStringLiteral(HOST_PATH), {QStringLiteral("--help")});
        QVERIFY(host.waitForFinished());
        QCOMPARE(host.exitCode(), 0);
        QVERIFY(host.readAllStandardOutput().contains("KpxRegister"));
    }

    void registersOnTheSessionBus()
    {
        Host &host = startHost();
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        QVERIFY(bus->isServiceRegistered(kName));
        QCOMPARE(qint64(bus->servicePid(kName).value()), host.pid());
        QCOMPARE(introspectInterface(QDBusConnection::sessionBus(), kName,
                                     QStringLiteral("/com/ostrel/appstore/daemon"), kName),
                 QStringLiteral("<method name=\"Instance\"> </method>"));

        const QString started = QStringLiteral("debug|Ostrel Appstore Session Daemon started");
        QVERIFY(callInstance(QDBusConnection::sessionBus(), kName));
        QTRY_COMPARE(host.pluginLines().count(started), 1);
        QVERIFY(callInstance(QDBusConnection::sessionBus(), kName));
        QTRY_COMPARE(host.pluginLines().count(started), 2);

        QCOMPARE(host.stop(), 0);
        QVERIFY(host.outputLines().contains(QStringLiteral("KpxUnRegister: 0")));
        QTRY_VERIFY(!bus->isServiceRegistered(kName));
    }

    void refusesASecondHost()
    {
        startHost();
        EXPECT_PROXY_CALLS(1);
        Host second;
        QVERIFY(second.start({}));
        QTRY_VERIFY(second.pluginLines().contains(QStringLiteral("warning|Register D-Bus failed")));
        const QStringList lines = second.pluginLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(
            lines.at(0).startsWith(QLatin1String("critical|Register D-Bus service failed: \"")),
            qPrintable(lines.at(0)));
        EXPECT_PROXY_CALLS(1); // no bridge in the second host
        QCOMPARE(second.stop(), 0);
        QVERIFY(second.outputLines().contains(QStringLiteral("KpxUnRegister: 0")));
    }

    void usesTheHostsConnectionWhenNamed()
    {
        Host &host =
            startHost({QStringLiteral("--connection"), QStringLiteral("  plugin-link \t")});
        const QStringList output = host.outputLines().filter(QStringLiteral("connection: "));
        QCOMPARE(output.size(), 1);
        const QString unique = output.first().mid(int(qstrlen("connection: ")));
        QVERIFY(unique.startsWith(QLatin1Char(':')));
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kName));
        QCOMPARE(introspectInterface(QDBusConnection::sessionBus(), unique,
                                     QStringLiteral("/com/ostrel/appstore/daemon"), kName),
                 QStringLiteral("<method name=\"Instance\"> </method>"));
        QVERIFY(callInstance(QDBusConnection::sessionBus(), unique));
    }

    void reportsTheProxyEnvironment()
    {
        if (m_loginNameSet)
            QSKIP("this session has a login name; the user name would come from it");
        startHost();
        EXPECT_PROXY_CALLS(1);
        QList<QJsonObject> calls = proxyCalls();
        QCOMPARE(proxyArgs(calls.at(0)), QStringList({ownPasswordEntryName(), nonePayload()}));

        setHttpProxySettings();
        set(QString(), QStringLiteral("mode"), QStringLiteral("manual"));
        EXPECT_PROXY_CALLS(3);
        calls = proxyCalls();
        QCOMPARE(proxyArgs(calls.at(1)).at(1),
                 payload(QStringLiteral("http://web.example:3128"), QString()));
        QCOMPARE(proxyArgs(calls.at(2)).at(1),
                 payload(QStringLiteral("http://web.example:3128"),
                         QStringLiteral("socks5://socks.example:1080")));
        QCOMPARE(m_host->pluginLines().filter(QStringLiteral("debug|System Proxy: {")).size(), 3);

        // Back to "none": one report of the empty environment.
        set(QString(), QStringLiteral("mode"), QStringLiteral("none"));
        EXPECT_PROXY_CALLS(4);
        calls = proxyCalls();
        QCOMPARE(proxyArgs(calls.at(3)).at(1), nonePayload());
    }

    void environmentFollowsTheDesktop()
    {
        Host &host = startHost();
        EXPECT_PROXY_CALLS(1);
        QCOMPARE(proxyVariables(host), QStringList());
        setHttpProxySettings();
        set(QString(), QStringLiteral("mode"), QStringLiteral("manual"));
        EXPECT_PROXY_CALLS(3);
        QCOMPARE(proxyVariables(host),
                 QStringList({QStringLiteral("SOCKS_SERVER=socks5://socks.example:1080"),
                              QStringLiteral("all_proxy=socks5://socks.example:1080"),
                              QStringLiteral("http_proxy=http://web.example:3128")}));
    }

    void keepsPasswordsOutOfTheLog()
    {
        set(QStringLiteral("http"), QStringLiteral("host"), QStringLiteral("web.example"));
        set(QStringLiteral("http"), QStringLiteral("port"), QStringLiteral("3128"));
        set(QStringLiteral("http"), QStringLiteral("use-authentication"), QStringLiteral("true"));
        set(QStringLiteral("http"), QStringLiteral("authentication-user"), QStringLiteral("alice"));
        set(QStringLiteral("http"), QStringLiteral("authentication-password"),
            QStringLiteral("pa:ss@word"));
        set(QString(), QStringLiteral("mode"), QStringLiteral("manual"));
        settle();
        startHost();
        EXPECT_PROXY_CALLS(1);
        const QList<QJsonObject> calls = proxyCalls();
        QVERIFY(proxyArgs(calls.at(0))
                    .at(1)
                    .contains(QLatin1String("http://alice:pa%3Ass%40word@web.example:3128")));
        const QStringList logged = m_host->pluginLines().filter(QStringLiteral("System Proxy:"));
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged.first().contains(QLatin1String("\"http://alice:***@web.example:3128\"")),
                 qPrintable(logged.first()));
        QVERIFY(!m_host->errorLines().join(QLatin1Char('\n')).contains(QLatin1String("pa%3Ass")));
    }

    void resendsWhenThisUserBecomesCurrent()
    {
        if (m_loginNameSet)
            QSKIP("this session has a login name; the user name would come from it");
        startHost();
        EXPECT_PROXY_CALLS(1);
        const QString first = proxyArgs(proxyCalls().at(0)).at(1);
        emitUserChanged(QStringLiteral("someone-else"));
        EXPECT_PROXY_CALLS(1);
        emitUserChanged(ownPasswordEntryName());
        emitUserChanged(ownPasswordEntryName());
        EXPECT_PROXY_CALLS(3);
        const QList<QJsonObject> calls = proxyCalls();
        for (const QJsonObject &call : calls)
            QCOMPARE(proxyArgs(call), QStringList({ownPasswordEntryName(), first}));
    }

    void findsTheUserName_data()
    {
        QTest::addColumn<QStringList>("wrapper");
        QTest::addColumn<QStringList>("lockArguments");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("lockCalls");
        QTest::addColumn<QString>("warning");

        const QStringList withLogin = {
            QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("echo 1 > /proc/self/loginuid && exec \"$@\""), QStringLiteral("sh")};
        // This user, in a mount namespace whose /etc/passwd lacks its entry
        // (the buses, outside it, still know the user).
        m_withoutOwnEntry.hideOwnPasswordEntry();
        const QStringList noEntry = m_withoutOwnEntry.wrapper();
        QTest::newRow("login name") << withLogin << QStringList() << "daemon" << 0 << QString();
        QTest::newRow("password entry")
            << QStringList() << QStringList() << ownPasswordEntryName() << 0 << QString();
        QTest::newRow("lock service name")
            << noEntry << QStringList({"--reply", "{\"Name\": \" alice \", \"Uid\": 1}"}) << "alice"
            << 1 << QString();
        QTest::newRow("lock service uid")
            << noEntry << QStringList({"--reply", "{\"Name\": \"\", \"Uid\": 1}"}) << "daemon" << 1
            << QString();
        QTest::newRow("uid written 1.0")
            << noEntry << QStringList({"--reply", "{\"Uid\": 1.0}"}) << "daemon" << 1 << QString();
        // Read as 0 they would make the session root's.
        for (const char *uid : {"\"abc\"", "0.5", "-1", "4294967295", "true"}) {
            const QString reply = QStringLiteral("{\"Uid\": %1}").arg(QLatin1String(uid));
            QTest::newRow(qPrintable("uid " + QString::fromLatin1(uid)))
                << noEntry << QStringList({"--reply", reply}) << "" << 1
                << "warning|CurrentUser Uid is not a user id: \"" +
                       QString(reply).replace(QLatin1Char('"'), QLatin1String("\\\"")) + '"';
        }
        QTest::newRow("not an object")
            << noEntry << QStringList({"--reply", "[\"alice\"]"}) << "" << 1
            << "warning|Parse CurrentUser failed: \"no error occurred\" \"[\\\"alice\\\"]\"";
        QTest::newRow("not json")
            << noEntry << QStringList({"--reply", "alice"}) << "" << 1
            << "warning|Parse CurrentUser failed: \"illegal value\" \"alice\"";
        QTest::newRow("no arguments") << noEntry << QStringList({"--no-arguments"}) << "" << 1
                                      << "warning|CurrentUser replied without arguments";
        QTest::newRow("error") << noEntry << QStringList({"--error"}) << "" << 1 << QString();
    }

    void findsTheUserName()
    {
        QFETCH(QStringList, wrapper);
        QFETCH(QStringList, lockArguments);
        QFETCH(QString, expected);
        QFETCH(int, lockCalls);
        QFETCH(QString, warning);
        if (m_loginNameSet && QByteArray(QTest::currentDataTag()) != "login name")
            QSKIP("this session has a login name, which comes first");
        QVERIFY(startLock(lockArguments));
        Host &host = startHost({}, wrapper);
        EXPECT_PROXY_CALLS(1);
        const QList<QJsonObject> calls = proxyCalls();
        QCOMPARE(proxyArgs(calls.at(0)).at(0), expected);
        QCOMPARE(m_lock->calls(QStringLiteral("CurrentUser")).size(), lockCalls);
        const QStringList warnings =
            host.pluginLines().filter(QRegularExpression(QStringLiteral("^warning\\|")));
        QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList({warning}));
    }

    // The daemon owns its name and answers nothing: the host's start does not
    // wait for it, and the bridge made then works once a daemon answers.
    void startsBesideAHungDaemon()
    {
        m_daemon = std::make_unique<Peer>();
        QVERIFY(m_daemon->start(QStringLiteral(DAEMON_PEER_PATH), {QStringLiteral("--hang")}));
        m_host = std::make_unique<Host>();
        QVERIFY(m_host->start({}));
        QVERIFY(callInstance(QDBusConnection::sessionBus(), kName));
        QVERIFY(startDaemon());
        setHttpProxySettings();
        set(QString(), QStringLiteral("mode"), QStringLiteral("manual"));
        QTRY_VERIFY_WITH_TIMEOUT(!proxyCalls().isEmpty(), 10000);
        QVERIFY(proxyArgs(proxyCalls().constLast())
                    .at(1)
                    .contains(QLatin1String("socks5://socks.example:1080")));
    }

    // As a session manager that unloads a plug-in it no longer uses: the
    // plug-in's singletons go on living with their callbacks.
    void survivesAHostThatUnloadsIt()
    {
        Host &host = startHost({QStringLiteral("--unload")});
        QTRY_VERIFY(host.outputLines().contains(QStringLiteral("unloaded: 1")));
        setHttpProxySettings();
        set(QString(), QStringLiteral("mode"), QStringLiteral("manual"));
        QCOMPARE(runTool(QStringLiteral("dconf"),
                         {QStringLiteral("write"),
                          QStringLiteral("/ostrel-app-store/org.ostrel.app-store/log_rules"),
                          QStringLiteral("'x.debug=true'")}),
                 0);
        QCOMPARE(runTool(QStringLiteral("dconf"), {QStringLiteral("reset"), QStringLiteral("-f"),
                                                   QStringLiteral("/ostrel-app-store/")}),
                 0);
        // The environment still follows the desktop; the bridge, gone, reports nothing.
        QTRY_COMPARE(proxyVariables(host).size(), 3);
        EXPECT_PROXY_CALLS(1);
        m_daemon.reset();
        QVERIFY(startDaemon());
        QVERIFY(startLock());
        emitUserChanged(ownSessionUserName());
        EXPECT_PROXY_CALLS(0);
    }

    void keepsWorkingWithoutTheDaemon()
    {
        if (m_loginNameSet)
            QSKIP("this session has a login name; the user name would come from it");
        m_daemon.reset();
        m_lock.reset();
        startHost();
        QTest::qWait(300);
        QVERIFY(startDaemon());
        setHttpProxySettings();
        set(QString(), QStringLiteral("mode"), QStringLiteral("manual"));
        EXPECT_PROXY_CALLS(2);
        QVERIFY(startLock());
        emitUserChanged(ownPasswordEntryName());
        EXPECT_PROXY_CALLS(3);
        const QList<QJsonObject> calls = proxyCalls();
        QCOMPARE(proxyArgs(calls.at(2)), proxyArgs(calls.at(1)));
    }

private:
    // The proxy variables of the host's environment, as it prints it on SIGUSR1.
    QStringList proxyVariables(Host &host)
    {
        const QString end = QStringLiteral("end of environment");
        const int printed = host.outputLines().count(end);
        if (host.pid() <= 0) // kill(0, ...) would signal this test
            return {QStringLiteral("(the host is not running)")};
        kill(pid_t(host.pid()), SIGUSR1);
        for (int i = 0; i < 200 && host.outputLines().count(end) == printed; ++i)
            QTest::qWait(50);
        if (host.outputLines().count(end) == printed)
            return {QStringLiteral("(the environment was not printed)")};
        QStringList lines = host.outputLines();
        lines = lines.mid(lines.lastIndexOf(QStringLiteral("environment:")));
        const QRegularExpression proxy(QStringLiteral("^  ((\\w+_proxy|SOCKS_SERVER)=.*)$"));
        QStringList variables;
        for (const QString &line : qAsConst(lines)) {
            const QRegularExpressionMatch match = proxy.match(line);
            if (match.hasMatch())
                variables.append(match.captured(1));
        }
        variables.sort();
        return variables;
    }

    void setHttpProxySettings()
    {
        set(QStringLiteral("http"), QStringLiteral("host"), QStringLiteral("web.example"));
        set(QStringLiteral("http"), QStringLiteral("port"), QStringLiteral("3128"));
        set(QStringLiteral("socks"), QStringLiteral("host"), QStringLiteral("socks.example"));
        set(QStringLiteral("socks"), QStringLiteral("port"), QStringLiteral("1080"));
    }
};

PRIVATE_DESKTOP_TEST_MAIN(TestSessionHost)
#include "tst_session_host.moc"
