#include "Wizard/WizardStepHeader.h"

#include <QEvent>

#include "Appearance.h"
#include "Fonts.h"

WizardStepHeader::WizardStepHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName("WizardStepHeader");
    setFixedHeight(sizeHint().height());
    setMinimumWidth(sizeHint().width());
    for (int i = 0; i < 3; ++i) {
        const int x = 20 + i * (kSlotWidth + 6);
        m_images[i] = new QLabel(this);
        m_images[i]->setGeometry(x, 8, kSlotWidth, kSlotHeight);
        // The title lies over the picture from x = 65, right of the step's sign.
        m_titles[i] = new QLabel(this);
        m_titles[i]->setGeometry(x + 65, 8 + (kSlotHeight - 17) / 2, kSlotWidth - 65 - 20, 17);
        m_titles[i]->setTextFormat(Qt::PlainText);
        // Beside the sign, also for a title that runs from the right.
        m_titles[i]->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
        m_titles[i]->setFont(namedFont(QStringLiteral("Helvetica"), 13));
    }
}

bool WizardStepHeader::isLight() const
{
    return isLightAppearance(this);
}

void WizardStepHeader::setImage(Slot slot, const QString& name)
{
    m_names[slot] = name;
    const QIcon icon = appearanceIcon(name, isLight());
    m_images[slot]->setPixmap(icon.pixmap(QSize(kSlotWidth, kSlotHeight), devicePixelRatioF()));
}

void WizardStepHeader::updateImages()
{
    for (int i = 0; i < 3; ++i)
        if (!m_names[i].isEmpty())
            setImage(static_cast<Slot>(i), m_names[i]);
}

void WizardStepHeader::setTitleColour(Slot slot, const QColor& colour)
{
    QPalette p = m_titles[slot]->palette();
    p.setColor(QPalette::WindowText, colour);
    m_titles[slot]->setPalette(p);
}

void WizardStepHeader::setSlotVisible(Slot slot, bool visible)
{
    m_images[slot]->setVisible(visible);
    m_titles[slot]->setVisible(visible);
}

void WizardStepHeader::setTitleFonts(int64_t language)
{
    double disk = 13, middle = 13;
    if (language == 3 || language == 9)
        disk = 11.5;
    else if (language == 6)
        disk = middle = 12;
    else if (language == 10)
        disk = 12;
    m_titles[DiskSlot]->setFont(namedFont(QStringLiteral("Helvetica"), disk));
    m_titles[MiddleSlot]->setFont(namedFont(QStringLiteral("Helvetica"), middle));
}

void WizardStepHeader::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        updateImages();
    QWidget::changeEvent(event);
}
