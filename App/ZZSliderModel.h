// What the two-thumb range slider knows apart from its drawing: the value range, both thumbs'
// values and resting positions, the mapping between positions and values, and the rules of
// dragging either thumb. Geometry in points within the slider: x from the left edge, y from the
// bottom; both thumbs are 18 x 18 and a thumb's position runs from 0 to L = width - 18.
#pragma once

#include <cstdint>

class ZZSliderModel {
public:
    static constexpr double kThumb = 18;

    struct Frame {
        double x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Frame&) const = default;
    };
    enum class Pan { Began, Changed, Ended, Cancelled };

    // The slider's bounds width; L follows from it.
    void setWidth(double width) { m_width = width; }
    double L() const { return m_width - kThumb; }

    // Range and values (minimum, maximum, right value, left value); both thumbs are placed at
    // their values' positions. The change block is not called.
    void Load(int32_t min, int32_t max, int32_t right, int32_t left);

    // Both thumbs placed again at their values' positions, as after a change of the width.
    void placeAtValues();

    // One event of a drag of a thumb with the horizontal translation since the drag began.
    // True when the thumb moved (or came to rest) and the change block is to be called with
    // (fLeftValue, fRightValue).
    bool LeftImageEvent(Pan state, double translation);
    bool RightImageEvent(Pan state, double translation);

    // v = (x / L) * D + nMinValue and x = L * ((v - nMinValue) / D) in single precision, with
    // D = nMaxValue - nMinValue; a range or track of no length maps everything to its start.
    double valueAt(double x) const;
    double positionOf(double value) const;

    Frame trackFrame() const { return {9, 6, L(), 6}; }
    Frame leftCoverFrame() const { return {9, 6, m_leftShown, 6}; }
    Frame rightCoverFrame() const { return {9 + m_rightShown, 6, L() - m_rightShown, 6}; }
    Frame leftThumbFrame() const { return {m_leftShown, 0, kThumb, kThumb}; }
    Frame rightThumbFrame() const { return {m_rightShown, 0, kThumb, kThumb}; }

    int32_t nMinValue() const { return m_min; }
    int32_t nMaxValue() const { return m_max; }
    double fLeftValue() const { return m_leftValue; }
    double fRightValue() const { return m_rightValue; }
    double fLeftPontX() const { return m_leftRest; }
    double fRightPontX() const { return m_rightRest; }
    double fLeftCenterValue() const { return m_leftPan; }
    double fRightCenterValue() const { return m_rightPan; }

private:
    double m_width = 0;
    int32_t m_min = 0, m_max = 100;
    double m_leftValue = 0, m_rightValue = 100;
    double m_leftRest = 0, m_rightRest = 0;   // resting positions
    double m_leftShown = 0, m_rightShown = 0; // drawn positions (differ from rest while dragging)
    double m_leftPan = 0, m_rightPan = 0;
};
