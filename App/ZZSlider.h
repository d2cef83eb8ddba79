// The two-thumb range slider of the scan-range dialog: a blue track, grey covers outside the
// chosen range and two thumbs that the user drags. The rules live in ZZSliderModel; this view
// lays out its parts from it and reports every accepted move through the change block.
#pragma once

#include <functional>

#include <QLabel>

#include "ColorViews.h"
#include "ZZSliderModel.h"

class ZZSlider : public AppearanceView {
    Q_OBJECT
public:
    using Block = std::function<void(float left, float right)>;

    explicit ZZSlider(QWidget* parent = nullptr);
    // Made at that place and size, as an interface file makes it.
    explicit ZZSlider(const QRect& frame, QWidget* parent = nullptr);

    // Minimum, maximum, right value, left value; places both thumbs without calling the block.
    void Load(int32_t min, int32_t max, int32_t right, int32_t left);
    void setBlock(Block block) { m_block = std::move(block); }
    const Block& block() const { return m_block; }

    int32_t nMinValue() const { return m_model.nMinValue(); }
    int32_t nMaxValue() const { return m_model.nMaxValue(); }
    double fLeftValue() const { return m_model.fLeftValue(); }
    double fRightValue() const { return m_model.fRightValue(); }
    double fLeftPontX() const { return m_model.fLeftPontX(); }
    double fRightPontX() const { return m_model.fRightPontX(); }
    const ZZSliderModel& model() const { return m_model; }

    NSBlueColorView* defaultSliderView() const { return m_track; }
    NSGrayColorView* LeftSliderView() const { return m_leftCover; }
    QLabel* LeftCenterImage() const { return m_leftThumb; }
    NSGrayColorView* RightSliderView() const { return m_rightCover; }
    QLabel* RightCenterImage() const { return m_rightThumb; }

    QSize sizeHint() const override { return QSize(218, 18); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void InitSlider();
    void layoutParts();
    void place(QWidget* part, const ZZSliderModel::Frame& frame);
    void updateThumbImages();

    ZZSliderModel m_model;
    Block m_block;
    NSBlueColorView* m_track;
    NSGrayColorView* m_leftCover;
    QLabel* m_leftThumb;
    NSGrayColorView* m_rightCover;
    QLabel* m_rightThumb;
    QLabel* m_dragging = nullptr;
    double m_pressX = 0;
};
