/*
 * Checks TitleNotifier's desktop notifications over a private D-Bus. A recording object is
 * registered under TitleNotifier::kService and kPath on one connection while the notifier talks
 * through another, so each call crosses the bus. The test checks that nothing is sent while
 * disabled and checks the fields of each Notify call. It also checks that a later title replaces
 * the notification whose id the first call answered.
 */
#include "shell/TitleNotifier.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QObject>
#include <QTest>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

// The desktop's notification service as a stand-in on the private bus: it records each call.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        QString app;
        uint replaces = 0;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;

public slots:
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &hints, int timeout)
    {
        calls << Call{app, replaces, icon, summary, body, hints, timeout};
        // Ids start at 41 for the first call, so the test can see the notifier pass back the id it
        // was given.
        return 40 + uint(calls.size());
    }
};

bool waitFor(const std::function<bool()> &done)
{
    // Polls every 10 ms for up to 5 seconds; qWait runs the event loop, so bus messages are
    // delivered meanwhile.
    const QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(10);
    return done();
}

TEST(TitleNotifier, EachStartedTitleReplacesTheLastNotificationWhileEnabled)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << bus.error().toStdString();
    QDBusConnection serviceSide = QDBusConnection::connectToBus(bus.address(), "service");
    NotificationService service;
    ASSERT_TRUE(serviceSide.registerService(TitleNotifier::kService));
    ASSERT_TRUE(serviceSide.registerObject(TitleNotifier::kPath, &service,
                                           QDBusConnection::ExportAllSlots));

    TitleNotifier notifier(QDBusConnection::connectToBus(bus.address(), "program"));
    // Sent before setEnabled, so it must never reach the service.
    notifier.titleStarted("Nothing", "while", "disabled");
    notifier.setEnabled(true);
    notifier.titleStarted("Für Elise", "Beethoven, Ludwig van", "Piano & <Solo>");
    ASSERT_TRUE(waitFor([&] { return service.calls.size() == 1; }));
    QTest::qWait(200); // the answer with the notification's id comes back
    notifier.titleStarted("Gymnopédie", "Satie, Erik", "Piano");
    ASSERT_TRUE(waitFor([&] { return service.calls.size() == 2; }));
    QTest::qWait(50);
    ASSERT_EQ(service.calls.size(), 2) << "nothing while disabled";

    const NotificationService::Call &first = service.calls[0];
    EXPECT_EQ(first.app, "Tunevarium");
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_EQ(first.icon, "tunevarium");
    EXPECT_EQ(first.summary, "Für Elise");
    // The body joins artist and category with two spaces, an em dash and two spaces, and escapes
    // &, < and > as markup entities.
    EXPECT_EQ(first.body, "Beethoven, Ludwig van  \u2014  Piano &amp; &lt;Solo&gt;");
    EXPECT_EQ(first.hints.value("desktop-entry").toString(), "tunevarium");
    EXPECT_EQ(first.timeout, -1);
    EXPECT_EQ(service.calls[1].replaces, 41u) << "the first notification is replaced";

    // Named connections stay registered until disconnected, so both names are released here.
    QDBusConnection::disconnectFromBus("service");
    QDBusConnection::disconnectFromBus("program");
}

TEST(TitleNotifier, WithoutABusNothingHappens)
{
    TitleNotifier notifier(QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "none"));
    notifier.setEnabled(true);
    // There is no expectation: the test passes when enabling and sending on a connection to a
    // missing bus return without crashing.
    notifier.titleStarted("Title", "Artist", "Category");
    QTest::qWait(20);
    QDBusConnection::disconnectFromBus("none");
}

} // namespace

#include "TitleNotifierTest.moc"
