// The scan-range dialog: the two-thumb slider over the medium in percent, the two ends as size
// texts; OK hands the range in bytes to its delegate.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "App/BottomBar.h"
#include "App/ZZSlider.h"
#include "Wizard/core/ScanRange.h"

class NSRangeSetWindowDelegate {
public:
    virtual ~NSRangeSetWindowDelegate() = default;
    virtual void ScanningRange(int64_t start, int64_t end) = 0;
};

class NSRangeSetWindow : public QDialog {
    Q_OBJECT
public:
    static NSRangeSetWindow& shareInstance();
    explicit NSRangeSetWindow(QWidget* parent = nullptr);

    void setDelegate(NSRangeSetWindowDelegate* delegate) { m_delegate = delegate; }
    // Starts again from the whole medium.
    void ShowData(int64_t diskTotal);
    void setLanguage();
    void UpdateViewDarkAqua();
    // The slider's change: left and right thumbs, 0 to 100.
    void sliderChanged(float left, float right);
    void OKBtEvent();
    void CancelBtEvent();

    int64_t StartLeng() const { return m_range.start; }
    int64_t EndLeng() const { return m_range.end; }
    ZZSlider* SizeSlider() const { return m_slider; }
    QLabel* StartPoint() const { return m_startPoint; }
    QLabel* EndPoint() const { return m_endPoint; }
    QPushButton* OKBt() const { return m_ok; }
    QPushButton* CancelBt() const { return m_cancel; }
    BottomBarView* NavigationBackground() const { return m_background; }

private:
    void showPoints();

    NSRangeSetWindowDelegate* m_delegate = nullptr;
    int64_t m_diskTotal = 0;
    ScanRange m_range;
    BottomBarView* m_background;
    ZZSlider* m_slider;
    QLabel* m_startPoint;
    QLabel* m_endPoint;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
