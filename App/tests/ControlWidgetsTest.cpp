// The range slider, the overlay scroller and the text-field keys, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>

#include "ControlTweaks.h"
#include "QtTestApp.h"
#include "RMSecondaryScroller.h"
#include "ZZSlider.h"

namespace {
QPalette appearance(bool light)
{
    QPalette p;
    p.setColor(QPalette::Window, light ? QColor(236, 236, 236) : QColor(45, 45, 45));
    return p;
}

void mouse(QWidget* target, QEvent::Type type, double globalX, Qt::MouseButtons held)
{
    const QPointF local(9, 9);
    const QPointF global(globalX, 100);
    QMouseEvent e(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                  Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

bool sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent e(QEvent::KeyPress, key, modifiers);
    return QApplication::sendEvent(target, &e);
}

QColor pixel(QWidget& w, int x, int y)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image);
    return image.pixelColor(x, y);
}
} // namespace

TEST(ZZSlider, LaysOutItsPartsAndReportsDrags)
{
    qtTestApp();
    ZZSlider slider(QRect(0, 0, 218, 18));
    EXPECT_EQ(slider.defaultSliderView()->geometry(), QRect(9, 6, 200, 6));
    EXPECT_EQ(slider.LeftCenterImage()->geometry(), QRect(0, 0, 18, 18));
    EXPECT_EQ(slider.RightCenterImage()->geometry(), QRect(200, 0, 18, 18));
    EXPECT_EQ(slider.fLeftValue(), 0);
    EXPECT_EQ(slider.fRightValue(), 100);

    std::vector<std::pair<float, float>> reports;
    slider.setBlock([&](float l, float r) { reports.emplace_back(l, r); });
    slider.Load(0, 100, 75, 25);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(slider.LeftSliderView()->geometry(), QRect(9, 6, 50, 6));
    EXPECT_EQ(slider.RightSliderView()->geometry(), QRect(159, 6, 50, 6));

    QLabel* left = slider.LeftCenterImage();
    mouse(left, QEvent::MouseButtonPress, 500, Qt::LeftButton);
    mouse(left, QEvent::MouseMove, 530, Qt::LeftButton);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (std::pair<float, float>(40, 75)));
    EXPECT_EQ(left->geometry(), QRect(80, 0, 18, 18));
    mouse(left, QEvent::MouseButtonRelease, 530, Qt::NoButton);
    EXPECT_EQ(slider.fLeftPontX(), 80);
    EXPECT_EQ(reports.size(), 2u);

    // The right thumb released past the left one rests on it.
    QLabel* right = slider.RightCenterImage();
    mouse(right, QEvent::MouseButtonPress, 500, Qt::LeftButton);
    mouse(right, QEvent::MouseButtonRelease, 300, Qt::NoButton);
    EXPECT_EQ(slider.fRightPontX(), 80);
    EXPECT_EQ(right->geometry().x(), 80);
    EXPECT_EQ(reports.back(), (std::pair<float, float>(40, 40)));

    // A move without a press on that thumb is no drag.
    const size_t count = reports.size();
    mouse(left, QEvent::MouseMove, 600, Qt::LeftButton);
    EXPECT_EQ(reports.size(), count);
}

TEST(ZZSlider, TrackBlueBetweenTheThumbsAndGreyOutside)
{
    qtTestApp();
    ZZSlider slider(QRect(0, 0, 218, 18));
    slider.Load(0, 100, 75, 25);
    for (bool light : {true, false}) {
        slider.setPalette(appearance(light));
        EXPECT_EQ(pixel(slider, 100, 9), QColor(32, 109, 227)) << light;
        EXPECT_EQ(pixel(slider, 30, 9), QColor(128, 128, 128)) << light;
        EXPECT_EQ(pixel(slider, 190, 9), QColor(128, 128, 128)) << light;
        EXPECT_NE(pixel(slider, 100, 2), QColor(32, 109, 227)) << light; // above the track
        // The thumb picture follows the appearance: a white face in light, a dark one in dark.
        const QColor face = pixel(slider, 50 + 9, 9);
        EXPECT_EQ(face.lightness() > 128, light) << light;
    }
    // Resizing keeps the values and moves the thumbs with the track.
    slider.show();
    slider.resize(418, 18);
    QApplication::processEvents();
    EXPECT_EQ(slider.fLeftValue(), 25);
    EXPECT_EQ(slider.LeftCenterImage()->geometry().x(), 100);
    EXPECT_EQ(slider.RightCenterImage()->geometry().x(), 300);
}

TEST(RMSecondaryScroller, FollowsAndScrollsTheObservedArea)
{
    qtTestApp();
    EXPECT_EQ(RMSecondaryScroller::frameAtRightEdge(QRect(10, 20, 300, 400), 15), QRect(295, 20, 15, 400));

    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    area.resize(300, 400);
    auto* content = new QWidget;
    content->setFixedSize(280, 1000);
    area.setWidget(content);
    area.show();
    QApplication::processEvents();

    RMSecondaryScroller scroller(QRect(0, 0, 300, 400), &area);
    scroller.setObservedScrollView(&area);
    EXPECT_EQ(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(scroller.observedScrollView(), &area);
    ASSERT_EQ(area.viewport()->height(), 400);
    EXPECT_EQ(scroller.maximum(), 600);

    scroller.setFloatValue(0.5);
    EXPECT_EQ(area.verticalScrollBar()->value(), 300);
    area.verticalScrollBar()->setValue(150);
    EXPECT_DOUBLE_EQ(scroller.floatValue(), 0.25);

    scroller.setHideObservedScrollViewScrollers(true);
    EXPECT_TRUE(scroller.hideObservedScrollViewScrollers());
}

TEST(RMSecondaryScroller, FadesOutAfterChangesUnlessThePointerRestsOnIt)
{
    qtTestApp();
    RMSecondaryScroller scroller(QRect(0, 0, 100, 200));
    scroller.setRange(0, 100);
    EXPECT_FALSE(scroller.isFadeOutPending());
    scroller.setValue(10);
    EXPECT_TRUE(scroller.isFadeOutPending());
    EXPECT_EQ(scroller.opacity(), 1.0);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&scroller, &enter);
    EXPECT_TRUE(scroller.hovered());
    EXPECT_FALSE(scroller.isFadeOutPending());
    EXPECT_TRUE(scroller.fadingOutDelayed());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&scroller, &leave);
    EXPECT_FALSE(scroller.hovered());
    EXPECT_TRUE(scroller.isFadeOutPending());
    EXPECT_FALSE(scroller.fadingOutDelayed());

    // Entering and leaving with nothing pending starts no fade.
    scroller.fadeOut();
    EXPECT_FALSE(scroller.isFadeOutPending());
    QApplication::sendEvent(&scroller, &enter);
    QApplication::sendEvent(&scroller, &leave);
    EXPECT_FALSE(scroller.isFadeOutPending());

    // A new change shows it again at once.
    scroller.setValue(20);
    EXPECT_EQ(scroller.opacity(), 1.0);
    EXPECT_TRUE(scroller.isFadeOutPending());
}

TEST(ControlTweaks, CopyAndPasteKeysOfTextFields)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        int key;
        bool focus;
        TextFieldKeyAction action;
    } cases[] = {
        {Qt::ControlModifier, Qt::Key_C, true, TextFieldKeyAction::Copy},
        {Qt::ControlModifier, Qt::Key_V, true, TextFieldKeyAction::Paste},
        {Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_V, true, TextFieldKeyAction::Paste},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_C, true, TextFieldKeyAction::None},
        {Qt::ControlModifier | Qt::AltModifier, Qt::Key_V, true, TextFieldKeyAction::None},
        {Qt::ControlModifier, Qt::Key_X, true, TextFieldKeyAction::None},
        {Qt::ControlModifier, Qt::Key_A, true, TextFieldKeyAction::None},
        {Qt::NoModifier, Qt::Key_C, true, TextFieldKeyAction::None},
        {Qt::ControlModifier, Qt::Key_C, false, TextFieldKeyAction::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textFieldKeyAction(c.modifiers, c.key, c.focus), c.action) << c.key << " " << int(c.modifiers);
}

TEST(ControlTweaks, TheFocusedFieldCopiesAndPastes)
{
    QApplication& app = qtTestApp();
    TextFieldCopyPaste::install(&app);
    TextFieldCopyPaste::install(&app);
    EXPECT_EQ(app.findChildren<TextFieldCopyPaste*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);

    QWidget window;
    auto* source = new QLineEdit("recovered", &window);
    auto* target = new QTextEdit(&window);
    window.show();
    QApplication::clipboard()->setText("before");
    source->setFocus();
    source->selectAll();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), source);
    EXPECT_TRUE(sendKey(source, Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(QApplication::clipboard()->text(), "recovered");

    target->setFocus();
    QApplication::processEvents();
    sendKey(target, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(target->toPlainText(), "recovered");

    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_V, Qt::ControlModifier);
    override.ignore();
    QApplication::sendEvent(target, &override);
    EXPECT_TRUE(override.isAccepted());
}

TEST(ControlTweaks, ButtonTitleColour)
{
    qtTestApp();
    QPushButton button("OK");
    setTextColor(&button, QColor(0, 146, 237));
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(0, 146, 237));
    setTextColor(nullptr, Qt::red);
}
