#include "Wizard/NSViewControllerSelectFileType.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "NSLanguageText.h"
#include "Wizard/core/FileCategories.h"

namespace {

// The label key of each category in section "SelectFileTypeView".
const std::map<std::string, std::string>& labelKeys()
{
    static const std::map<std::string, std::string> keys{
        {"IMAGE", "ImageTypeText"}, {"DOCUMENT", "DocumentTypeText"}, {"EMAIL", "EmailTypeText"},
        {"AUDIO", "AudioTypeText"}, {"VIDEO", "VideoTypeText"},       {"OTHER", "OtheTypeText"}};
    return keys;
}

} // namespace

NSViewControllerSelectFileType::NSViewControllerSelectFileType(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    m_scanModeTitle = new QLabel(this);
    m_selectFileTypeTitle = new QLabel(this);
    header->addWidget(m_scanModeTitle);
    header->addWidget(m_selectFileTypeTitle);
    header->addStretch();
    m_rangeBt = new QPushButton(this);
    m_rangeBt->setObjectName("RangeBt");
    header->addWidget(m_rangeBt);
    layout->addLayout(header);
    m_all = new QCheckBox(this);
    m_all->setObjectName("SelectAllButton");
    layout->addWidget(m_all);
    connect(m_all, &QCheckBox::clicked, this, [this](bool on) {
        m_choice.setAll(on);
        showChoice();
    });
    for (const auto& key : FileCategoryNames()) {
        auto* b = new QCheckBox(this);
        b->setObjectName(QString::fromStdString(key));
        m_boxes[key] = b;
        layout->addWidget(b);
        connect(b, &QCheckBox::clicked, this, [this, key](bool on) {
            m_choice.setCategory(key, on);
            showChoice();
        });
    }
    layout->addStretch();
    connect(m_rangeBt, &QPushButton::clicked, this, &NSViewControllerSelectFileType::RangeBtEvent);
    setLanguage(0);
    showChoice();
}

void NSViewControllerSelectFileType::setLanguage(int64_t)
{
    NSLanguageText& t = NSLanguageText::shareInstance();
    m_all->setText(QString::fromStdString(t.getSelectFileTypeView("AllTypeText")));
    for (const auto& [key, label] : labelKeys())
        m_boxes[key]->setText(QString::fromStdString(t.getSelectFileTypeView(label)));
    m_rangeBt->setText(QString::fromStdString(t.getRangeSetWindow("Title")));
    m_selectFileTypeTitle->setText(QString::fromStdString(t.getUiText("SelectFileTypeTitle")));
    m_scanModeTitle->setText(QString::fromStdString(t.getUiText("ScanModeTitle")));
    NSRangeSetWindow::shareInstance().setLanguage();
}

void NSViewControllerSelectFileType::reloadData()
{
    m_choice.reloadData();
    showChoice();
}

void NSViewControllerSelectFileType::showChoice()
{
    m_all->setChecked(m_choice.isAllTicked());
    for (const auto& [key, b] : m_boxes)
        b->setChecked(m_choice.isTicked(key));
}

void NSViewControllerSelectFileType::ShowNextImage(bool modeStepSkipped)
{
    NSLanguageText& t = NSLanguageText::shareInstance();
    m_scanModeTitle->setText(
        QString::fromStdString(t.getUiText(modeStepSkipped ? "SelectFileTypeTitle" : "ScanModeTitle")));
    m_selectFileTypeTitle->setVisible(!modeStepSkipped);
}

void NSViewControllerSelectFileType::RangeBtEvent()
{
    NSRangeSetWindow& w = NSRangeSetWindow::shareInstance();
    w.show();
    w.setDelegate(this);
    w.ShowData(m_diskSize);
}

void NSViewControllerSelectFileType::ScanningRange(int64_t start, int64_t end)
{
    m_start = start;
    m_end = end;
}
