// The common controls drawn offscreen in the light and the dark appearance.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>

#include "ColorViews.h"
#include "QtTestApp.h"
#include "ResourcePaths.h"
#include "TableRowViews.h"

namespace {
QPalette appearance(bool light)
{
    QPalette p;
    p.setColor(QPalette::Window, light ? QColor(236, 236, 236) : QColor(45, 45, 45));
    p.setColor(QPalette::Base, light ? QColor(255, 255, 255) : QColor(30, 30, 30));
    p.setColor(QPalette::Text, light ? QColor(0, 0, 0) : QColor(255, 255, 255));
    return p;
}

// The widget drawn onto a transparent picture.
QImage rendered(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

::testing::AssertionResult near(const QColor& got, const QColor& want)
{
    const int d = std::max({std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                            std::abs(got.blue() - want.blue()), std::abs(got.alpha() - want.alpha())});
    if (d <= 3 || (got.alpha() == 0 && want.alpha() == 0))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.name(QColor::HexArgb).toStdString() << ", want "
                                         << want.name(QColor::HexArgb).toStdString();
}

QColor at(QWidget& w, int x, int y)
{
    return rendered(w).pixelColor(x, y);
}
} // namespace

TEST(Appearance, LightOnlyWithALightWindowColour)
{
    qtTestApp();
    EXPECT_TRUE(isLightAppearance(appearance(true)));
    EXPECT_FALSE(isLightAppearance(appearance(false)));
    QPalette grey;
    grey.setColor(QPalette::Window, QColor(120, 120, 120));
    EXPECT_FALSE(isLightAppearance(grey));
    EXPECT_FALSE(appearanceImage("td", true).isNull());
    EXPECT_FALSE(appearanceImage("td", false).isNull());
    EXPECT_EQ(appearanceImage("td", false).toImage(),
              QPixmap(QString::fromStdString(imageFolder() + "/td_black.png")).toImage());
    EXPECT_NE(appearanceImage("td", false).toImage(), appearanceImage("td", true).toImage());
}

TEST(ColorViews, FillViewsInBothAppearances)
{
    qtTestApp();
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        QColor light, dark;
    } cases[] = {
        {"NSWhiteAquaDark", [] { return new NSWhiteAquaDark; }, QColor(255, 255, 255), QColor(33, 34, 35)},
        {"NSGrayAquaDark", [] { return new NSGrayAquaDark; }, QColor(245, 245, 245), QColor(30, 32, 35)},
        {"NSLightGreyDark", [] { return new NSLightGreyDark; }, rgbColour(225, 249, 254, 0.9), rgbColour(225, 249, 254, 0.4)},
        {"NSViewWhiteColor", [] { return new NSViewWhiteColor; }, QColor(255, 255, 255), QColor(255, 255, 255)},
        {"NSViewBlueColor", [] { return new NSViewBlueColor; }, QColor(211, 239, 255), QColor(211, 239, 255)},
        {"NSViewBlue2Color", [] { return new NSViewBlue2Color; }, QColor(255, 249, 230), QColor(255, 249, 230)},
        {"NSViewBlue3Color", [] { return new NSViewBlue3Color; }, QColor(238, 238, 238), QColor(238, 238, 238)},
        {"NSViewTransparent", [] { return new NSViewTransparent; }, QColor(0, 0, 0, 0), QColor(33, 34, 35)},
        {"WhiteView", [] { return new WhiteView; }, QColor(255, 255, 255), QColor(255, 255, 255)},
        {"NSBlueColorView", [] { return new NSBlueColorView; }, QColor(32, 109, 227), QColor(32, 109, 227)},
        {"NSGrayColorView", [] { return new NSGrayColorView; }, QColor(128, 128, 128), QColor(128, 128, 128)},
        {"NSGreenColorView", [] { return new NSGreenColorView; }, QColor(0, 255, 0), QColor(0, 255, 0)},
        {"PageBackgroundView", [] { return new PageBackgroundView; }, QColor(0, 0, 0, 0), QColor(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QWidget> w(c.make());
        w->resize(40, 20);
        w->setPalette(appearance(true));
        EXPECT_TRUE(near(at(*w, 20, 10), c.light)) << c.name << " light";
        w->setPalette(appearance(false));
        EXPECT_TRUE(near(at(*w, 20, 10), c.dark)) << c.name << " dark";
    }
}

TEST(ColorViews, RectangleFillsReplaceWhatLiesBeneathAndRoundedOnesBlend)
{
    // Over a red parent: the half-transparent rectangle keeps none of the red, the rounded
    // fill of a see-through colour leaves the red showing.
    qtTestApp();
    QWidget parent;
    parent.resize(40, 40);
    parent.setAutoFillBackground(true);
    QPalette red = appearance(false);
    red.setColor(QPalette::Window, Qt::red);
    parent.setPalette(red);
    auto* copy = new NSLightGreyDark(&parent);
    copy->setGeometry(0, 0, 40, 20);
    copy->setPalette(appearance(false));
    auto* blend = new NSViewTransparent(&parent);
    blend->setGeometry(0, 20, 40, 20);
    blend->setPalette(appearance(true));
    const QImage image = rendered(parent).convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(near(image.pixelColor(20, 10), rgbColour(225, 249, 254, 0.4)));
    EXPECT_TRUE(near(image.pixelColor(20, 30), QColor(Qt::red)));
}

TEST(ColorViews, ViewsTakeTheApplicationPalette)
{
    // Views without a palette of their own draw in the application's appearance.
    QApplication& app = qtTestApp();
    const QPalette before = app.palette();
    for (bool light : {true, false}) {
        QApplication::setPalette(appearance(light));
        NSWhiteAquaDark w;
        w.resize(10, 10);
        EXPECT_TRUE(near(at(w, 5, 5), light ? QColor(255, 255, 255) : QColor(33, 34, 35))) << light;
    }
    QApplication::setPalette(before);
}

TEST(ColorViews, ProgressBarBandInsideAFrameLine)
{
    qtTestApp();
    NSProgressBlueColorView bar;
    bar.SFrame(QRect(0, 0, 100, 8));
    EXPECT_EQ(bar.geometry(), QRect(0, 0, 100, 8));
    for (bool light : {true, false}) {
        bar.setPalette(appearance(light));
        const QImage image = rendered(bar);
        EXPECT_TRUE(near(image.pixelColor(50, 0), rgbColour(222, 222, 222, 0.5))) << light;
        EXPECT_TRUE(near(image.pixelColor(50, 7), rgbColour(222, 222, 222, 0.5))) << light;
        const QColor band = light ? rgbColour(168, 225, 254, 0.5) : rgbColour(113, 113, 113, 0.5);
        EXPECT_TRUE(near(image.pixelColor(50, 1), band)) << light;
        EXPECT_TRUE(near(image.pixelColor(50, 6), band)) << light;
    }
}

TEST(ColorViews, TitleBackgroundIsDrawnByItsDelegate)
{
    qtTestApp();
    struct Painter : TitleViewBackgroundViewDelegate {
        int calls = 0;
        void drawRect(QPainter& p, const QRect& dirty) override
        {
            ++calls;
            p.fillRect(dirty, Qt::red);
        }
    } delegate;
    TitleViewBackgroundView view;
    view.resize(30, 10);
    EXPECT_EQ(at(view, 5, 5).alpha(), 0);
    view.setDelegate(&delegate);
    EXPECT_TRUE(near(at(view, 5, 5), Qt::red));
    EXPECT_GE(delegate.calls, 1);
}

TEST(ColorViews, TableBackgroundLiesUnderTheRows)
{
    qtTestApp();
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem("row"));
    NSTableBackground table;
    table.setModel(&model);
    table.resize(200, 200);
    table.setFrameShape(QFrame::NoFrame);
    for (bool light : {true, false}) {
        table.setPalette(appearance(light));
        const QImage image = rendered(table);
        const QColor want = light ? QColor(255, 255, 255) : rgbColour(50, 52, 54, 0.5);
        EXPECT_TRUE(near(image.pixelColor(190, 190), want)) << light;
    }
}

TEST(TableRowViews, SelectedRowsTakeTheSelectionColour)
{
    qtTestApp();
    struct Case {
        const char* name;
        std::function<QStyledItemDelegate*()> make;
        QColor light, dark;
    } cases[] = {
        {"BDTableRowView", [] { return new BDTableRowView; }, QColor(215, 215, 215), rgbColour(225, 249, 254, 0.2)},
        {"BDTableRowBlueView", [] { return new BDTableRowBlueView; }, QColor(0, 146, 237), QColor(229, 229, 229)},
        {"BDTableRowGrayView", [] { return new BDTableRowGrayView; }, QColor(214, 214, 214), QColor(214, 214, 214)},
    };
    for (const auto& c : cases) {
        QStandardItemModel model(2, 1);
        model.setItem(0, 0, new QStandardItem(""));
        model.setItem(1, 0, new QStandardItem(""));
        QTableView view;
        std::unique_ptr<QStyledItemDelegate> delegate(c.make());
        view.setItemDelegate(delegate.get());
        view.setModel(&model);
        view.setFrameShape(QFrame::NoFrame);
        view.setShowGrid(false);
        view.resize(200, 120);
        view.selectRow(1);
        const QRect row = view.visualRect(model.index(1, 0));
        const QPoint inside = row.center() + view.viewport()->pos();
        for (bool light : {true, false}) {
            view.setPalette(appearance(light));
            // The selection colour is filled over the view's own base.
            QImage base(1, 1, QImage::Format_ARGB32_Premultiplied);
            base.fill(appearance(light).color(QPalette::Base));
            QPainter(&base).fillRect(0, 0, 1, 1, light ? c.light : c.dark);
            EXPECT_TRUE(near(rendered(view).pixelColor(inside), base.pixelColor(0, 0))) << c.name << " " << light;
        }
        view.setItemDelegate(nullptr);
    }
}
