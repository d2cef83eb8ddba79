#include <gtest/gtest.h>

#include <vector>

#include "ZZSliderModel.h"

namespace {
using Frame = ZZSliderModel::Frame;
using Pan = ZZSliderModel::Pan;

// A slider 218 points wide: L = 200.
ZZSliderModel slider(int32_t left = 0, int32_t right = 100)
{
    ZZSliderModel m;
    m.setWidth(218);
    m.Load(0, 100, right, left);
    return m;
}
} // namespace

TEST(ZZSliderModel, LoadPlacesThumbsAndCoversAtTheValues)
{
    auto m = slider();
    EXPECT_EQ(m.L(), 200);
    EXPECT_EQ(m.trackFrame(), (Frame{9, 6, 200, 6}));
    EXPECT_EQ(m.leftThumbFrame(), (Frame{0, 0, 18, 18}));
    EXPECT_EQ(m.rightThumbFrame(), (Frame{200, 0, 18, 18}));
    EXPECT_EQ(m.rightCoverFrame(), (Frame{209, 6, 0, 6}));
    EXPECT_EQ(m.fLeftValue(), 0);
    EXPECT_EQ(m.fRightValue(), 100);

    m.Load(0, 100, 75, 25);
    EXPECT_EQ(m.fLeftPontX(), 50);
    EXPECT_EQ(m.fRightPontX(), 150);
    EXPECT_EQ(m.leftCoverFrame(), (Frame{9, 6, 50, 6}));
    EXPECT_EQ(m.rightCoverFrame(), (Frame{159, 6, 50, 6}));
}

TEST(ZZSliderModel, MappingBetweenPositionsAndValues)
{
    struct Case {
        int32_t min, max;
        double x, value;
    } cases[] = {
        {0, 100, 0, 0}, {0, 100, 200, 100}, {0, 100, 80, 40}, {-50, 50, 100, 0}, {10, 20, 20, 11},
    };
    for (const auto& c : cases) {
        ZZSliderModel m;
        m.setWidth(218);
        m.Load(c.min, c.max, c.max, c.min);
        EXPECT_DOUBLE_EQ(m.valueAt(c.x), c.value) << c.x;
        EXPECT_DOUBLE_EQ(m.positionOf(c.value), c.x) << c.value;
    }
    // Positions are kept in single precision.
    ZZSliderModel m;
    m.setWidth(18 + 3);
    m.Load(0, 7, 7, 0);
    EXPECT_EQ(m.positionOf(1), double(float(3.0 * (1.0 / 7.0))));

    // A range or a track of no length maps everything to its start instead of dividing by zero.
    ZZSliderModel flat;
    flat.setWidth(218);
    flat.Load(5, 5, 5, 5);
    EXPECT_EQ(flat.fLeftPontX(), 0);
    EXPECT_EQ(flat.fRightPontX(), 0);
    ZZSliderModel narrow;
    narrow.setWidth(10);
    narrow.Load(0, 100, 100, 0);
    EXPECT_EQ(narrow.valueAt(5), 0);
}

TEST(ZZSliderModel, DraggingTheLeftThumb)
{
    auto m = slider(25, 75);
    EXPECT_FALSE(m.LeftImageEvent(Pan::Began, 0));
    ASSERT_TRUE(m.LeftImageEvent(Pan::Changed, 30));
    EXPECT_EQ(m.fLeftValue(), 40);
    EXPECT_EQ(m.fRightValue(), 75);
    EXPECT_EQ(m.leftThumbFrame().x, 80);
    EXPECT_EQ(m.fLeftPontX(), 50); // the resting position waits for the release
    EXPECT_EQ(m.fLeftCenterValue(), 30);
    ASSERT_TRUE(m.LeftImageEvent(Pan::Ended, 30));
    EXPECT_EQ(m.fLeftPontX(), 80);
    EXPECT_EQ(m.leftCoverFrame(), (Frame{9, 6, 80, 6}));
    EXPECT_FALSE(m.LeftImageEvent(Pan::Cancelled, 5));
    EXPECT_EQ(m.fLeftPontX(), 80);
}

TEST(ZZSliderModel, DragsPastTheEndsStopThenClampOnRelease)
{
    struct Step {
        Pan state;
        double translation;
        bool accepted;
        double shown, value;
    };
    struct Case {
        const char* what;
        bool left;
        std::vector<Step> steps;
        double rest;
    } cases[] = {
        {"left beyond the left end", true,
         {{Pan::Changed, -40, true, 10, 5}, {Pan::Changed, -50, false, 10, 5}, {Pan::Changed, -80, false, 10, 5},
          {Pan::Ended, -80, true, 0, 0}},
         0},
        {"right beyond the right end", false,
         {{Pan::Changed, 40, true, 190, 95}, {Pan::Changed, 50, false, 190, 95}, {Pan::Ended, 70, true, 200, 100}},
         200},
        {"left onto the right thumb while dragging", true,
         {{Pan::Changed, 100, true, 150, 75}, {Pan::Changed, 101, false, 150, 75}, {Pan::Ended, 100, true, 150, 75}},
         150},
        {"right stops short of the left thumb", false,
         {{Pan::Changed, -99, true, 51, 25.5}, {Pan::Changed, -100, false, 51, 25.5}, {Pan::Ended, -100, true, 50, 25}},
         50},
        {"left released past the right thumb rests on it", true,
         {{Pan::Changed, 100, true, 150, 75}, {Pan::Changed, 120, false, 150, 75}, {Pan::Ended, 120, true, 150, 75}},
         150},
        {"right released past the left thumb rests on it", false,
         {{Pan::Changed, -99, true, 51, 25.5}, {Pan::Ended, -130, true, 50, 25}},
         50},
    };
    for (const auto& c : cases) {
        auto m = slider(25, 75);
        for (const auto& s : c.steps) {
            const bool accepted = c.left ? m.LeftImageEvent(s.state, s.translation) : m.RightImageEvent(s.state, s.translation);
            EXPECT_EQ(accepted, s.accepted) << c.what << " at " << s.translation;
            EXPECT_EQ(c.left ? m.leftThumbFrame().x : m.rightThumbFrame().x, s.shown) << c.what << " at " << s.translation;
            EXPECT_DOUBLE_EQ(c.left ? m.fLeftValue() : m.fRightValue(), s.value) << c.what << " at " << s.translation;
        }
        EXPECT_EQ(c.left ? m.fLeftPontX() : m.fRightPontX(), c.rest) << c.what;
        // The resting position, the drawn thumb and the value agree, and the thumbs keep their order.
        EXPECT_EQ(m.leftThumbFrame().x, m.fLeftPontX()) << c.what;
        EXPECT_EQ(m.rightThumbFrame().x, m.fRightPontX()) << c.what;
        EXPECT_DOUBLE_EQ(m.fLeftValue(), m.valueAt(m.fLeftPontX())) << c.what;
        EXPECT_DOUBLE_EQ(m.fRightValue(), m.valueAt(m.fRightPontX())) << c.what;
        EXPECT_LE(0, m.fLeftPontX()) << c.what;
        EXPECT_LE(m.fLeftPontX(), m.fRightPontX()) << c.what;
        EXPECT_LE(m.fRightPontX(), m.L()) << c.what;
    }
}
