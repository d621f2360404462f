// SPDX-FileCopyrightText: 2026 Ostrel app store developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The manual proxy configurations and the system proxy monitor against real
// GSettings, driven from other processes through the desktop's own schemas.

#include "manual_proxy_config.h"
#include "proxy_settings.h"
#include "system_proxy_monitor.h"
#include "test_main.h"

#include <vgiosettings.h>

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QSignalSpy>
#include <QUrl>

using namespace ProxySettings;

namespace {

const QStringList kVariables = {"SOCKS_SERVER", "all_proxy",   "auto_proxy", "ftp_proxy",
                                "http_proxy",   "https_proxy", "no_proxy"};

QString env(const char *name)
{
    return qEnvironmentVariableIsSet(name) ? QString::fromUtf8(qgetenv(name))
                                           : QStringLiteral("<unset>");
}

void clearEnvironment()
{
    for (const QString &name : kVariables)
        qunsetenv(name.toLatin1().constData());
}

void setHttpProxy(const QString &host, int port)
{
    set(QStringLiteral("http"), QStringLiteral("host"), host);
    set(QStringLiteral("http"), QStringLiteral("port"), QString::number(port));
}

} // namespace

class TestProxyMonitor : public QObject
{
    Q_OBJECT

private:
    SystemProxyMonitor *m_monitor = nullptr;

    SystemProxyMonitor *monitor()
    {
        if (!m_monitor)
            m_monitor = new SystemProxyMonitor;
        return m_monitor;
    }

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<ManualProxyType>(); }

    void init()
    {
        reset();
        clearEnvironment();
    }

    void cleanup()
    {
        delete m_monitor;
        m_monitor = nullptr;
    }

    // VGioSettings

    void settingsNeverAbort()
    {
        VGioSettings missing(QStringLiteral("org.example.not.installed"));
        QVERIFY(missing.keys().isEmpty());
        QVERIFY(!missing.value(QStringLiteral("mode")).isValid());
        // A path that does not fit the schema's own is refused, not asserted on.
        VGioSettings wrongPath(QStringLiteral("com.ostrel.wrap.gnome.system.proxy"),
                               QStringLiteral("/elsewhere/"));
        QVERIFY(wrongPath.keys().isEmpty());

        VGioSettings proxy(QStringLiteral("com.ostrel.wrap.gnome.system.proxy.http"));
        QStringList keys = proxy.keys();
        keys.sort();
        QCOMPARE(keys, QStringList({"authenticationPassword", "authenticationUser", "enabled",
                                    "host", "port", "useAuthentication"}));
        QCOMPARE(proxy.value(QStringLiteral("port")), QVariant(8080));
        QCOMPARE(proxy.value(QStringLiteral("useAuthentication")), QVariant(false));
    }

    // ManualProxyConfig

    void manualConfigNeedsHostAndPort()
    {
        ManualProxyConfig config(Http);
        QVERIFY(!config.isValid()); // default port 8080, no host
        QCOMPARE(config.networkProxy().type(), QNetworkProxy::DefaultProxy);

        QSignalSpy spy(&config, &ManualProxyConfig::sigManualProxyConfigChanged);
        setHttpProxy(QStringLiteral("proxy.example"), 3128);
        settle();
        QVERIFY(config.isValid());
        QCOMPARE(spy.count(), 2); // the host made it valid, the port changed
        QCOMPARE(spy.at(0).at(0).value<ManualProxyType>(), Http);
        const QNetworkProxy proxy = config.networkProxy();
        QCOMPARE(proxy.type(), QNetworkProxy::HttpProxy);
        QCOMPARE(proxy.hostName(), QStringLiteral("proxy.example"));
        QCOMPARE(proxy.port(), quint16(3128));

        // The same value again changes nothing and emits nothing.
        set(QStringLiteral("http"), QStringLiteral("host"), QStringLiteral("proxy.example"));
        settle();
        QCOMPARE(spy.count(), 2);

        set(QStringLiteral("http"), QStringLiteral("port"), QStringLiteral("0"));
        settle();
        QVERIFY(!config.isValid());
        QCOMPARE(config.networkProxy().type(), QNetworkProxy::DefaultProxy);
        QVERIFY(config.networkProxy().hostName().isEmpty());
    }

    void manualConfigTruncatesThePort()
    {
        ManualProxyConfig config(Socks);
        set(QStringLiteral("socks"), QStringLiteral("host"), QStringLiteral("socks.example"));
        write(QStringLiteral("socks/port"), QStringLiteral("65536"));
        settle();
        QVERIFY(!config.isValid()); // 65536 is 0 in 16 bits
        write(QStringLiteral("socks/port"), QStringLiteral("65537"));
        settle();
        QVERIFY(config.isValid());
        QCOMPARE(config.networkProxy().port(), quint16(1));
        QCOMPARE(config.networkProxy().type(), QNetworkProxy::Socks5Proxy);
    }

    void manualConfigTypesByProtocol()
    {
        for (const auto &[type, child, proxyType] :
             {std::make_tuple(Https, "https", QNetworkProxy::HttpProxy),
              std::make_tuple(Ftp, "ftp", QNetworkProxy::FtpCachingProxy)}) {
            set(QString::fromLatin1(child), QStringLiteral("host"), QStringLiteral("h"));
            set(QString::fromLatin1(child), QStringLiteral("port"), QStringLiteral("21"));
            settle();
            ManualProxyConfig config(type);
            QVERIFY(config.isValid());
            QVERIFY(!config.useAuthentication()); // these schemas have no authentication keys
            QCOMPARE(config.networkProxy().type(), proxyType);
        }
    }

    void manualConfigFollowsAuthentication()
    {
        setHttpProxy(QStringLiteral("proxy.example"), 3128);
        // Credentials given while authentication is off are dropped.
        set(QStringLiteral("http"), QStringLiteral("authentication-user"), QStringLiteral("alice"));
        set(QStringLiteral("http"), QStringLiteral("authentication-password"),
            QStringLiteral("secret"));
        settle();
        ManualProxyConfig config(Http);
        QSignalSpy spy(&config, &ManualProxyConfig::sigManualProxyConfigChanged);
        QVERIFY(config.isValid());
        QVERIFY(config.networkProxy().user().isEmpty());

        // Switched on: user and password are not read again, so it is invalid.
        set(QStringLiteral("http"), QStringLiteral("use-authentication"), QStringLiteral("true"));
        settle();
        QVERIFY(config.useAuthentication());
        QVERIFY(!config.isValid());
        QVERIFY(spy.count() >= 1);

        set(QStringLiteral("http"), QStringLiteral("authentication-user"), QStringLiteral("bob"));
        settle();
        QVERIFY(!config.isValid()); // still no password
        set(QStringLiteral("http"), QStringLiteral("authentication-password"),
            QStringLiteral("pw"));
        settle();
        QVERIFY(config.isValid());
        QCOMPARE(config.networkProxy().user(), QStringLiteral("bob"));
        QCOMPARE(config.networkProxy().password(), QStringLiteral("pw"));

        const int before = spy.count();
        set(QStringLiteral("http"), QStringLiteral("use-authentication"), QStringLiteral("false"));
        settle();
        QCOMPARE(spy.count(), before + 1);
        QVERIFY(config.isValid());
        QVERIFY(config.networkProxy().user().isNull());
        QVERIFY(config.networkProxy().password().isNull());
    }

    void manualConfigIsInvalidWhenReceiversRun()
    {
        setHttpProxy(QStringLiteral("proxy.example"), 3128);
        settle();
        ManualProxyConfig config(Http);
        QList<bool> validity;
        connect(&config, &ManualProxyConfig::sigManualProxyConfigChanged, this,
                [&] { validity.append(config.isValid()); });
        set(QStringLiteral("http"), QStringLiteral("host"), QStringLiteral(""));
        settle();
        QCOMPARE(validity, QList<bool>({false}));
    }

    // SystemProxyMonitor

    void noneModeUnsetsEverything()
    {
        qputenv("http_proxy", "http://inherited:1");
        qputenv("no_proxy", "inherited");
        const QVariantMap environment = monitor()->getEnvironment();
        QCOMPARE(environment.keys(), kVariables);
        for (const QVariant &value : environment) {
            QCOMPARE(value.userType(), int(QMetaType::QString));
            QVERIFY(value.toString().isNull());
        }
    }

    void manualModeSetsTheVariables()
    {
        setHttpProxy(QStringLiteral("web.example"), 3128);
        set(QStringLiteral("https"), QStringLiteral("host"), QStringLiteral("secure.example"));
        set(QStringLiteral("https"), QStringLiteral("port"), QStringLiteral("443"));
        set(QStringLiteral("ftp"), QStringLiteral("host"), QStringLiteral("ftp.example"));
        set(QStringLiteral("ftp"), QStringLiteral("port"), QStringLiteral("2121"));
        set(QStringLiteral("socks"), QStringLiteral("host"), QStringLiteral("socks.example"));
        set(QStringLiteral("socks"), QStringLiteral("port"), QStringLiteral("1080"));
        set(QString(), QStringLiteral("ignore-hosts"), QStringLiteral("['localhost', '*.lan']"));
        set(QString(), QStringLiteral("mode"), QStringLiteral("manual"));
        settle();

        monitor();
        QCOMPARE(env("http_proxy"), QStringLiteral("http://web.example:3128"));
        QCOMPARE(env("https_proxy"), QStringLiteral("http://secure.example:443"));
        QCOMPARE(env("ftp_proxy"), QStringLiteral("http://ftp.example:2121"));
        QCOMPARE(env("SOCKS_SERVER"), QStringLiteral("socks5://socks.example:1080"));
        QCOMPARE(env("all_proxy"), QStringLiteral("socks5://socks.example:1080"));
        QCOMPARE(env("no_proxy"), QStringLiteral("localhost,*.lan"));
        QCOMPARE(env("auto_proxy"), QStringLiteral("<unset>"));
        const QVariantMap environment = monitor()->getEnvironment();
        QCOMPARE(environment.value(QStringLiteral("http_proxy")).toString(),
                 QStringLiteral("http://web.example:3128"));
        QVERIFY(environment.value(QStringLiteral("auto_proxy")).toString().isNull());

        // An empty ignore list sets an empty "no_proxy"; an invalid
        // configuration removes its variable.
        QSignalSpy spy(monitor(), &SystemProxyMonitor::sigEnvironmentChanged);
        set(QString(), QStringLiteral("ignore-hosts"), QStringLiteral("[]"));
        set(QStringLiteral("ftp"), QStringLiteral("port"), QStringLiteral("0"));
        settle();
        QCOMPARE(env("no_proxy"), QString());
        QCOMPARE(env("ftp_proxy"), QStringLiteral("<unset>"));
        QCOMPARE(spy.count(), 2);
    }

    void switchingToManualEmitsFiveTimes()
    {
        setHttpProxy(QStringLiteral("web.example"), 3128);
        set(QString(), QStringLiteral("ignore-hosts"), QStringLiteral("['a']"));
        settle();
        QSignalSpy spy(monitor(), &SystemProxyMonitor::sigEnvironmentChanged);
        set(QString(), QStringLiteral("mode"), QStringLiteral("manual"));
        settle();
        QCOMPARE(spy.count(), 5);
        QCOMPARE(env("http_proxy"), QStringLiteral("http://web.example:3128"));
        // "no_proxy" waits for the next change of the ignore list.
        QCOMPARE(env("no_proxy"), QStringLiteral("<unset>"));
        set(QString(), QStringLiteral("ignore-hosts"), QStringLiteral("['a', 'b']"));
        settle();
        QCOMPARE(env("no_proxy"), QStringLiteral("a,b"));
        QCOMPARE(spy.count(), 6);
        // A key the monitor does not handle emits nothing (settle() itself
        // changes one), and so does a manual change outside "manual".
        settle();
        QCOMPARE(spy.count(), 6);
        set(QString(), QStringLiteral("mode"), QStringLiteral("none"));
        settle();
        QCOMPARE(spy.count(), 7);
        setHttpProxy(QStringLiteral("other.example"), 8000);
        settle();
        QCOMPARE(spy.count(), 7);
        QCOMPARE(env("http_proxy"), QStringLiteral("<unset>"));
        set(QString(), QStringLiteral("mode"), QStringLiteral("manual"));
        settle();
        QCOMPARE(env("http_proxy"), QStringLiteral("http://other.example:8000"));
    }

    void autoModeUsesTheConfigurationUrl()
    {
        QSignalSpy spy(monitor(), &SystemProxyMonitor::sigEnvironmentChanged);
        set(QString(), QStringLiteral("mode"), QStringLiteral("auto"));
        settle();
        QCOMPARE(env("auto_proxy"), QString()); // set, though empty
        set(QString(), QStringLiteral("autoconfig-url"), QStringLiteral("http://wpad/wpad.dat"));
        settle();
        QCOMPARE(env("auto_proxy"), QStringLiteral("http://wpad/wpad.dat"));
        QCOMPARE(spy.count(), 2);

        setHttpProxy(QStringLiteral("web.example"), 3128);
        set(QString(), QStringLiteral("mode"), QStringLiteral("manual"));
        settle();
        QCOMPARE(env("auto_proxy"), QStringLiteral("<unset>"));
        const int before = spy.count();
        set(QString(), QStringLiteral("autoconfig-url"), QStringLiteral("http://other/wpad.dat"));
        settle();
        QCOMPARE(env("auto_proxy"), QStringLiteral("<unset>"));
        QCOMPARE(spy.count(), before + 1);
    }

    void unknownModeLeavesTheEnvironment()
    {
        qputenv("http_proxy", "http://inherited:1");
        qputenv("SOCKS_SERVER", "socks5://inherited:2");
        write(QStringLiteral("mode"), QStringLiteral("'bogus'"));
        settle();
        QCOMPARE(env("http_proxy"), QStringLiteral("http://inherited:1"));
        QSignalSpy spy(monitor(), &SystemProxyMonitor::sigEnvironmentChanged);
        write(QStringLiteral("mode"), QStringLiteral("'other'"));
        settle();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(monitor()->getEnvironment().value(QStringLiteral("SOCKS_SERVER")).toString(),
                 QStringLiteral("socks5://inherited:2"));
    }

    void escapesCredentialsInTheUrl_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ordinary") << "alice"
                                  << "s3cret!$&'()*+,;=~-_."
                                  << "http://alice:s3cret!$&'()*+,;=~-_.@proxy.example:3128";
        QTest::newRow("delimiters")
            << "dom@in:me"
            << "p@ss:w/rd?#%"
            << "http://dom%40in%3Ame:p%40ss%3Aw%2Frd%3F%23%25@proxy.example:3128";
        QTest::newRow("space and controls") << "a b"
                                            << "x\ty\u0001\u007f\u0085"
                                            << "http://a%20b:x%09y%01%7F%C2%85@proxy.example:3128";
        QTest::newRow("non-ascii stays") << "пользователь"
                                         << "密码 ü"
                                         << "http://пользователь:密码%20ü@proxy.example:3128";
    }

    void escapesCredentialsInTheUrl()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        setHttpProxy(QStringLiteral("proxy.example"), 3128);
        set(QStringLiteral("http"), QStringLiteral("use-authentication"), QStringLiteral("true"));
        set(QStringLiteral("http"), QStringLiteral("authentication-user"), user);
        set(QStringLiteral("http"), QStringLiteral("authentication-password"), password);
        set(QString(), QStringLiteral("mode"), QStringLiteral("manual"));
        settle();
        monitor();
        QCOMPARE(env("http_proxy"), expected);

        // What the environment is for: Qt's own system proxy lookup finds the
        // proxy, with user and password as they were given.
        const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(
            QNetworkProxyQuery(QUrl(QStringLiteral("http://www.example.org/"))));
        QVERIFY(!proxies.isEmpty());
        QCOMPARE(proxies.first().type(), QNetworkProxy::HttpProxy);
        QCOMPARE(proxies.first().hostName(), QStringLiteral("proxy.example"));
        QCOMPARE(proxies.first().port(), quint16(3128));
        QCOMPARE(proxies.first().user(), user);
        QCOMPARE(proxies.first().password(), password);
    }

    void resetsTheApplicationProxy()
    {
        setHttpProxy(QStringLiteral("web.example"), 3128);
        settle();
        monitor()->resetApplicationManualProxy();
        QCOMPARE(QNetworkProxy::applicationProxy().hostName(), QStringLiteral("web.example"));

        set(QStringLiteral("https"), QStringLiteral("host"), QStringLiteral("secure.example"));
        set(QStringLiteral("https"), QStringLiteral("port"), QStringLiteral("443"));
        settle();
        monitor()->resetApplicationManualProxy();
        QCOMPARE(QNetworkProxy::applicationProxy().hostName(), QStringLiteral("secure.example"));

        set(QStringLiteral("https"), QStringLiteral("port"), QStringLiteral("0"));
        set(QStringLiteral("http"), QStringLiteral("host"), QStringLiteral(""));
        set(QStringLiteral("ftp"), QStringLiteral("host"), QStringLiteral("ftp.example"));
        set(QStringLiteral("ftp"), QStringLiteral("port"), QStringLiteral("21"));
        settle();
        monitor()->resetApplicationManualProxy(); // FTP is never taken
        // Qt keeps a default application proxy as "no proxy".
        QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
        QVERIFY(QNetworkProxy::applicationProxy().hostName().isEmpty());
    }

    void instanceIsOneObject()
    {
        QCOMPARE(SystemProxyMonitor::instance(), SystemProxyMonitor::instance());
    }
};

PRIVATE_DESKTOP_TEST_MAIN(TestProxyMonitor)
#include "tst_proxy_monitor.moc"
