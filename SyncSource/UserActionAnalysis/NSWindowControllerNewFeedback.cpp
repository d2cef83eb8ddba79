#include "NSWindowControllerNewFeedback.h"

#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <cstdio>

#include "Appearance.h"
#include "Configuration.h"
#include "ControlTweaks.h"
#include "FeedbackOrderForm.h"
#include "NSLanguageText.h"
#include "ServiceWindowKit.h"
#include "TextFormat.h"
#include "ZLImage.h"

namespace {

constexpr int kWidth = 520, kHeight = 420;
constexpr int kSlotEdge = 72, kSlotGap = 16, kSlotsTop = 292, kDeleteEdge = 20;
constexpr int32_t kTypeValues[3] = {1, 3, 4};

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

void logLine(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

QUrl serverAddress(const std::string& host, const char* path, int32_t n)
{
    return QUrl(QString::fromStdString("http://" + host + path + "?" + std::to_string(n)));
}

} // namespace

NSWindowControllerNewFeedback& NSWindowControllerNewFeedback::shareInstance()
{
    auto& window = loadedWindow<NSWindowControllerNewFeedback>();
    if (!window)
        window = new NSWindowControllerNewFeedback(Configuration::shareInstance());
    return *window;
}

bool NSWindowControllerNewFeedback::isWindowLoaded()
{
    return !loadedWindow<NSWindowControllerNewFeedback>().isNull();
}

NSWindowControllerNewFeedback::NSWindowControllerNewFeedback(Configuration& settings, QWidget* parent)
    : ServiceWindow(kWidth, kHeight, parent), m_settings(settings), m_network(new QNetworkAccessManager(this))
{
    setObjectName("NSWindowControllerNewFeedback");

    auto* heading = new QLabel(QStringLiteral("意见反馈"), this);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() + 5);
    font.setBold(true);
    heading->setFont(font);
    heading->setGeometry(24, 18, 472, 30);
    auto* typeTitle = new QLabel(QStringLiteral("反馈类型："), this);
    typeTitle->setGeometry(24, 62, 80, 24);
    const char* const typeNames[3] = {"软件问题", "功能建议", "其他"};
    for (int i = 0; i < 3; ++i) {
        m_SelectTypeBt[i] = new QRadioButton(QString::fromUtf8(typeNames[i]), this);
        // Each turns the others off itself, and a click on the chosen one turns it off.
        m_SelectTypeBt[i]->setAutoExclusive(false);
        m_SelectTypeBt[i]->setGeometry(104 + i * 110, 62, 104, 24);
    }
    connect(m_SelectTypeBt[0], &QRadioButton::clicked, this, &NSWindowControllerNewFeedback::SelectType1BtEvent);
    connect(m_SelectTypeBt[1], &QRadioButton::clicked, this, &NSWindowControllerNewFeedback::SelectType2BtEvent);
    connect(m_SelectTypeBt[2], &QRadioButton::clicked, this, &NSWindowControllerNewFeedback::SelectType3BtEvent);

    m_ContentTextField = new QPlainTextEdit(this);
    m_ContentTextField->setPlaceholderText(QStringLiteral("请详细描述您遇到的问题或建议，以便我们尽快为您处理。"));
    m_ContentTextField->setGeometry(24, 98, 472, 150);
    auto* photoTitle = new QLabel(QStringLiteral("添加截图（选填，最多 5 张，支持 jpg、png）"), this);
    photoTitle->setGeometry(24, 260, 472, 22);

    for (int i = 0; i < kPhotoSlots; ++i) {
        auto* slot = new QPushButton(this);
        slot->setGeometry(24 + i * (kSlotEdge + kSlotGap), kSlotsTop, kSlotEdge, kSlotEdge);
        slot->setIconSize(QSize(kSlotEdge - 8, kSlotEdge - 8));
        slot->setFlat(true);
        slot->setCursor(Qt::PointingHandCursor);
        connect(slot, &QPushButton::clicked, this, [this, i] { AddPhoto1BtEvent(i); });
        m_SelectPhotoBt[i] = slot;
        auto* remove = new QPushButton(QStringLiteral("×"), this);
        remove->setGeometry(slot->geometry().right() - kDeleteEdge + 6, kSlotsTop - 6, kDeleteEdge, kDeleteEdge);
        remove->setStyleSheet(QStringLiteral("QPushButton { background: rgb(222, 64, 56); border: none;"
                                             " border-radius: 10px; font-weight: bold; }"));
        remove->setCursor(Qt::PointingHandCursor);
        connect(remove, &QPushButton::clicked, this, [this, i] { DeletePhotoBtEvent(i); });
        m_DeletePhotoBt[i] = remove;
    }
    m_SubmitBt = new QPushButton(QStringLiteral("提交"), this);
    m_SubmitBt->setGeometry(396, 372, 100, 32);
    makeAccentButton(m_SubmitBt);
    connect(m_SubmitBt, &QPushButton::clicked, this, &NSWindowControllerNewFeedback::SubmitBtEvent);
    InitData();
    appearanceReady();
}

void NSWindowControllerNewFeedback::Show(QObject*)
{
    present();
    InitData();
}

void NSWindowControllerNewFeedback::InitData()
{
    m_ContentTextField->clear();
    m_SelectTypeBt[0]->setChecked(true);
    m_SelectTypeBt[1]->setChecked(false);
    m_SelectTypeBt[2]->setChecked(false);
    m_nSelectType = 1;
    m_SelectImageArr.clear();
    layoutPhotos();
    for (QPushButton* remove : m_DeletePhotoBt)
        setTextColor(remove, Qt::white);
    setTextColor(m_SubmitBt, Qt::white);
}

void NSWindowControllerNewFeedback::selectType(int index, int32_t value)
{
    for (int i = 0; i < 3; ++i) {
        if (i != index)
            m_SelectTypeBt[i]->setChecked(false);
    }
    m_nSelectType = value;
}

void NSWindowControllerNewFeedback::SelectType1BtEvent()
{
    selectType(0, kTypeValues[0]);
}
void NSWindowControllerNewFeedback::SelectType2BtEvent()
{
    selectType(1, kTypeValues[1]);
}
void NSWindowControllerNewFeedback::SelectType3BtEvent()
{
    selectType(2, kTypeValues[2]);
}

void NSWindowControllerNewFeedback::AddPhoto1BtEvent(int tag)
{
    if (tag >= 0 && tag < m_SelectImageArr.size()) {
        DeletePhotoBtEvent(tag);
        return;
    }
    auto* panel = new QFileDialog(this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setNameFilter(QStringLiteral("Images (*.jpg *.png *.jpge)"));
    connect(panel, &QFileDialog::filesSelected, this, &NSWindowControllerNewFeedback::AddPhotoFiles);
    panel->open();
}

void NSWindowControllerNewFeedback::AddPhotoFiles(const QStringList& files)
{
    const qsizetype held = m_SelectImageArr.size();
    if (files.size() + held > kPhotoSlots) {
        showPrompt(
            qs(FormatText(NSLanguageText::Message("SelectPhotoNum"), {static_cast<int64_t>(kPhotoSlots - held)})));
        return;
    }
    for (const QString& file : files) {
        QImageReader reader(file);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull())
            m_SelectImageArr.append(image);
    }
    layoutPhotos();
}

void NSWindowControllerNewFeedback::DeletePhotoBtEvent(int tag)
{
    if (tag < 0 || tag >= m_SelectImageArr.size())
        return;
    m_SelectImageArr.removeAt(tag);
    layoutPhotos();
}

void NSWindowControllerNewFeedback::layoutPhotos()
{
    const QIcon add = appearanceIcon(QStringLiteral("NSAddTemplate"), isLightAppearance(this));
    for (int i = 0; i < kPhotoSlots; ++i) {
        m_SelectPhotoBt[i]->setIcon(add);
        m_SelectPhotoBt[i]->setVisible(i == 0);
        m_DeletePhotoBt[i]->hide();
    }
    const QSize edge = m_SelectPhotoBt[0]->iconSize();
    for (qsizetype k = 0; k < m_SelectImageArr.size() && k < kPhotoSlots; ++k) {
        const QImage shown = m_SelectImageArr[k].scaled(edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_SelectPhotoBt[k]->setIcon(QIcon(QPixmap::fromImage(shown)));
        m_SelectPhotoBt[k]->show();
        m_DeletePhotoBt[k]->show();
        m_DeletePhotoBt[k]->raise();
        if (k + 1 < kPhotoSlots)
            m_SelectPhotoBt[k + 1]->show();
    }
}

int32_t NSWindowControllerNewFeedback::getRandomNumber(int32_t low, int32_t high)
{
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low + 1);
    return static_cast<int32_t>(low + static_cast<int64_t>(QRandomGenerator::global()->generate() % span));
}

QByteArray NSWindowControllerNewFeedback::getDataWithString(const QString& text)
{
    return text.toUtf8();
}

QByteArray NSWindowControllerNewFeedback::imageTo1080(const QImage& image)
{
    QImage sized = image;
    const double w = image.width(), h = image.height();
    if (w > 1080 || h > 1080)
        sized = ZLImage::resizeImage1(image, w > h ? QSizeF(1080, h / w * 1080) : QSizeF(w / h * 1080, 1080));
    QByteArray data;
    int lastQuality = -1;
    for (double rate = 0.9;; rate *= 0.5) {
        // Once the encoder's quality stops falling another round would give the same bytes.
        const int quality = ZLImage::qualityForRate(rate);
        if (quality == lastQuality)
            break;
        lastQuality = quality;
        data = ZLImage::compressedImageDataWithImg(sized, rate);
        if (data.size() <= kMaximumPhotoBytes)
            break;
    }
    return data;
}

void NSWindowControllerNewFeedback::SubmitBtEvent()
{
    const QString text = m_ContentTextField->toPlainText();
    if (text.isEmpty()) {
        showPrompt(qs(NSLanguageText::Message("inputSuggest")));
        return;
    }
    const int32_t n = getRandomNumber(1000, 9999);
    const std::string host = m_settings.BundleValue("FeedbackServer");

    QNetworkReply* timeReply = m_network->get(serviceRequest(serverAddress(host, "/time", n), m_timeoutMs));
    waitForReply(timeReply);
    const QByteArray timeText = replyBody(timeReply);
    const bool answered = timeReply->error() == QNetworkReply::NoError && hasSuccessStatus(timeReply);
    timeReply->deleteLater();
    if (!answered || timeText.isEmpty())
        return;
    FeedbackOrder order;
    order.ts = timeText.toStdString();
    if (!isSafeTimeStamp(order.ts)) {
        logLine("【日志】[NewFeedback] the server's time text holds characters a form header cannot carry");
        return;
    }
    order.appid = integerReading(m_settings.Product());
    order.typeId = m_nSelectType;
    order.content = getDataWithString(text).toStdString();
    order.token = FeedbackOrderToken(order.appid, order.typeId, order.ts, m_settings.BundleValue("FeedbackSignKey"));
    std::vector<std::string> photos;
    for (const QImage& photo : m_SelectImageArr)
        photos.push_back(imageTo1080(photo).toStdString());
    const std::string boundary = m_boundary.empty() ? randomFormBoundary() : m_boundary;
    const QByteArray body = QByteArray::fromStdString(FeedbackOrderBody(order, photos, boundary));

    QNetworkRequest request = serviceRequest(serverAddress(host, "/order", n), m_timeoutMs);
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    request.setRawHeader("Content-Type", QByteArray::fromStdString("multipart/form-data; boundary=" + boundary));
    QNetworkReply* reply = m_network->post(request, body);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { orderAnswered(reply); });
}

void NSWindowControllerNewFeedback::orderAnswered(QNetworkReply* reply)
{
    reply->deleteLater();
    const QByteArray data = replyBody(reply);
    if (data.isEmpty()) {
        showPrompt(qs(NSLanguageText::Message("ErrNetworkLost")));
        return;
    }
    const FeedbackOrderReply answer = readFeedbackOrderReply(data.toStdString());
    if (answer.accepted)
        showPrompt(qs(NSLanguageText::Message("suggestOK")), true);
    else
        showPrompt(qs(answer.msg));
}

void NSWindowControllerNewFeedback::showPrompt(const QString& informative, bool closeWhenDismissed)
{
    m_sheet = showServiceMessage(this, true, qs(NSLanguageText::Message("Prompt")), informative,
                                 qs(NSLanguageText::Message("OK")));
    if (closeWhenDismissed)
        connect(m_sheet, &QMessageBox::finished, this, &QWidget::close);
}
