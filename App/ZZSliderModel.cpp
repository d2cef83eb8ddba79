#include "ZZSliderModel.h"

#include <algorithm>

namespace {
double single(double v)
{
    return static_cast<double>(static_cast<float>(v));
}
} // namespace

double ZZSliderModel::valueAt(double x) const
{
    const double span = static_cast<double>(static_cast<int64_t>(m_max) - m_min);
    if (L() <= 0)
        return m_min;
    return (x / L()) * span + m_min;
}

double ZZSliderModel::positionOf(double value) const
{
    const double span = static_cast<double>(static_cast<int64_t>(m_max) - m_min);
    if (span == 0 || L() <= 0)
        return 0;
    return single(L() * ((value - m_min) / span));
}

void ZZSliderModel::Load(int32_t min, int32_t max, int32_t right, int32_t left)
{
    m_min = min;
    m_max = max;
    m_rightValue = right;
    m_leftValue = left;
    placeAtValues();
}

void ZZSliderModel::placeAtValues()
{
    m_leftRest = m_leftShown = positionOf(m_leftValue);
    m_rightRest = m_rightShown = positionOf(m_rightValue);
}

bool ZZSliderModel::LeftImageEvent(Pan state, double translation)
{
    m_leftPan = translation;
    if (state == Pan::Changed) {
        const double s = m_leftRest + translation;
        if (s <= 0)
            return false;
        const double c = single(s);
        if (c > m_rightRest)
            return false;
        m_leftShown = c;
        m_leftValue = valueAt(c);
        return true;
    }
    if (state != Pan::Ended)
        return false;
    // A release beyond the right thumb rests on it, where the drag stopped showing the thumb.
    const double s = m_leftRest + translation;
    m_leftRest = single(s) > m_rightRest ? m_rightRest : std::clamp(s, 0.0, m_rightRest);
    m_leftShown = m_leftRest;
    m_leftValue = valueAt(m_leftRest);
    return true;
}

bool ZZSliderModel::RightImageEvent(Pan state, double translation)
{
    m_rightPan = translation;
    if (state == Pan::Changed) {
        const double s = m_rightRest + translation;
        if (s <= 0 || s >= L())
            return false;
        const double c = single(s);
        if (m_leftRest >= c)
            return false;
        m_rightShown = c;
        m_rightValue = valueAt(c);
        return true;
    }
    if (state != Pan::Ended)
        return false;
    // A release beyond the left thumb rests on it; one beyond the end rests on the end.
    const double s = m_rightRest + translation;
    m_rightRest = m_leftRest > s ? m_leftRest : std::min(s, L());
    m_rightShown = m_rightRest;
    m_rightValue = valueAt(m_rightRest);
    return true;
}
