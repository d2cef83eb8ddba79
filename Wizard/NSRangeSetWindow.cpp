#include "Wizard/NSRangeSetWindow.h"

#include <QPointer>

#include "App/core/StringHelpers.h"
#include "NSLanguageText.h"

namespace {
constexpr int kWidth = 440, kHeight = 170, kBar = 50;
}

NSRangeSetWindow& NSRangeSetWindow::shareInstance()
{
    // Made again if someone deleted it, as the application does with its windows at its end.
    static QPointer<NSRangeSetWindow> window;
    if (!window)
        window = new NSRangeSetWindow;
    return *window;
}

NSRangeSetWindow::NSRangeSetWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("NSRangeSetWindow");
    // Only the close button: no minimise, no zoom.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    m_background = new BottomBarView(this);
    m_background->setGeometry(0, kHeight - kBar, kWidth, kBar);
    m_slider = new ZZSlider(QRect(40, 42, kWidth - 80, 18), this);
    m_startPoint = new QLabel(this);
    m_startPoint->setGeometry(30, 72, 180, 20);
    m_endPoint = new QLabel(this);
    m_endPoint->setGeometry(kWidth - 30 - 180, 72, 180, 20);
    m_endPoint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ok = new QPushButton(this);
    m_cancel = new QPushButton(this);
    m_ok->setDefault(true);
    for (QPushButton* b : {m_ok, m_cancel})
        styleBarButton(b);
    m_slider->setBlock([this](float left, float right) { sliderChanged(left, right); });
    connect(m_ok, &QPushButton::clicked, this, &NSRangeSetWindow::OKBtEvent);
    connect(m_cancel, &QPushButton::clicked, this, &NSRangeSetWindow::CancelBtEvent);
    setLanguage();
    UpdateViewDarkAqua();
}

void NSRangeSetWindow::setLanguage()
{
    NSLanguageText& t = NSLanguageText::shareInstance();
    setWindowTitle(QString::fromStdString(t.getRangeSetWindow("Title")));
    m_ok->setText(QString::fromStdString(t.getRangeSetWindow("OKBt")));
    m_cancel->setText(QString::fromStdString(t.getRangeSetWindow("CancelBt")));
    // Both buttons sit at the bar's right end, the confirming one last.
    const int y = kHeight - kBar + (kBar - 28) / 2;
    const int okWidth = std::max(90, m_ok->sizeHint().width());
    const int cancelWidth = std::max(90, m_cancel->sizeHint().width());
    m_ok->setGeometry(kWidth - 20 - okWidth, y, okWidth, 28);
    m_cancel->setGeometry(kWidth - 20 - okWidth - 12 - cancelWidth, y, cancelWidth, 28);
}

void NSRangeSetWindow::UpdateViewDarkAqua()
{
    m_background->UpdateViewDarkAqua();
}

void NSRangeSetWindow::ShowData(int64_t diskTotal)
{
    m_diskTotal = diskTotal;
    m_range = {0, diskTotal};
    m_slider->Load(0, 100, 100, 0);
    m_slider->setBlock([this](float left, float right) { sliderChanged(left, right); });
    showPoints();
}

void NSRangeSetWindow::sliderChanged(float left, float right)
{
    m_range = rangeFromSlider(left, right, m_diskTotal);
    showPoints();
}

void NSRangeSetWindow::showPoints()
{
    m_startPoint->setText(QString::fromStdString(byte(static_cast<uint64_t>(m_range.start))));
    m_endPoint->setText(QString::fromStdString(byte(static_cast<uint64_t>(m_range.end))));
}

void NSRangeSetWindow::OKBtEvent()
{
    hide();
    if (m_delegate)
        m_delegate->ScanningRange(m_range.start, m_range.end);
}

void NSRangeSetWindow::CancelBtEvent()
{
    hide();
}
