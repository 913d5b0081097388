#include "runtime.h"
#include "runtime_testing.h"
#include "rt_test_uir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

namespace {

class StripChart : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        panel = LoadPanel(0, "rt_test.uir", CHARTPAN);
        ASSERT_GT(panel, 0);
    }
    void TearDown() override
    {
        DiscardPanel(panel);
        rt_test::processEvents();
    }
    int panel = 0;
};

TEST_F(StripChart, KeepsTheLastPointsPerScreenOldestFirst)
{
    EXPECT_TRUE(rt_test::stripChartPoints(panel, CHART_AD).empty());
    for (double y : {0.0, 1000.0, 5000.0})
        ASSERT_EQ(PlotStripChartPoint(panel, CHART_AD, y), 0);
    EXPECT_EQ(rt_test::stripChartPoints(panel, CHART_AD), (std::vector<double>{0.0, 1000.0, 5000.0}));
    for (double y : {2500.04, 13.5})
        PlotStripChartPoint(panel, CHART_AD, y);
    EXPECT_EQ(rt_test::stripChartPoints(panel, CHART_AD), (std::vector<double>{1000.0, 5000.0, 2500.04, 13.5}));
    EXPECT_TRUE(rt_test::stripChartPoints(panel, CHART_DEFAULT).empty()) << "points went to the other chart";
}

TEST_F(StripChart, RangeFromTheResourceAndAttributes)
{
    double min = -1, max = -1;
    ASSERT_EQ(GetCtrlAttribute(panel, CHART_AD, ATTR_MIN_VALUE, &min), 0);
    ASSERT_EQ(GetCtrlAttribute(panel, CHART_AD, ATTR_MAX_VALUE, &max), 0);
    EXPECT_EQ(min, 0.0);
    EXPECT_EQ(max, 5000.0);
    EXPECT_EQ(SetCtrlAttribute(panel, CHART_AD, ATTR_MAX_VALUE, 10000.0), 0);
    GetCtrlAttribute(panel, CHART_AD, ATTR_MAX_VALUE, &max);
    EXPECT_EQ(max, 10000.0);
    EXPECT_LT(SetCtrlAttribute(panel, CHART_AD, ATTR_MIN_VALUE, 20000.0), 0) << "an empty range";
    GetCtrlAttribute(panel, CHART_AD, ATTR_MIN_VALUE, &min);
    EXPECT_EQ(min, 0.0);
    EXPECT_EQ(LoadPanel(0, "rt_test.uir", BADCHART), RT_ERR_BAD_RESOURCE);
}

TEST_F(StripChart, OnlyChartsTakePoints)
{
    int other = LoadPanel(0, "rt_test.uir", MAINPAN);
    EXPECT_EQ(PlotStripChartPoint(other, BTN_OK, 1.0), RT_ERR_BAD_CTRL);
    EXPECT_EQ(PlotStripChartPoint(panel, 99, 1.0), RT_ERR_BAD_CTRL);
    DiscardPanel(other);
    EXPECT_EQ(PlotStripChartPoint(other, BTN_OK, 1.0), RT_ERR_BAD_PANEL);
}

TEST_F(StripChart, NewCtrlMakesOneAndItDrawsTheLine)
{
    int made = NewCtrl(panel, CTRL_STRIP_CHART, "", 10, 10);
    ASSERT_GT(made, 0);
    QImage empty = rt_test::grabControl(panel, CHART_AD);
    PlotStripChartPoint(panel, CHART_AD, 0.0);
    PlotStripChartPoint(panel, CHART_AD, 5000.0);
    QImage drawn = rt_test::grabControl(panel, CHART_AD);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_NE(empty, drawn) << "plotting changed nothing on screen";
    EXPECT_EQ(PlotStripChartPoint(panel, made, 3.0), 0);
    EXPECT_EQ(rt_test::stripChartPoints(panel, made), std::vector<double>{3.0});
}

}  // namespace
