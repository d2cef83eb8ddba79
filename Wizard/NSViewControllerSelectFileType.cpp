#include "Wizard/NSViewControllerSelectFileType.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Appearance.h"
#include "ColorViews.h"
#include "Configuration.h"
#include "ControlTweaks.h"
#include "Fonts.h"
#include "NSLanguageText.h"
#include "QtStringHelpers.h"
#include "Wizard/core/FileCategories.h"

namespace {

// Each category's labels in section "SelectFileTypeView" and its picture.
struct CategoryLook {
    const char* key;
    const char* text;
    const char* title;
    const char* icon;
};
const CategoryLook kAll{"", "AllTypeText", "AllTypeTitleText", "v6-all_filetype"};
const CategoryLook kCategories[] = {
    {"IMAGE", "ImageTypeText", "ImageTypeTitleText", "v6-image_filetype"},
    {"DOCUMENT", "DocumentTypeText", "DocumentTypeTitleText", "v6-document_filetype"},
    {"EMAIL", "EmailTypeText", "EmailTypeTitleText", "v6-package_filetype"},
    {"AUDIO", "AudioTypeText", "AudioTypeTitleText", "v6-Audio_filetype"},
    {"VIDEO", "VideoTypeText", "VideoTypeTitleText", "v6-video_filetype"},
    {"OTHER", "OtheTypeText", "OtheTypeTitleText", "v6-other_filetype"},
};

constexpr int kWordsWidth = 240;

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

const CategoryLook& lookOf(const std::string& key)
{
    for (const CategoryLook& c : kCategories)
        if (key == c.key)
            return c;
    return kAll;
}

} // namespace

NSViewControllerSelectFileType::NSViewControllerSelectFileType(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    m_header = new WizardStepHeader(this);
    layout->addWidget(m_header);
    m_rangeBt = new QPushButton(this);
    m_rangeBt->setObjectName("RangeBt");
    m_rangeBt->setFixedHeight(28);

    // The categories lie on a panel like the lists of the other steps, under the range button.
    auto* panel = new NSWhiteAquaDark(this);
    panel->setObjectName("FileTypePanel");
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(36, 24, 36, 24);
    grid->setHorizontalSpacing(40);
    grid->setVerticalSpacing(26);
    m_all = makeRow(QString::fromLatin1(kAll.icon));
    m_all.box->setObjectName("SelectAllButton");
    auto place = [&](const Row& r, int row, int column, int span) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(r.box);
        line->addWidget(r.icon);
        // The name and its description share one width, so a description that reads from the
        // right ends under the end of the name's column.
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        words->addStretch(1);
        words->addWidget(r.text);
        words->addWidget(r.title);
        words->addStretch(1);
        r.text->setFixedWidth(kWordsWidth);
        r.title->setFixedWidth(kWordsWidth);
        line->addLayout(words);
        line->addStretch(1);
        grid->addLayout(line, row, column, 1, span);
    };
    place(m_all, 0, 0, 2);
    connect(m_all.box, &QCheckBox::clicked, this, [this](bool on) {
        m_choice.setAll(on);
        showChoice();
    });
    int i = 0;
    for (const CategoryLook& c : kCategories) {
        const std::string key = c.key;
        Row r = makeRow(QString::fromLatin1(c.icon));
        r.box->setObjectName(qs(key));
        m_rows[key] = r;
        place(r, 1 + i / 2, i % 2, 1);
        ++i;
        connect(r.box, &QCheckBox::clicked, this, [this, key](bool on) {
            m_choice.setCategory(key, on);
            showChoice();
        });
    }
    grid->setRowStretch(4, 1);
    auto* around = new QHBoxLayout;
    around->setContentsMargins(20, 30, 20, 0);
    around->addWidget(panel);
    layout->addLayout(around, 1);
    connect(m_rangeBt, &QPushButton::clicked, this, &NSViewControllerSelectFileType::RangeBtEvent);
    setLanguage(Configuration::shareInstance().getLanguage());
    showChoice();
}

NSViewControllerSelectFileType::Row NSViewControllerSelectFileType::makeRow(const QString& iconName)
{
    Row r;
    r.box = new QCheckBox(this);
    r.icon = new QLabel(this);
    r.icon->setFixedSize(40, 40);
    r.iconName = iconName;
    r.text = new QLabel(this);
    r.text->setFont(systemFontOfSize(15));
    r.title = new QLabel(this);
    r.title->setFont(systemFontOfSize(12));
    for (QLabel* l : {r.text, r.title}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    }
    return r;
}

void NSViewControllerSelectFileType::setLanguage(int64_t)
{
    NSLanguageText& t = NSLanguageText::shareInstance();
    const int64_t language = Configuration::shareInstance().getLanguage();
    m_header->setTitle(WizardStepHeader::DiskSlot, qs(t.getUiText("SelectDiskTitle")));
    m_header->setTitle(WizardStepHeader::LastSlot, qs(t.getUiText("SelectFileTypeTitle")));
    m_header->setTitleFonts(language);
    for (const Row* r : {&m_all, &m_rows["IMAGE"], &m_rows["DOCUMENT"], &m_rows["EMAIL"], &m_rows["AUDIO"],
                         &m_rows["VIDEO"], &m_rows["OTHER"]}) {
        const CategoryLook& c = r == &m_all ? kAll : lookOf(r->box->objectName().toStdString());
        r->text->setText(qs(t.getSelectFileTypeView(c.text)));
        r->title->setText(qs(t.getSelectFileTypeView(c.title)));
        // The six descriptions read from the right in language 7; the All row keeps its side.
        if (r != &m_all)
            r->title->setAlignment((language == 7 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
                                   Qt::AlignVCenter);
    }
    // The button's width follows its title measured at a size per language (in points of the
    // other platform, which are pixels here); its right edge stays 10 from the view's.
    const QString title = qs(t.getRangeSetWindow("Title"));
    m_rangeBt->setText(title);
    const double size = language == 3 || language == 4 ? 25 : language == 0 || language == 7 || language == 9 ? 22 : 18;
    m_rangeWidth = static_cast<int>(std::ceil(WidthForString(title, static_cast<float>(size * 0.75))));
    setTextColor(m_rangeBt, palette().color(QPalette::WindowText));
    placeRangeButton();
    NSRangeSetWindow::shareInstance().setLanguage();
    ShowNextImage(m_modeStepSkipped);
    UpdateViewDarkAqua();
}

void NSViewControllerSelectFileType::placeRangeButton()
{
    m_rangeBt->setGeometry(width() - (10 + m_rangeWidth), m_header->height() + 4, m_rangeWidth, m_rangeBt->height());
    m_rangeBt->raise();
}

void NSViewControllerSelectFileType::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeRangeButton();
}

void NSViewControllerSelectFileType::UpdateViewDarkAqua()
{
    const bool light = isLightAppearance(this);
    NSLanguageText& t = NSLanguageText::shareInstance();
    m_header->setImage(WizardStepHeader::DiskSlot, qs(t.getSelectFileTypeView("SelectDiskPosImage")));
    m_header->setImage(WizardStepHeader::LastSlot, qs(t.getSelectFileTypeView("ShowScanFileTypeImage")));
    m_header->updateImages();
    for (auto slot : {WizardStepHeader::DiskSlot, WizardStepHeader::MiddleSlot, WizardStepHeader::LastSlot})
        m_header->setTitleColour(slot, light ? Qt::white : Qt::black);
    for (const Row* r : {&m_all, &m_rows["IMAGE"], &m_rows["DOCUMENT"], &m_rows["EMAIL"], &m_rows["AUDIO"],
                         &m_rows["VIDEO"], &m_rows["OTHER"]}) {
        r->icon->setPixmap(appearanceIcon(r->iconName, light).pixmap(QSize(40, 40), devicePixelRatioF()));
        // On the dark panel the boxes take a lighter face and outline, or they would vanish.
        QPalette box = palette();
        if (!light) {
            box.setColor(QPalette::Base, QColor(62, 64, 68));
            box.setColor(QPalette::Window, QColor(150, 150, 152));
        }
        r->box->setPalette(box);
        QPalette p = r->title->palette();
        p.setColor(QPalette::WindowText, Qt::gray);
        r->title->setPalette(p);
    }
    setTextColor(m_rangeBt, palette().color(QPalette::WindowText));
    NSRangeSetWindow& range = NSRangeSetWindow::shareInstance();
    range.UpdateViewDarkAqua();
}

void NSViewControllerSelectFileType::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        UpdateViewDarkAqua();
}

void NSViewControllerSelectFileType::reloadData()
{
    m_choice.reloadData();
    showChoice();
    UpdateViewDarkAqua();
}

void NSViewControllerSelectFileType::showChoice()
{
    m_all.box->setChecked(m_choice.isAllTicked());
    for (const auto& [key, r] : m_rows)
        r.box->setChecked(m_choice.isTicked(key));
}

void NSViewControllerSelectFileType::ShowNextImage(bool modeStepSkipped)
{
    m_modeStepSkipped = modeStepSkipped;
    NSLanguageText& t = NSLanguageText::shareInstance();
    m_header->setImage(WizardStepHeader::MiddleSlot,
                       qs(t.getSelectFileTypeView(modeStepSkipped ? "ShowScanFileTypeImage" : "ShowScanModeImage")));
    m_header->setTitle(WizardStepHeader::MiddleSlot,
                       qs(t.getUiText(modeStepSkipped ? "SelectFileTypeTitle" : "ScanModeTitle")));
    m_header->setSlotVisible(WizardStepHeader::LastSlot, !modeStepSkipped);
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
