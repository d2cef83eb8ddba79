#include "Preview/NSPreViewDocument.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>

#include "App/core/StringHelpers.h"
#include "file_support/common/FileSupportManager.h"
#include "Preview/core/FoundFileReads.h"
#include "Preview/core/HexLayout.h"
#include "ScanLib/ScanManager.h"

NSPreViewDocument::NSPreViewDocument(QWidget* parent) : FilePreviewWindow(640, 480, parent)
{
    setBackgroundColour(Qt::white);
    m_DocumentText = new QPlainTextEdit(this);
    m_DocumentText->setReadOnly(true);
    m_DocumentText->setFrameShape(QFrame::NoFrame);
    // A white window: the text stays black on white in both appearances.
    QPalette p = m_DocumentText->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    m_DocumentText->setPalette(p);
    setBottomUpFrame(m_DocumentText, 12, 44, 616, 424);
    m_Text = new QLabel(this);
    m_Text->setTextFormat(Qt::PlainText);
    m_Text->setAlignment(Qt::AlignCenter);
    m_Text->setAutoFillBackground(false);
    setBottomUpFrame(m_Text, 20, 230, 600, 24);
    m_HexBT = makeHexButton(640 - 90, 10, 80, 24);
    connect(m_HexBT, &QPushButton::clicked, this, &FilePreviewWindow::HexBTEvent);
}

void NSPreViewDocument::showLoading()
{
    m_Text->setText(uiText("Loading"));
    setTextColour(m_Text, Qt::black);
}

PreviewPtr NSPreViewDocument::documentPreview(bool& noBytes) const
{
    noBytes = false;
    if (!_FileData)
        return nullptr;
    if (_FileData->_DeepScanFile)
        return ScanManager::shareInstance().getDeepFilePreview(_FileData->_DeepScanFile);
    const FileBytes bytes = _FileData->_DeletedFile ? rawBytes() : std::nullopt;
    if (!bytes || !_FileSupportManager) {
        noBytes = true;
        return nullptr;
    }
    return _FileSupportManager->getPreviewData(*bytes, Suffix(_FileData->FileName));
}

void NSPreViewDocument::LoadingData()
{
    bool noBytes = false;
    const PreviewPtr preview = documentPreview(noBytes);
    QString text;
    bool decoded = false;
    if (preview && preview->kind == PreviewObject::Kind::Text) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(QByteArrayView(preview->bytes.data(), qsizetype(preview->bytes.size())));
        decoded = !utf8.hasError();
    }
    if (!decoded) {
        m_Text->setText(messageText("FileIsNoExists"));
        return;
    }
    m_DocumentText->setPlainText(text);
    m_Text->hide();
    m_Text->setText(bundleName());
    setTextColour(m_Text, loadedNameColour());
}

std::vector<uint8_t> NSPreViewDocument::hexBytes(uint64_t& fullSize)
{
    bool noBytes = false;
    const PreviewPtr preview = documentPreview(noBytes);
    // The view takes bytes only: a drawing's embedded picture shows the drawing's own bytes.
    if (preview && preview->kind == PreviewObject::Kind::Picture)
        return FilePreviewWindow::hexBytes(fullSize);
    if (!preview) {
        fullSize = 0;
        return {};
    }
    fullSize = preview->bytes.size();
    return std::vector<uint8_t>(preview->bytes.begin(),
                                preview->bytes.begin() + std::min(preview->bytes.size(), kHexShownBytes));
}
