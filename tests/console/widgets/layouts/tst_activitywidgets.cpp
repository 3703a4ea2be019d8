/*
 * Tests the network activity lights and the dispatcher picture by comparing the pixmaps in their
 * named labels with images loaded from Qt resources. A local QObject that only declares the two
 * activity signals is handed to the lights to watch. The private slots updateLights and
 * updateFrame are invoked by name through QMetaObject::invokeMethod, so each timer tick can be
 * stepped by hand. Each test ends by waiting on the widget's own timer.
 */
#include "LayoutsTests.h"

#include <layouts/dispatcherActivityWidget.h>
#include <layouts/netActivityWidget.h>

#include <QLabel>
#include <QtTest>

namespace {

// Anything with the framed socket's two activity signals.
class ActivitySource : public QObject
{
    Q_OBJECT
signals:
    void rcvActivity();
    void sendActivity();
};

// Gives a null image when no label has that object name, or when the label holds no pixmap, so an
// unlit light tests as isNull.
QImage labelImage(QWidget *widget, const char *name)
{
    auto *label = widget->findChild<QLabel *>(QLatin1String(name));
    return label ? label->pixmap(Qt::ReturnByValue).toImage() : QImage();
}

// The image is converted to premultiplied ARGB because QImage equality also compares format, and a
// PNG loaded in another format would never equal the label's image.
QImage resourceImage(const QString &path)
{
    const QImage image(path);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage shown(QWidget *widget, const char *name)
{
    const QImage image = labelImage(widget, name);
    // A null image is returned as is, so callers can still tell an empty label by isNull.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class ActivityWidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    void lightsFollowTheTraffic()
    {
        const QImage on = resourceImage(QStringLiteral(":/Activity/Resources/netactivity/on_16.png"));
        const QImage off = resourceImage(QStringLiteral(":/Activity/Resources/netactivity/off_16.png"));
        QVERIFY(!on.isNull() && !off.isNull() && on != off);

        netActivityWidget lights;
        ActivitySource socket;
        // watch reports whether it connected to the object's two activity signals.
        QVERIFY(lights.watch(&socket));
        // Before any activity, neither label holds a pixmap at all, not even the off image.
        QVERIFY(shown(&lights, "receiveLight").isNull());
        QVERIFY(shown(&lights, "sendLight").isNull());

        emit socket.rcvActivity();
        QVERIFY(lights.receiveLit() && !lights.sendLit());
        QCOMPARE(shown(&lights, "receiveLight"), on);
        QVERIFY(shown(&lights, "sendLight").isNull());

        // One tick turns a lit receive light off, and a second tick leaves it off rather than
        // toggling it.
        QVERIFY(QMetaObject::invokeMethod(&lights, "updateLights"));
        QVERIFY(!lights.receiveLit());
        QCOMPARE(shown(&lights, "receiveLight"), off);
        QVERIFY(QMetaObject::invokeMethod(&lights, "updateLights"));
        QCOMPARE(shown(&lights, "receiveLight"), off);

        // Both directions within one tick: both lit, both off at the next.
        emit socket.sendActivity();
        emit socket.rcvActivity();
        QCOMPARE(shown(&lights, "receiveLight"), on);
        QCOMPARE(shown(&lights, "sendLight"), on);
        // No tick is invoked here, so the widget's own timer must turn both lights off within a
        // second.
        QTRY_VERIFY_WITH_TIMEOUT(!lights.receiveLit() && !lights.sendLit(), 1000);
        QCOMPARE(shown(&lights, "receiveLight"), off);
        QCOMPARE(shown(&lights, "sendLight"), off);

        QObject plain;
        // One warning is expected for each of the two activity signals the plain object lacks.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such signal")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such signal")));
        QVERIFY(!lights.watch(&plain));
        QVERIFY(!lights.watch(nullptr));
    }

    void dispatcherPictureTurnsOnlyWhenAsked()
    {
        QVector<QImage> frames;
        for (int i = 1; i <= 24; ++i) {
            // The number is padded to two digits with zeros: i = 3 gives con03.png and i = 24
            // gives con24.png, so indexes 0 to 23 hold frames con01 to con24.
            frames << resourceImage(QStringLiteral(":/Dispatcher/Resources/dispatcher/con%1.png")
                                        .arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(!frames.last().isNull());
        }

        dispatcherActivityWidget picture;
        // A new picture starts at index 0 and already shows the first frame.
        QCOMPARE(picture.frameIndex(), 0);
        QCOMPARE(shown(&picture, "dispatcherFrame"), frames.first());

        // No condition yet, as before the connection is up: it rests.
        QVERIFY(QMetaObject::invokeMethod(&picture, "updateFrame"));
        QCOMPARE(picture.frameIndex(), 0);

        bool selecting = true;
        // The lambda reads the captured bool by reference on every tick, so changing selecting
        // later takes effect without setting the condition again.
        picture.setAnimationCondition([&selecting] { return selecting; });
        QList<int> seen;
        // Starting from 0, the 25 ticks give 1 to 23 on ticks 1 to 23, then wrap to 0 on tick 24
        // after the 24 frames, and 1 on tick 25; hence seen[22..24] is 23, 0, 1.
        for (int tick = 0; tick < 25; ++tick) {
            QVERIFY(QMetaObject::invokeMethod(&picture, "updateFrame"));
            seen << picture.frameIndex();
            QCOMPARE(shown(&picture, "dispatcherFrame"), frames.at(picture.frameIndex()));
        }
        QCOMPARE(seen.mid(0, 3), (QList<int>{1, 2, 3}));
        QCOMPARE(seen.mid(22, 3), (QList<int>{23, 0, 1}));

        selecting = false;
        // The loop ended on index 1; with the condition false, one tick sends the picture back to
        // frame 0 rather than freezing it.
        QVERIFY(QMetaObject::invokeMethod(&picture, "updateFrame"));
        QCOMPARE(picture.frameIndex(), 0);
        QCOMPARE(shown(&picture, "dispatcherFrame"), frames.first());

        // The 75 ms timer drives it by itself.
        selecting = true;
        // Reaching index 2 within two seconds shows the timer advances the frames with no invoked
        // ticks.
        QTRY_VERIFY_WITH_TIMEOUT(picture.frameIndex() >= 2, 2000);
    }
};

// The test is created without a parent and then given one, so the runner's owner object deletes
// it.
QObject *createActivityWidgetsTest(QObject *parent)
{
    auto *test = new ActivityWidgetsTest;
    test->setParent(parent);
    return test;
}

#include "tst_activitywidgets.moc"
