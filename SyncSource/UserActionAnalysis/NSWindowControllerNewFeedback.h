// The feedback form of the Chinese-market edition: a type, a text and up to five photos, signed
// with the message server's time and sent to that server as a multipart form. The window is
// reset every time it is shown; its fixed texts are Chinese, as the edition is.
#pragma once

#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "ServiceRequests.h"

#include "ServiceWindowKit.h"

class Configuration;
class QNetworkAccessManager;
class QNetworkReply;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class NSWindowControllerNewFeedback : public ServiceWindow {
    Q_OBJECT
public:
    static constexpr int kPhotoSlots = 5;
    // The largest JPEG a photo may be sent as.
    static constexpr qsizetype kMaximumPhotoBytes = 0xA003FF;

    static NSWindowControllerNewFeedback& shareInstance();
    static bool isWindowLoaded();

    explicit NSWindowControllerNewFeedback(Configuration& settings, QWidget* parent = nullptr);

    void Show(QObject* sender = nullptr);
    // An empty text, the first type, no photos.
    void InitData();

    void SelectType1BtEvent();
    void SelectType2BtEvent();
    void SelectType3BtEvent();
    // A photo slot's click (tag = slot 0 to 4): removes its photo, or on the free slot opens
    // the photo panel.
    void AddPhoto1BtEvent(int tag);
    void DeletePhotoBtEvent(int tag);
    // What the photo panel's OK hands over, in the panel's order.
    void AddPhotoFiles(const QStringList& files);
    void SubmitBtEvent();

    static int32_t getRandomNumber(int32_t low, int32_t high);
    static QByteArray getDataWithString(const QString& text);
    // At most 1080 on the longer edge, then JPEG at falling quality until it fits
    // kMaximumPhotoBytes.
    static QByteArray imageTo1080(const QImage& image);

    void setRequestTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    // The multipart boundary of the next submissions; a random one when never set.
    void setFormBoundary(const std::string& boundary) { m_boundary = boundary; }

    int32_t nSelectType() const { return m_nSelectType; }
    const QList<QImage>& SelectImageArr() const { return m_SelectImageArr; }
    QRadioButton* SelectTypeBt(int index) const { return m_SelectTypeBt[index]; }
    QPlainTextEdit* ContentTextField() const { return m_ContentTextField; }
    QPushButton* SelectPhotoBt(int slot) const { return m_SelectPhotoBt[slot]; }
    QPushButton* DeletePhotoBt(int slot) const { return m_DeletePhotoBt[slot]; }
    QPushButton* SubmitBt() const { return m_SubmitBt; }
    // The add sign follows the appearance, as a template picture does.
    void UpdateViewDarkAqua() override { layoutPhotos(); }

    // The sheet on show, if any.
    QMessageBox* promptSheet() const { return m_sheet; }

private:
    void selectType(int index, int32_t value);
    void layoutPhotos();
    void showPrompt(const QString& informative, bool closeWhenDismissed = false);
    void orderAnswered(QNetworkReply* reply);

    Configuration& m_settings;
    QNetworkAccessManager* m_network;
    int m_timeoutMs = kServiceRequestTimeoutMs;
    std::string m_boundary;
    int32_t m_nSelectType = 1;
    QList<QImage> m_SelectImageArr;
    std::array<QRadioButton*, 3> m_SelectTypeBt{};
    QPlainTextEdit* m_ContentTextField;
    std::array<QPushButton*, kPhotoSlots> m_SelectPhotoBt{};
    std::array<QPushButton*, kPhotoSlots> m_DeletePhotoBt{};
    QPushButton* m_SubmitBt;
    QPointer<QMessageBox> m_sheet;
};
