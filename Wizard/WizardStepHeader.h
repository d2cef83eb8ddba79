// The header of the wizard's three steps: three slots side by side (the disk, the middle and the
// last), each a picture with the step's title laid over it. The steps choose each slot's
// picture, title and colour by their rules; the header keeps the picture names so that an
// appearance switch shows their light or "_black" forms.
#pragma once

#include <QLabel>
#include <QWidget>

class WizardStepHeader : public QWidget {
    Q_OBJECT
public:
    enum Slot { DiskSlot = 0, MiddleSlot = 1, LastSlot = 2 };
    static constexpr int kSlotWidth = 240, kSlotHeight = 40;

    explicit WizardStepHeader(QWidget* parent = nullptr);

    QLabel* image(Slot slot) const { return m_images[slot]; }
    QLabel* title(Slot slot) const { return m_titles[slot]; }
    // The picture of that name, in the form of the header's appearance.
    void setImage(Slot slot, const QString& name);
    QString imageName(Slot slot) const { return m_names[slot]; }
    void setTitle(Slot slot, const QString& text) { m_titles[slot]->setText(text); }
    void setTitleColour(Slot slot, const QColor& colour);
    // Picture and title together.
    void setSlotVisible(Slot slot, bool visible);
    // The title fonts of the disk and the middle slot by language number: Helvetica 13, with
    // smaller sizes where the language's titles run longer.
    void setTitleFonts(int64_t language);
    // Shows every picture again in the form of the appearance.
    void updateImages();
    bool isLight() const;

    QSize sizeHint() const override { return QSize(20 + 3 * (kSlotWidth + 6), kSlotHeight + 16); }

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* m_images[3];
    QLabel* m_titles[3];
    QString m_names[3];
};
