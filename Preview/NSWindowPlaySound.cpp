#include "Preview/NSWindowPlaySound.h"

#include <QLabel>
#include <QPushButton>

#include "App/core/StringHelpers.h"
#include "file_support/common/FileSupportManager.h"
#include "Preview/SoundPlayView.h"
#include "ScanLib/ScanManager.h"

namespace {
constexpr int kWidth = 600, kHeight = 196;
} // namespace

NSWindowPlaySound::NSWindowPlaySound(QWidget* parent)
    : PlayerPreviewWindow(kWidth, kHeight, QRect(0, kHeight - 160, kWidth, 160), parent)
{
    m_HexBT = makeHexButton(kWidth - 92, kHeight - 30, 80, 24);
    connect(m_HexBT, &QPushButton::clicked, this, &FilePreviewWindow::HexBTEvent);
}

NSWindowPlaySound::~NSWindowPlaySound() { Clear(); }

void NSWindowPlaySound::LoadingData()
{
    const FileBytes bytes = rawBytes();
    PreviewPtr cover;
    if (bytes && _FileData) {
        if (_FileData->_DeepScanFile)
            cover = ScanManager::shareInstance().getDeepFilePreview(_FileData->_DeepScanFile);
        else if (_FileSupportManager)
            cover = _FileSupportManager->getPreviewData(*bytes, Suffix(_FileData->FileName));
    }
    stopLoadAnimation();
    m_LoadingText->hide();
    if (!bytes || bytes->empty()) {
        showFailure(messageText("FileIsNoExists"));
        return;
    }
    QImage picture;
    if (cover && cover->kind == PreviewObject::Kind::Picture)
        picture = QImage::fromData(cover->bytes.data(), int(cover->bytes.size()), "PNG");
    m_playView = new SoundPlayView(m_View);
    connect(m_playView, &SoundPlayView::loadFailed, this, &NSWindowPlaySound::PlayerStatusFailed);
    m_playView->show();
    const QByteArray data(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    if (!m_playView->LoadSoundData(data, QString::fromStdString("sound" + Suffix(_FileData->FileName)), picture))
        PlayerStatusFailed();
}

void NSWindowPlaySound::PlayerStatusFailed()
{
    if (m_playView) {
        m_playView->del();
        m_playView->hide();
    }
    showFailure(messageText("FileIsNoExists"));
}

void NSWindowPlaySound::Clear()
{
    _FileData.reset();
    _RecoverFileDeletel.reset();
    _FileSupportManager.reset();
    _DiskItem.reset();
    m_loadTimer.stop();
    if (m_playView) {
        m_playView->del();
        m_playView->hide();
        m_playView->deleteLater();
        m_playView = nullptr;
    }
}
