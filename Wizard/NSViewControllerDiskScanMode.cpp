#include "Wizard/NSViewControllerDiskScanMode.h"

#include <QEvent>
#include <QVBoxLayout>

#include "Appearance.h"
#include "Configuration.h"
#include "Fonts.h"
#include "NSLanguageText.h"
#include "TableRowViews.h"
#include "Wizard/core/DiskListRows.h"

namespace {

QString modeText(int64_t mode, const char* what)
{
    const std::string key = "Mode" + std::to_string(mode + 1) + what;
    return QString::fromStdString(NSLanguageText::DiskScanModeView(key));
}

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

DiskScanModeCell::DiskScanModeCell(int64_t mode, QWidget* parent) : QWidget(parent), m_mode(mode)
{
    SelectButton = new QRadioButton(this);
    SelectButton->setAttribute(Qt::WA_TransparentForMouseEvents); // it only shows the choice
    SelectButton->setFocusPolicy(Qt::NoFocus);
    ScanName = new QLabel(modeText(mode, "Name"), this);
    ScanTimeText = new QLabel(modeText(mode, "Time"), this);
    ScanText = new QLabel(modeText(mode, "Title"), this);
    for (QLabel* l : {ScanName, ScanTimeText, ScanText})
        l->setTextFormat(Qt::PlainText);
    ScanName->setFont(namedFont(QStringLiteral("Symbol"), 16));
    ScanTimeText->setFont(namedFont(QStringLiteral("Symbol"), 16));
    ScanText->setWordWrap(true);
    // Sides are meant as drawn: a text that runs from the right keeps the side it is given.
    for (QLabel* l : {ScanName, ScanTimeText})
        l->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    ScanText->setAlignment((Configuration::shareInstance().getLanguage() == 7 ? Qt::AlignRight : Qt::AlignLeft) |
                           Qt::AlignAbsolute | Qt::AlignTop);
    setFixedHeight(kHeight);
    layoutTexts();
}

void DiskScanModeCell::layoutTexts()
{
    // The frames of the row, counted from its top: the radio at x 20, the name at 45, the time
    // at 180 or further right, the description under them.
    const int w = width();
    SelectButton->setGeometry(20, 7, 24, 23);
    ScanName->setGeometry(45, 7, std::max(0, m_timeX - 45), 23);
    ScanTimeText->setGeometry(m_timeX, 7, std::max(0, w - m_timeX - 20), 23);
    ScanText->setGeometry(45, 35, std::max(0, w - 45 - 30), 60);
}

int DiskScanModeCell::nameEnd() const
{
    return 45 + ScanName->fontMetrics().horizontalAdvance(ScanName->text());
}

void DiskScanModeCell::setTimeX(int x)
{
    m_timeX = std::max(180, x);
    layoutTexts();
}

void DiskScanModeCell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutTexts();
}

void DiskScanModeCell::SetTextColor(bool select)
{
    isSelect = select;
    const bool light = isLightAppearance(this);
    const QColor c = light == select ? QColor(Qt::white) : QColor(Qt::black);
    // The radios of the other rows are disabled; on the dark list they keep a visible ring.
    QPalette radio = palette();
    if (!light) {
        radio.setColor(QPalette::Base, QColor(62, 64, 68));
        radio.setColor(QPalette::Window, QColor(150, 150, 152));
        radio.setColor(QPalette::Disabled, QPalette::Base, QColor(62, 64, 68));
        radio.setColor(QPalette::Disabled, QPalette::Window, QColor(150, 150, 152));
    }
    SelectButton->setPalette(radio);
    // Labels on a list's rows draw in its text colour, not the window's.
    for (QLabel* l : {ScanName, ScanTimeText, ScanText}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::Text, c);
        l->setPalette(p);
    }
}

NSViewControllerDiskScanMode::NSViewControllerDiskScanMode(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_header = new WizardStepHeader(this);
    layout->addWidget(m_header);
    m_list = new QListWidget(this);
    m_list->setObjectName("SelectScanModeView");
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setItemDelegate(new BDTableRowBlueView(m_list));
    auto* list = new QHBoxLayout;
    list->setContentsMargins(20, 0, 20, 0);
    list->addWidget(m_list);
    layout->addLayout(list, 1);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        SelectScanModeEvent(m_list->row(item));
    });
    setLanguage(Configuration::shareInstance().getLanguage());
}

void NSViewControllerDiskScanMode::setLanguage(int64_t)
{
    NSLanguageText& t = NSLanguageText::shareInstance();
    m_header->setImage(WizardStepHeader::LastSlot, qs(t.getDiskScanModeView("SelectScanFileTypeImage")));
    m_header->setTitle(WizardStepHeader::DiskSlot, qs(t.getUiText("SelectDiskTitle")));
    m_header->setTitle(WizardStepHeader::MiddleSlot, qs(t.getUiText("ScanModeTitle")));
    m_header->setTitle(WizardStepHeader::LastSlot, qs(t.getUiText("SelectFileTypeTitle")));
    m_header->setTitleColour(WizardStepHeader::LastSlot, Qt::gray);
    m_header->setTitleFonts(Configuration::shareInstance().getLanguage());
    reloadData(m_diskKind);
}

void NSViewControllerDiskScanMode::UpdateViewDarkAqua()
{
    const bool light = isLightAppearance(this);
    QPalette p = m_list->palette();
    p.setColor(QPalette::Base, light ? QColor(Qt::white) : darkPanelColour());
    m_list->setPalette(p);
    m_header->setImage(WizardStepHeader::DiskSlot, qs(NSLanguageText::DiskScanModeView("SelectDiskPosImage")));
    m_header->setImage(WizardStepHeader::MiddleSlot, qs(NSLanguageText::DiskScanModeView("SelectScanModeImage")));
    m_header->updateImages();
    for (auto slot : {WizardStepHeader::DiskSlot, WizardStepHeader::MiddleSlot})
        m_header->setTitleColour(slot, light ? Qt::white : Qt::black);
    for (DiskScanModeCell* cell : m_cells)
        cell->SetTextColor(cell->isSelect);
}

void NSViewControllerDiskScanMode::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        UpdateViewDarkAqua();
}

void NSViewControllerDiskScanMode::reloadData(const std::string& kind)
{
    m_diskKind = kind;
    m_modes = offeredScanModes(kind);
    if (!m_modes.empty())
        m_selectMode = m_modes.front();
    m_list->clear();
    m_cells.clear();
    for (const int64_t mode : m_modes) {
        auto* cell = new DiskScanModeCell(mode);
        auto* item = new QListWidgetItem(m_list);
        item->setSizeHint(QSize(0, DiskScanModeCell::kHeight));
        m_list->setItemWidget(item, cell);
        const bool chosen = mode == m_selectMode;
        cell->SelectButton->setChecked(chosen);
        cell->SelectButton->setEnabled(chosen);
        cell->SetTextColor(chosen);
        if (chosen)
            m_list->setCurrentItem(item);
        m_cells.push_back(cell);
    }
    int timeX = 0;
    for (DiskScanModeCell* cell : m_cells)
        timeX = std::max(timeX, cell->nameEnd() + 24);
    for (DiskScanModeCell* cell : m_cells)
        cell->setTimeX(timeX);
    UpdateViewDarkAqua();
}

void NSViewControllerDiskScanMode::SelectScanModeEvent(int row)
{
    if (row < 0 || row >= static_cast<int>(m_modes.size()))
        return;
    const int64_t mode = m_modes[static_cast<size_t>(row)];
    for (size_t i = 0; i < m_cells.size(); ++i) {
        DiskScanModeCell* cell = m_cells[i];
        const bool chosen = cell->mode() == mode;
        cell->SelectButton->setChecked(chosen);
        cell->SelectButton->setEnabled(chosen);
        cell->SetTextColor(chosen);
        if (chosen) {
            m_selectMode = mode;
            m_list->setCurrentRow(static_cast<int>(i));
        }
    }
}
