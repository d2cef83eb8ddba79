#include "Preview/NSWindowPlaySound.h"

#include <QLabel>
#include <QPushButton>

#include "App/core/StringHelpers.h"
#include "file_support/common/FileSupportManager.h"
#include "Preview/LoadingSpinner.h"
#include "Preview/SoundPlayView.h"
#include "ScanLib/ScanManager.h"

namespace {
constexpr int kWidth = 600, kHeight = 196;
} // namespace

NSWindowPlaySound::NSWindowPlaySound(QWidget* parent) : FilePreviewWindow(kWidth, kHeight, parent)
{
    setBackgroundColour(Qt::white);
    m_View = new QWidget(this);
    m_View->setGeometry(0, kHeight - 160, kWidth, 160);
    m_LoadingText = new QLabel(this);
    m_LoadingText->setTextFormat(Qt::PlainText);
    m_LoadingText->setAlignment(Qt::AlignCenter);
    setTextColour(m_LoadingText, Qt::black);
    m_LoadingText->setGeometry(20, kHeight / 2 + 16, kWidth - 40, 24);
    m_LoadAnimation = new LoadingSpinner(this);
    m_LoadAnimation->setGeometry(kWidth / 2 - 16, kHeight / 2 - 20, 32, 32);
    m_LoadAnimation->hide();
    m_HexBT = makeHexButton(kWidth - 92, kHeight - 30, 80, 24);
    connect(m_HexBT, &QPushButton::clicked, this, &FilePreviewWindow::HexBTEvent);
}

NSWindowPlaySound::~NSWindowPlaySound() { Clear(); }

void NSWindowPlaySound::showLoading()
{
    m_LoadingText->setText(uiText("Loading"));
    m_LoadingText->show();
    m_LoadAnimation->show();
    m_LoadAnimation->startAnimation();
}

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
    m_LoadAnimation->stopAnimation();
    m_LoadAnimation->hide();
    m_LoadingText->hide();
    if (!bytes || bytes->empty()) {
        m_LoadingText->setText(messageText("FileIsNoExists"));
        m_LoadingText->show();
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
    m_LoadingText->setText(messageText("FileIsNoExists"));
    m_LoadingText->show();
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
