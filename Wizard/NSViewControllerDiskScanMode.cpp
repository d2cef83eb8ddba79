#include "Wizard/NSViewControllerDiskScanMode.h"

#include <QVBoxLayout>

#include "Configuration.h"
#include "NSLanguageText.h"
#include "Wizard/core/DiskListRows.h"

namespace {

QString modeText(int64_t mode, const char* what)
{
    const std::string key = "Mode" + std::to_string(mode + 1) + what;
    return QString::fromStdString(NSLanguageText::DiskScanModeView(key));
}

} // namespace

DiskScanModeCell::DiskScanModeCell(int64_t mode, QWidget* parent) : QWidget(parent), m_mode(mode)
{
    SelectButton = new QRadioButton(this);
    SelectButton->setAttribute(Qt::WA_TransparentForMouseEvents); // it only shows the choice
    ScanName = new QLabel(modeText(mode, "Name"), this);
    ScanTimeText = new QLabel(modeText(mode, "Time"), this);
    ScanText = new QLabel(modeText(mode, "Title"), this);
    ScanText->setWordWrap(true);
    QFont f = ScanName->font();
    f.setPointSize(16);
    ScanName->setFont(f);
    ScanTimeText->setFont(f);
    auto* grid = new QGridLayout(this);
    grid->addWidget(SelectButton, 0, 0);
    grid->addWidget(ScanName, 0, 1);
    grid->addWidget(ScanTimeText, 0, 2);
    grid->addWidget(ScanText, 1, 1, 1, 2);
    ScanText->setAlignment(Configuration::shareInstance().getLanguage() == 7 ? Qt::AlignRight : Qt::AlignLeft);
}

void DiskScanModeCell::SetTextColor(bool select)
{
    isSelect = select;
    const QColor c = select ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::WindowText);
    for (QLabel* l : {ScanName, ScanTimeText, ScanText}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, c);
        l->setPalette(p);
    }
}

NSViewControllerDiskScanMode::NSViewControllerDiskScanMode(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName("SelectScanModeView");
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        SelectScanModeEvent(m_list->row(item));
    });
    setLanguage(0);
}

void NSViewControllerDiskScanMode::setLanguage(int64_t)
{
    reloadData(m_diskKind);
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
        item->setSizeHint(QSize(0, 100));
        m_list->setItemWidget(item, cell);
        const bool chosen = mode == m_selectMode;
        cell->SelectButton->setChecked(chosen);
        cell->SelectButton->setEnabled(chosen);
        cell->SetTextColor(chosen);
        m_cells.push_back(cell);
    }
}

void NSViewControllerDiskScanMode::SelectScanModeEvent(int row)
{
    if (row < 0 || row >= static_cast<int>(m_modes.size()))
        return;
    const int64_t mode = m_modes[static_cast<size_t>(row)];
    for (DiskScanModeCell* cell : m_cells) {
        const bool chosen = cell->mode() == mode;
        cell->SelectButton->setChecked(chosen);
        cell->SelectButton->setEnabled(chosen);
        cell->SetTextColor(chosen);
        if (chosen)
            m_selectMode = mode;
    }
}
