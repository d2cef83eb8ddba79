#include "Wizard/NSRangeSetWindow.h"

#include <QGridLayout>
#include <QPointer>

#include "App/core/StringHelpers.h"
#include "NSLanguageText.h"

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
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    m_left = new QSlider(Qt::Horizontal, this);
    m_right = new QSlider(Qt::Horizontal, this);
    for (QSlider* s : {m_left, m_right})
        s->setRange(0, 100);
    m_startPoint = new QLabel(this);
    m_endPoint = new QLabel(this);
    m_ok = new QPushButton(this);
    m_cancel = new QPushButton(this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_left, 0, 0, 1, 2);
    grid->addWidget(m_right, 1, 0, 1, 2);
    grid->addWidget(m_startPoint, 2, 0);
    grid->addWidget(m_endPoint, 2, 1, Qt::AlignRight);
    grid->addWidget(m_cancel, 3, 0);
    grid->addWidget(m_ok, 3, 1);
    // The thumbs never cross: the range keeps at least its first byte before its end.
    connect(m_left, &QSlider::valueChanged, this, [this](int v) {
        if (v >= m_right->value())
            m_left->setValue(m_right->value() - 1);
        sliderChanged(static_cast<float>(m_left->value()), static_cast<float>(m_right->value()));
    });
    connect(m_right, &QSlider::valueChanged, this, [this](int v) {
        if (v <= m_left->value())
            m_right->setValue(m_left->value() + 1);
        sliderChanged(static_cast<float>(m_left->value()), static_cast<float>(m_right->value()));
    });
    connect(m_ok, &QPushButton::clicked, this, &NSRangeSetWindow::OKBtEvent);
    connect(m_cancel, &QPushButton::clicked, this, &NSRangeSetWindow::CancelBtEvent);
    setLanguage();
}

void NSRangeSetWindow::setLanguage()
{
    NSLanguageText& t = NSLanguageText::shareInstance();
    setWindowTitle(QString::fromStdString(t.getRangeSetWindow("Title")));
    m_ok->setText(QString::fromStdString(t.getRangeSetWindow("OKBt")));
    m_cancel->setText(QString::fromStdString(t.getRangeSetWindow("CancelBt")));
}

void NSRangeSetWindow::ShowData(int64_t diskTotal)
{
    m_diskTotal = diskTotal;
    m_range = {0, diskTotal};
    QSignalBlocker a(m_left), b(m_right);
    m_right->setValue(100);
    m_left->setValue(0);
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
